/*
 * Checks how messages find their handlers through the message maps, and how windows and frames are
 * created and destroyed around them. The first tests call OnCmdMsg and OnWndMsg directly on
 * objects without a window; the later ones create hidden windows on a headless desktop and send or
 * post messages to them. Handlers note their calls in vectors, several of them global, which have
 * to be emptied before a count or comparison. The application object that TestApp() hands out also
 * lives here.
 */
#include "platform/desktop/headless/headless_desktop.h"
#include "tests/platform/classlib/test_app.h"
#include "tests/platform/classlib/test_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CTestApp theApp;

// The system hands out this number at run time, so it cannot be a constant. Zero would mean that
// registering failed, which the dispatch test rules out before using it.
UINT g_regMessage = ::RegisterWindowMessageA("ClasslibTestMessage");

// Call log shared by the target classes and by several tests, so each user clears it first.
std::vector<std::string> g_calls;

// Base half of the lookup tests: command 10 is handled here alone, while 11 also has an entry in
// the derived map.
class CBaseTarget : public CWnd {
public:
    void OnBaseOnly() { g_calls.push_back("base-only"); }
    void OnShared() { g_calls.push_back("base-shared"); }
    void OnTimer(UINT nIDEvent) { g_calls.push_back("timer " + std::to_string(nIDEvent)); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CWnd)
ON_COMMAND(10, &CBaseTarget::OnBaseOnly)
ON_COMMAND(11, &CBaseTarget::OnShared)
ON_WM_TIMER()
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
    // Gives the class a name and ancestry at run time but no way to create objects by class, so
    // CreateObject on it returns null.
    DECLARE_DYNAMIC(CDerivedTarget)

public:
    // Not virtual, so it merely hides the base version. Which of the two runs is decided by the
    // order in which the maps are searched.
    void OnShared() { g_calls.push_back("derived-shared"); }
    void OnRange(UINT nID) { g_calls.push_back("range " + std::to_string(nID)); }
    LRESULT OnRegistered(WPARAM wParam, LPARAM lParam) {
        g_calls.push_back("registered " + std::to_string(wParam));
        return lParam + 1;
    }

    DECLARE_MESSAGE_MAP()
};

// Names CWnd as the parent, because CBaseTarget declares no runtime class of its own. IsKindOf
// therefore steps from here straight to CWnd.
IMPLEMENT_DYNAMIC(CDerivedTarget, CWnd)

BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
ON_COMMAND(11, &CDerivedTarget::OnShared)
ON_COMMAND_RANGE(48000, 48100, &CDerivedTarget::OnRange)
ON_REGISTERED_MESSAGE(g_regMessage, &CDerivedTarget::OnRegistered)
END_MESSAGE_MAP()

} // namespace

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, &CTestApp::OnAppAbout)
END_MESSAGE_MAP()

CTestApp& TestApp() {
    return theApp;
}

// The ids 47999 and 48101 lie just outside the range and 48000 and 48100 are its ends, so a wrong
// comparison at either end shows.
TEST(MessageMapTest, CommandsFindTheirHandlerInTheClassOrItsBases) {
    CDerivedTarget target;
    struct Case {
        UINT id;
        BOOL handled;
        const char* call; // nullptr: nothing ran
    } cases[] = {
        {10, TRUE, "base-only"},      // only the base map has it
        {11, TRUE, "derived-shared"}, // the derived map is searched first
        {48000, TRUE, "range 48000"}, // first id of the range
        {48057, TRUE, "range 48057"}, {48100, TRUE, "range 48100"}, // last id, included
        {47999, FALSE, nullptr},      {48101, FALSE, nullptr},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        // No window is needed, as OnCmdMsg works on the object's map alone. Its return value says
        // whether a handler ran.
        EXPECT_EQ(target.OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.handled) << c.id;
        if (c.call) {
            EXPECT_EQ(g_calls, std::vector<std::string>{c.call}) << c.id;
        } else {
            EXPECT_TRUE(g_calls.empty()) << c.id;
        }
    }
    // A control notification with another code does not reach a command entry.
    EXPECT_FALSE(target.OnCmdMsg(10, EN_KILLFOCUS, nullptr, nullptr));
}

