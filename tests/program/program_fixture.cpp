/*
 * Runs the application inside the test process against a simulated desktop and a menu folder under
 * the case's root, then reports what it did. A test writes its menu and settings, queues the
 * clicks to make once the program is idle, and then calls Run, which enters the program's own main
 * function. Reads of menu files are counted by the kernel through inotify, so the program needs no
 * hook for it. The remaining helpers turn the store, windows and popup entries into plain values
 * to compare.
 */
#include "tests/program/program_fixture.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

void ProgramTest::SetUp() {
    RegistryTest::SetUp();
    // A fatal assertion in the base only returns from the base's SetUp, so it has to be checked
    // here to stop this one too.
    if (HasFatalFailure()) {
        return;
    }
    m_desktop.Install();
    m_menuDir = m_root + "/menus";
    std::filesystem::create_directories(m_menuDir);
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(m_inotify, 0);
    // A read ends in a close without writing; the test's own writes end
    // otherwise. The opens are watched too only so that two reads in a row
    // are never merged into one event.
    ASSERT_GE(::inotify_add_watch(m_inotify, m_menuDir.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
}

void ProgramTest::TearDown() {
    if (m_inotify >= 0) {
        ::close(m_inotify);
    }
    RegistryTest::TearDown();
}

std::string ProgramTest::WriteMenu(const std::string& name, const std::string& text) {
    const std::string path = MenuPath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

void ProgramTest::StoreSettings(int nMinutes, const std::string& path) {
    Put("v", REG_SZ, "1.00");
    const DWORD dwMinutes = static_cast<DWORD>(nMinutes);
    // The value is stored as the four raw bytes of the DWORD: 5 minutes becomes 05 00 00 00 on a
    // little-endian machine.
    Put("ChkTime", REG_DWORD, std::string(reinterpret_cast<const char*>(&dwMinutes), 4));
    Put("ChkPath", REG_SZ, path);
}

int ProgramTest::Run() {
    CKestroApp app;
    char szCmdLine[] = "";
    return AfxWinMain(::GetModuleHandleA(nullptr), HINSTANCE(), szCmdLine, SW_SHOWNORMAL);
}

void ProgramTest::RightClick() {
    if (!m_desktop.Icons().empty()) {
        m_desktop.RightClickIcon(m_desktop.Icons().front().hwnd, m_desktop.Icons().front().id);
    }
}

void ProgramTest::DoubleClick() {
    if (!m_desktop.Icons().empty()) {
        m_desktop.DoubleClickIcon(m_desktop.Icons().front().hwnd, m_desktop.Icons().front().id);
    }
}

void ProgramTest::LookAtPopupWhenIdle() {
    // The icon is looked up when the queued click runs, not now, as Run has yet to start.
    m_desktop.WhenIdle([this] { RightClick(); });
    m_desktop.DismissPopup();
}

void ProgramTest::ExitWhenIdle() {
    m_desktop.WhenIdle([this] { RightClick(); });
    m_desktop.ChoosePopupEntry("Exit");
}

void ProgramTest::ReadFileEvents() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // The descriptor is non-blocking, so an emptied queue gives -1 and ends the loop instead
        // of hanging.
        const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && (e->mask & IN_CLOSE_NOWRITE)) {
                ++m_reads[e->name];
            }
            // Records vary in length: a 16-byte header with a len of 16 moves on by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
}

// The count runs from SetUp on and is never reset; a file not yet read gives 0.
int ProgramTest::Reloads(const std::string& name) {
    ReadFileEvents();
    return m_reads[name];
}

std::string ProgramTest::StoreStamp() const {
    struct stat st {};
    if (::stat(StorePath().c_str(), &st) != 0) {
        return "none";
    }
    // The inode is included so that a store replaced by a new file shows even if the times match.
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

int ProgramTest::WindowCount() {
    int n = 0;
    ::EnumWindows(
        [](HWND, LPARAM lParam) -> BOOL {
            ++*reinterpret_cast<int*>(lParam);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&n));
    return n;
}

CMainFrame* ProgramTest::Frame() const {
    CWinApp* pApp = AfxGetApp();
    return pApp ? static_cast<CMainFrame*>(pApp->m_pMainWnd) : nullptr;
}

std::vector<std::string> EntryLines(const std::vector<KMenuEntryView>& entries) {
    std::vector<std::string> lines;
    for (const KMenuEntryView& e : entries) {
        switch (e.kind) {
        case KMenuEntryView::Kind::kSeparator:
            lines.push_back("sep");
            break;
        case KMenuEntryView::Kind::kPopup:
            lines.push_back("popup " + e.text);
            // Each level indents its children by two more spaces, so an item two popups deep
            // starts with four.
            for (const std::string& child : EntryLines(e.children)) {
                lines.push_back("  " + child);
            }
            break;
        case KMenuEntryView::Kind::kString:
            lines.push_back("item " + std::to_string(e.id) + " " + e.text +
                            (e.isDefault ? " (default)" : ""));
            break;
        }
    }
    return lines;
}

std::vector<std::string> FixedEntries() {
    return {"sep", "item 57664 &About... (default)", "item 32771 &Options...", "sep",
            "item 32772 &Exit"};
}
