// ShellExecuteExA on the headless desktop: what the opener is asked to open,
// what the platform refuses before asking, and the opener's verdict as the
// last error.
#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi.h"
#include "platform/winapi/internal/start_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A private home with a file, a folder and a link that leads nowhere, the
// current folder inside it.
class ShellExecuteTest : public ::testing::Test {
protected:
    // The tree is built first, then HOME and the current folder are saved and pointed into it, so
    // tilde paths start at home and relative names at home + "/docs".
    void SetUp() override {
        desk.Install();
        char pattern[] = "/tmp/kestro-open-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        fs::create_directories(home + "/docs/deep");
        // The unnamed stream is destroyed at the end of the statement, so the file is written and
        // closed before a test looks at it.
        std::ofstream(home + "/docs/note.txt") << "note";
        std::ofstream(home + "/plain") << "plain";
        // The link's target, home + "/gone", is never created. The link itself exists, but
        // following it fails; the same path also serves as a missing working folder.
        fs::create_symlink(home + "/gone", home + "/docs/dangling");
        // The value is copied because the setenv below may invalidate the pointer. An empty
        // optional means HOME was not set, which TearDown restores with unsetenv.
        if (const char* old = std::getenv("HOME")) {
            oldHome = old;
        }
        ::setenv("HOME", home.c_str(), 1);
        oldCwd = fs::current_path();
        fs::current_path(home + "/docs");
    }