TEST(MessageMapTest, WindowMessagesAndRegisteredMessagesDispatchThroughTheMap) {
    ASSERT_NE(g_regMessage, 0u);
    CDerivedTarget target;
    g_calls.clear();
    LRESULT result = 0;
    // The timer entry is in the base map only, so this message also has to climb from the derived
    // map.
    EXPECT_TRUE(target.OnWndMsg(WM_TIMER, 9478, 0, &result));
    EXPECT_TRUE(target.OnWndMsg(g_regMessage, 3, 41, &result));
    // The handler returned 41 + 1, and that value has to arrive through the result pointer, apart
    // from the TRUE that only says the message was handled.
    EXPECT_EQ(result, 42);
    // FALSE tells the caller that no map has the message and that the default handling is still to
    // be done.
    EXPECT_FALSE(target.OnWndMsg(WM_USER + 5, 0, 0, &result));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"timer 9478", "registered 3"}));
}

TEST(MessageMapTest, RuntimeClassKnowsItsAncestry) {
    CDerivedTarget target;
    EXPECT_STREQ(target.GetRuntimeClass()->m_lpszClassName, "CDerivedTarget");
    EXPECT_TRUE(target.IsKindOf(RUNTIME_CLASS(CDerivedTarget)));
    EXPECT_TRUE(target.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(target.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(target.IsKindOf(RUNTIME_CLASS(CFrameWnd)));
    EXPECT_FALSE(target.IsKindOf(nullptr));
    CFrameWnd* frame = static_cast<CFrameWnd*>(RUNTIME_CLASS(CFrameWnd)->CreateObject());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    // This frame never had a window, so it is deleted directly; destroying a window is what
    // deletes a frame in the other tests.
    delete frame;
    EXPECT_EQ(RUNTIME_CLASS(CDerivedTarget)->CreateObject(), nullptr);
}

namespace {

// Sees every message before its map does, and keeps one for itself.
class CPeekingWnd : public CWnd {
public:
    std::vector<UINT> seen;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        // Answered here without a call to the base, so the map never gets to see this message.
        if (message == WM_APP + 10) {
            return 77;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Leaves a mark unlike any message sent here. Its place behind WM_TIMER in seen proves that
    // WindowProc ran before the handler.
    void OnTimer(UINT) { seen.push_back(0xFFFF); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPeekingWnd, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class ClasslibWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClasslibTestResources();
        m_desktop.Install();
    }
    KHeadlessDesktop m_desktop;
};

} // namespace

TEST_F(ClasslibWindowTest, WindowProcSeesMessagesFirstOnAHiddenLibraryWindow) {
    CPeekingWnd wnd;
    // The style lacks WS_VISIBLE, so the window exists and receives messages but is not shown.
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, HWND(), HMENU()));
    ASSERT_TRUE(::IsWindow(wnd.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(wnd.m_hWnd));
    // Creation messages came through the object already.
    EXPECT_NE(std::find(wnd.seen.begin(), wnd.seen.end(), WM_CREATE), wnd.seen.end());
    // Drops the messages of creation, so the list below can be compared exactly.
    wnd.seen.clear();

    EXPECT_EQ(wnd.SendMessage(WM_APP + 10, 130, WM_RBUTTONUP), 77);
    wnd.SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(wnd.seen, (std::vector<UINT>{WM_APP + 10, WM_TIMER, 0xFFFF}));
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);

    // Kept aside because DestroyWindow empties m_hWnd, and the dead handle is needed once more.
    const HWND hWnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_FALSE(wnd.m_hWnd);
    // Messages for the dead window reach nobody and crash nothing.
    EXPECT_EQ(::SendMessageA(hWnd, WM_APP + 10, 0, 0), 0);
}

namespace {

// Its close handler leaves the message to the default handling, which
// destroys the window.
class CClosingWnd : public CWnd {
public:
    int closes = 0;
    void OnClose() {
        ++closes;
        // The base handler passes on the message now being handled, and the default action for
        // WM_CLOSE destroys the window. Without this call the window would stay open.
        CWnd::OnClose();
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClosingWnd, CWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

} // namespace

TEST_F(ClasslibWindowTest, DefaultHandlesTheMessageBeingHandled) {
    CClosingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, HWND(), HMENU()));
    const HWND hWnd = wnd.m_hWnd;
    wnd.SendMessage(WM_CLOSE);
    // The object can still be read here: it is a local variable, and losing its window does not
    // delete it.
    EXPECT_EQ(wnd.closes, 1);
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_FALSE(wnd.m_hWnd);
}

// A new desktop may give out a handle value that the old one had used. If the stale binding won,
// the message would reach the old object, so the test checks that only the fresh one sees it.
TEST_F(ClasslibWindowTest, AFreshDesktopForgetsTheWindowsOfTheLastSession) {
    CPeekingWnd old;
    ASSERT_TRUE(old.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, HWND(), HMENU()));
    // The reset drops the window without a last message; its binding stays behind.
    m_desktop.Install();
    CPeekingWnd fresh;
    ASSERT_TRUE(
        fresh.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, HWND(), HMENU()));
    old.seen.clear();
    fresh.seen.clear();
    EXPECT_EQ(fresh.SendMessage(WM_APP + 10), 77);
    EXPECT_EQ(fresh.seen, std::vector<UINT>{WM_APP + 10});
    EXPECT_TRUE(old.seen.empty());
    EXPECT_EQ(CWnd::FromHandlePermanent(fresh.m_hWnd), &fresh);
}

