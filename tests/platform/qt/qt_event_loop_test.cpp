// The Qt loop hears of changes to watched files as the system reports them,
// also where the system had no inotify instance to give when the loop
// started and a registration made one later.
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/qt/qt_desktop.h"
#include "platform/desktop/qt/qt_event_loop.h"

#include <QApplication>

#include "platform/winapi.h"
#include "platform/winapi/testing/testing_hooks.h"
#include "tests/support/descriptor_shortage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr UINT kChanged = WM_APP + 11;
constexpr UINT_PTR kGiveUp = 1;

// Ends the wait: 0 when the change was told, 1 when the time to give up came first.
LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kChanged) {
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_TIMER && wParam == kGiveUp) {
        PostQuitMessage(1);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class QtEventLoopTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qApp) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "platform_qt_event_loop_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives as long as the process
        }
    }
    void SetUp() override {
        KTestingResetPlatform();
        char tmpl[] = "/tmp/kestro-qt-loop-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_file = m_dir + "/menu.dat";
        std::ofstream(m_file) << "ITEM A\r\n\r\n";
    }
    void TearDown() override {
        KInstallDesktop(nullptr, nullptr);
        std::filesystem::remove_all(m_dir);
    }

    std::string m_dir;
    std::string m_file;
};

TEST_F(QtEventLoopTest, AnInstanceMadeAfterTheLoopStartedIsListenedTo) {
    KTestingForgetFileWatch();
    {
        KDescriptorShortage shortage;
        ASSERT_TRUE(shortage.Holds());
        ASSERT_LT(KFileChangeFd(), 0);
    }
    KQtEventLoop loop; // finds no instance, and makes no new try for one
    KQtDesktop desktop;
    KInstallDesktop(&desktop, &loop);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "QtEventLoopTestOwner";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "QtEventLoopTestOwner", "", WS_POPUP, 0, 0, 0, 0, HWND(),
                                HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(hwnd);

    PIDLIST_ABSOLUTE pidl = ILCreateFromPathA(m_file.c_str());
    ASSERT_NE(pidl, nullptr);
    SHChangeNotifyEntry entry;
    entry.pidl = pidl;
    const ULONG id =
        SHChangeNotifyRegister(hwnd, SHCNRF_ShellLevel, SHCNE_ALLEVENTS, kChanged, 1, &entry);
    ILFree(pidl);
    ASSERT_NE(id, 0u);
    std::ofstream(m_file) << "ITEM B\r\n\r\n";

    ASSERT_NE(SetTimer(hwnd, kGiveUp, 5000, nullptr), 0u);
    MSG msg{};
    while (GetMessageA(&msg, HWND(), 0, 0) > 0) {
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(msg.wParam, 0u);
    DestroyWindow(hwnd);
}

} // namespace