    void TearDown() override {
        // Leaves the tree before it is deleted, so later tests do not start in a removed folder.
        fs::current_path(oldCwd);
        if (oldHome) {
            ::setenv("HOME", oldHome->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        fs::remove_all(home);
    }

    // Opens `file` as the program does; the last error after it.
    static BOOL Open(LPCSTR file, LPCSTR directory = nullptr, LPCSTR verb = nullptr,
                     LPCSTR parameters = nullptr, HWND owner = HWND()) {
        SHELLEXECUTEINFOA info;
        info.cbSize = sizeof info;
        info.hwnd = owner;
        info.lpVerb = verb;
        info.lpFile = file;
        info.lpParameters = parameters;
        info.lpDirectory = directory;
        info.nShow = SW_SHOWNORMAL;
        return ShellExecuteExA(&info);
    }

    KHeadlessDesktop desk;
    std::string home;
    std::optional<std::string> oldHome;
    fs::path oldCwd;
};

// Paths are joined, not normalised: "../../plain" from home + "/docs/deep" is expected with its
// dots still in it. An address keeps its exact text, and the directory given still becomes the
// opener's folder.
TEST_F(ShellExecuteTest, APathIsMadeAbsoluteAndAnAddressGoesAsItIs) {
    struct Row {
        const char* file;
        const char* directory; // relative to home; nullptr for none
        std::string target;    // relative to home when isPath
        bool isPath;
        std::string folder; // the opener's, relative to home
    };
    // A tilde alone or before a slash stands for HOME; other relative names start at the given
    // directory, or at the current folder "/docs" without one. A scheme may be one letter or hold
    // plus, dot and hyphen. The file: row names nothing that exists, yet succeeds, so addresses
    // are not checked on disk.
    const Row rows[] = {
        {"{home}/docs/note.txt", nullptr, "/docs/note.txt", true, "/docs"},
        {"~/plain", nullptr, "/plain", true, "/docs"},
        {"~", nullptr, "", true, "/docs"},
        {"~/docs/deep", "/docs/deep", "/docs/deep", true, "/docs/deep"},
        {"note.txt", nullptr, "/docs/note.txt", true, "/docs"},
        {"deep", "/docs", "/docs/deep", true, "/docs"},
        {"../../plain", "/docs/deep", "/docs/deep/../../plain", true, "/docs/deep"},
        {"https://example.org/a?b=c", nullptr, "https://example.org/a?b=c", false, "/docs"},
        {"mailto:someone@example.org", "/docs/deep", "mailto:someone@example.org", false,
         "/docs/deep"},
        {"x:one-letter-scheme", nullptr, "x:one-letter-scheme", false, "/docs"},
        {"file:///nowhere/at/all", nullptr, "file:///nowhere/at/all", false, "/docs"},
        {"a+b.c-d:rest", nullptr, "a+b.c-d:rest", false, "/docs"},
    };
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, HWND(), HMENU(),
                                 HINSTANCE(), nullptr);
    for (const Row& row : rows) {
        std::string file = row.file;
        // The marker is six characters long, so "{home}/docs/note.txt" becomes home followed by
        // "/docs/note.txt". The table needs it because home is known only at run time.
        if (file.starts_with("{home}")) {
            file = home + file.substr(6);
        }
        const std::string directory = row.directory ? home + row.directory : std::string();
        SCOPED_TRACE(file);
        // The desktop's record grows over the rows, so each row checks for exactly one more entry
        // than before.
        const std::size_t before = desk.OpenedDocuments().size();
        // A stale error is planted so that ERROR_SUCCESS afterwards can only come from the call
        // itself.
        SetLastError(ERROR_OUTOFMEMORY);
        ASSERT_TRUE(Open(file.c_str(), row.directory ? directory.c_str() : nullptr, nullptr,
                         nullptr, owner));
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        ASSERT_EQ(desk.OpenedDocuments().size(), before + 1);
        const KOpenRequest& request = desk.OpenedDocuments().back().request;
        EXPECT_EQ(request.target, row.isPath ? home + row.target : row.target);
        EXPECT_EQ(request.isPath, row.isPath);
        EXPECT_EQ(request.directory, home + row.folder);
        EXPECT_EQ(request.owner, owner);
        // SetUp has changed HOME by now, yet the opener is expected to get the environment the
        // process started with.
        EXPECT_EQ(request.environment, KStartEnvironment());
    }
}

TEST_F(ShellExecuteTest, TheVerbIsOpenInAnySpellingOrNone) {
    // An empty verb counts as no verb. The null verb is covered by the other tests, through the
    // default argument of Open.
    for (const char* verb : {"open", "Open", "OPEN", ""}) {
        SCOPED_TRACE(verb);
        EXPECT_TRUE(Open("note.txt", nullptr, verb));
    }
    EXPECT_EQ(desk.OpenedDocuments().size(), 4u);
}

TEST_F(ShellExecuteTest, WhatCannotBeOpenedIsRefusedBeforeTheOpenerIsAsked) {
    struct Row {
        const char* what;
        const char* file;
        const char* directory;
        const char* verb;
        const char* parameters;
        DWORD error;
    };
    // A missing last part gives ERROR_FILE_NOT_FOUND; a missing parent, or a file in its place,
    // gives ERROR_PATH_NOT_FOUND. "1http:x" is therefore looked up as a file name in docs, and
    // "~nobody" as a plain folder name. The last two rows show that the working folder is checked
    // even for an address, and that its error wins over that of a file inside it.
    const Row rows[] = {
        {"no file", nullptr, nullptr, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"an empty file", "", nullptr, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"another verb", "note.txt", nullptr, "edit", nullptr, ERROR_INVALID_PARAMETER},
        {"a longer verb", "note.txt", nullptr, "opened", nullptr, ERROR_INVALID_PARAMETER},
        {"parameters", "note.txt", nullptr, nullptr, "-x", ERROR_INVALID_PARAMETER},
        {"a missing file", "missing.txt", nullptr, nullptr, nullptr, ERROR_FILE_NOT_FOUND},
        {"a missing file at home", "~/missing", nullptr, nullptr, nullptr, ERROR_FILE_NOT_FOUND},
        {"a link to nothing", "dangling", nullptr, nullptr, nullptr, ERROR_FILE_NOT_FOUND},
        {"a missing folder", "nowhere/note.txt", nullptr, nullptr, nullptr, ERROR_PATH_NOT_FOUND},
        {"a file as a folder", "~/plain/note.txt", nullptr, nullptr, nullptr, ERROR_PATH_NOT_FOUND},
        {"another's home is no home", "~nobody/note.txt", nullptr, nullptr, nullptr,
         ERROR_PATH_NOT_FOUND},
        {"a digit first is no scheme", "1http:x", nullptr, nullptr, nullptr, ERROR_FILE_NOT_FOUND},
        {"a working folder that is a file", "https://example.org", "{home}/plain", nullptr, nullptr,
         ERROR_DIRECTORY},
        {"a working folder that is missing", "note.txt", "{home}/gone", nullptr, nullptr,
         ERROR_DIRECTORY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The empty string only stands in for a null directory here; the call below still passes
        // null for such rows.
        std::string directory = row.directory ? row.directory : "";
        if (directory.starts_with("{home}")) {
            directory = home + directory.substr(6);
        }
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(
            Open(row.file, row.directory ? directory.c_str() : nullptr, row.verb, row.parameters));
        EXPECT_EQ(GetLastError(), row.error);
    }
    EXPECT_TRUE(desk.OpenedDocuments().empty());
}

TEST_F(ShellExecuteTest, TheOpenersVerdictIsTheLastError) {
    struct Row {
        KOpenOutcome outcome;
        BOOL result;
        DWORD error;
    };
    // The kNotFound row opens note.txt, which does exist, so its error can only come from the
    // opener's answer and not from the check made beforehand.
    const Row rows[] = {
        {KOpenOutcome::kOpened, TRUE, ERROR_SUCCESS},
        {KOpenOutcome::kNotFound, FALSE, ERROR_FILE_NOT_FOUND},
        {KOpenOutcome::kNoApplication, FALSE, ERROR_NO_ASSOCIATION},
        {KOpenOutcome::kFailed, FALSE, ERROR_DDE_FAIL},
        {KOpenOutcome::kNoOpener, FALSE, ERROR_NOT_SUPPORTED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.outcome));
        desk.SetOpenOutcome(row.outcome);
        // Both a path and an address are tried, since only the path is checked on disk before the
        // opener is asked.
        for (const char* file : {"note.txt", "https://example.org"}) {
            // This value is in no row, so every expected error, success included, has to be set by
            // the call.
            SetLastError(ERROR_OUTOFMEMORY);
            EXPECT_EQ(Open(file), row.result) << file;
            EXPECT_EQ(GetLastError(), row.error) << file;
        }
    }
}

// A desktop whose opener never answers: the program quits while it waits.
class SilentOpener : public KHeadlessDesktop {
public:
    // Keeps the token and gives no answer, so the caller goes on waiting until something else ends
    // the wait.
    void OpenDocument(KDesktopToken token, const KOpenRequest&) override { asked = token; }
    void CloseModal(KDesktopToken token) override {
        closed = token;
        KHeadlessDesktop::CloseModal(token);
    }
    std::optional<KDesktopToken> asked;
    std::optional<KDesktopToken> closed;
};

TEST(ShellExecuteQuitTest, QuittingWhileTheOpenerWorksCancelsTheWait) {
    SilentOpener desk;
    desk.Install();
    // Posted before the call because the opener never answers: the quit message is what ends the
    // wait inside ShellExecuteExA.
    PostQuitMessage(3);
    SHELLEXECUTEINFOA info;
    info.cbSize = sizeof info;
    info.lpFile = "https://example.org";
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    // Checked first because two empty optionals would compare equal below, even if the opener had
    // never been asked.
    ASSERT_TRUE(desk.asked);
    EXPECT_EQ(desk.closed, desk.asked);
    // The quit is left for the program's own loop to end on.
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT, whose wParam carries the exit code, here the 3 posted
    // above.
    EXPECT_EQ(GetMessageA(&msg, HWND(), 0, 0), 0);
    EXPECT_EQ(msg.wParam, 3u);
}

} // namespace