namespace {

// Counted outside the class because the frames delete themselves, and a counter inside would be
// gone when the test reads it.
int g_frameDestroyed = 0;
// What OnCreate returns after the base has succeeded: 0 lets the window live, -1 refuses it.
int g_frameCreateResult = 0;
std::vector<UINT> g_frameCommands;

class CTestFrame : public CFrameWnd {
public:
    ~CTestFrame() override { ++g_frameDestroyed; }
    int OnCreate(LPCREATESTRUCT lpCreateStruct) {
        // A refusal by the base is passed on at once, before the test's own result is considered.
        if (CFrameWnd::OnCreate(lpCreateStruct) == -1) {
            return -1;
        }
        return g_frameCreateResult;
    }
    void OnExit() {
        // Noted before the close, since OnClose can destroy the window and with it this object.
        // Nothing here may touch a member after that call.
        g_frameCommands.push_back(kTestExitId);
        CFrameWnd::OnClose();
    }
    void OnDynamic(UINT nID) { g_frameCommands.push_back(nID); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
ON_WM_CREATE()
ON_COMMAND(kTestExitId, &CTestFrame::OnExit)
ON_COMMAND_RANGE(48000, 48100, &CTestFrame::OnDynamic)
END_MESSAGE_MAP()

class FrameTest : public ClasslibWindowTest {
protected:
    void SetUp() override {
        // The base step installs the desktop and the resources that LoadFrame needs; the rest
        // resets globals that an earlier test may have changed.
        ClasslibWindowTest::SetUp();
        g_frameDestroyed = 0;
        g_frameCreateResult = 0;
        g_frameCommands.clear();
        TestApp().aboutCount = 0;
        TestApp().m_pMainWnd = nullptr;
    }
    void TearDown() override { TestApp().m_pMainWnd = nullptr; }
};

} // namespace

// The test must not delete the frame itself. A failed LoadFrame has already done so, and the count
// of 1 shows that it happened exactly once.
TEST_F(FrameTest, LoadFrameFailsAndDeletesTheFrameWhenOnCreateRefuses) {
    g_frameCreateResult = -1;
    CTestFrame* frame = new CTestFrame;
    EXPECT_FALSE(frame->LoadFrame(kTestMenuId));
    EXPECT_EQ(g_frameDestroyed, 1);
}

TEST_F(FrameTest, LoadFrameFailsForAMissingMenu) {
    CTestFrame* frame = new CTestFrame;
    EXPECT_FALSE(frame->LoadFrame(4711));
    EXPECT_EQ(g_frameDestroyed, 1);
}

// The menu's number is also used to look up a string for the window title, so one number supplies
// both.
TEST_F(FrameTest, LoadFrameMakesAHiddenWindowWithTheMenuAndTitle) {
    CTestFrame* frame = new CTestFrame;
    ASSERT_TRUE(frame->LoadFrame(kTitledMenuId));
    EXPECT_FALSE(frame->IsWindowVisible());
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, "Framed");
    CMenu* bar = frame->GetMenu();
    ASSERT_NE(bar, nullptr);
    CString text;
    bar->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "File");
    // Without a string of the menu's number the title is empty.
    CTestFrame* untitled = new CTestFrame;
    ASSERT_TRUE(untitled->LoadFrame(kTestMenuId));
    untitled->GetWindowText(title);
    EXPECT_TRUE(title.IsEmpty());
    frame->DestroyWindow();
    untitled->DestroyWindow();
    // DestroyWindow deleted both objects, so neither pointer may be used from here on.
    EXPECT_EQ(g_frameDestroyed, 2);
}

// The frame's map has no entry for About, so that command goes on to the application's map. 48100
// is the last id of the frame's own range and stops there, while 48101 passes through both without
// effect.
TEST_F(FrameTest, UnhandledFrameCommandsGoOnToTheApplication) {
    CTestFrame* frame = new CTestFrame;
    ASSERT_TRUE(frame->LoadFrame(kTestMenuId));
    frame->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    frame->SendMessage(WM_COMMAND, 48100, 0);
    frame->SendMessage(WM_COMMAND, 48101, 0); // reaches no handler anywhere
    EXPECT_EQ(TestApp().aboutCount, 1);
    EXPECT_EQ(g_frameCommands, std::vector<UINT>{48100});
    frame->DestroyWindow();
}

TEST_F(FrameTest, ClosingTheMainFrameEndsTheLoopAndDeletesTheFrame) {
    CTestFrame* frame = new CTestFrame;
    ASSERT_TRUE(frame->LoadFrame(kTestMenuId));
    TestApp().m_pMainWnd = frame;
    // Saved now, because the frame object no longer exists when Run returns.
    const HWND hWnd = frame->m_hWnd;
    // Exit closes the frame from inside its own command handler.
    frame->PostMessage(WM_COMMAND, kTestExitId, 0);
    // The exit command was posted, not sent, so it waits in the queue until this loop takes it
    // out. Run returning at all shows that closing the main frame ended the loop.
    EXPECT_EQ(TestApp().Run(), 0);
    EXPECT_EQ(g_frameDestroyed, 1);
    EXPECT_FALSE(::IsWindow(hWnd));
    // The library cleared the pointer itself, so the application is not left with the address of a
    // deleted frame.
    EXPECT_EQ(TestApp().m_pMainWnd, nullptr);
    EXPECT_EQ(g_frameCommands, std::vector<UINT>{kTestExitId});
}

// The same end without the exit command: CTestFrame has no entry for WM_CLOSE, so the frame
// class's own handling has to close it and end the loop.
TEST_F(FrameTest, WmCloseOnTheMainFrameEndsTheLoop) {
    CTestFrame* frame = new CTestFrame;
    ASSERT_TRUE(frame->LoadFrame(kTestMenuId));
    TestApp().m_pMainWnd = frame;
    frame->PostMessage(WM_CLOSE);
    EXPECT_EQ(TestApp().Run(), 0);
    EXPECT_EQ(g_frameDestroyed, 1);
}
