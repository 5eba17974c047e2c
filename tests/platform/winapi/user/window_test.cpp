// Windows as model objects: creation and destruction with their messages,
// handles that die, window data, texts and focus.
#include "user_fixture.h"

#include <cstring>

namespace {

using WindowTest = UserTest;

TEST_F(WindowTest, CreationSendsNcCreateThenCreateWithTheCreateStruct) {
    int param = 0;
    // Kept as a bare pointer and compared only by address: the last argument of CreateWindowExA
    // must arrive unchanged in the create struct.
    LPVOID seen = nullptr;
    s_answer = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_CREATE) {
            seen = reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams;
        }
        // No answer for either creation message, so the default handling accepts both and the
        // window gets made.
        return std::nullopt;
    };
    HWND h = CreateWindowExA(0, "kestrotestwindow", "Title", WS_POPUP, 1, 2, 3, 4, HWND(), HMENU(),
                             HINSTANCE(), &param);
    ASSERT_TRUE(h);
    EXPECT_EQ(MessagesOf(h, {WM_NCCREATE, WM_CREATE}), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(seen, &param);
    char text[16];
    // The count leaves out the terminating null: "Title" gives 5, though 6 bytes of the buffer are
    // written.
    EXPECT_EQ(GetWindowTextA(h, text, sizeof text), 5);
    EXPECT_STREQ(text, "Title");
}

// Each row fails at a different stage, and the messages show how far creation got. Refusing
// WM_CREATE brings the full teardown, refusing WM_NCCREATE brings WM_NCDESTROY alone, and a child
// without a parent is turned down before any message is sent.
TEST_F(WindowTest, CreationFailures) {
    struct Case {
        const char* name;
        UINT refuse; // a creation message answered with failure, or 0
        LRESULT answer;
        DWORD style;
        bool withParent;
        DWORD error; // expected last error, or 0 when none is promised
        std::vector<UINT> messages;
    };
    const Case cases[] = {
        {"WM_CREATE -1",
         WM_CREATE,
         -1,
         WS_POPUP,
         false,
         0,
         {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
        {"WM_NCCREATE FALSE", WM_NCCREATE, FALSE, WS_POPUP, false, 0, {WM_NCCREATE, WM_NCDESTROY}},
        {"child without parent", 0, 0, WS_CHILD, false, ERROR_TLW_WITH_WSCHILD, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_log.clear();
        s_answer = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == c.refuse) {
                return c.answer;
            }
            return std::nullopt;
        };
        // Cleared for each row, so that an error left by an earlier call cannot pass for the
        // expected one.
        SetLastError(0);
        EXPECT_FALSE(Make(c.style));
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        std::vector<UINT> got;
        for (const KLogged& l : s_log) {
            got.push_back(l.message);
        }
        // The whole log is compared, not a selection, so one unexpected message fails the row too.
        EXPECT_EQ(got, c.messages);
        // Whatever was half made is gone: messages to it find no window.
        for (const KLogged& l : s_log) {
            EXPECT_FALSE(IsWindow(l.hwnd));
        }
    }
    // The last row's handler is dropped, which leaves the unknown class name as the reason for
    // this failure.
    s_answer = nullptr;
    SetLastError(0);
    EXPECT_FALSE(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 0, 0, HWND(), HMENU(),
                                 HINSTANCE(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowTest, DestroyTellsTheParentFirstAndFreesItLast) {
    // Two levels deep, so that the order shows both ways: WM_DESTROY reaches a window before its
    // children, WM_NCDESTROY after them. The branch of a is finished, a1 included, before b hears
    // anything.
    HWND top = Make();
    HWND a = Make(WS_CHILD, top, 1);
    HWND a1 = Make(WS_CHILD, a, 2);
    HWND b = Make(WS_CHILD, top, 3);
    s_log.clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> got;
    for (const KLogged& l : s_log) {
        if (l.message == WM_DESTROY || l.message == WM_NCDESTROY) {
            got.emplace_back(l.hwnd, l.message);
        }
    }
    const std::vector<std::pair<HWND, UINT>> want = {
        {top, WM_DESTROY}, {a, WM_DESTROY}, {a1, WM_DESTROY},  {a1, WM_NCDESTROY},
        {a, WM_NCDESTROY}, {b, WM_DESTROY}, {b, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(got, want);
    for (HWND h : {top, a, a1, b}) {
        EXPECT_FALSE(IsWindow(h));
    }
}

TEST_F(WindowTest, AWindowDestroyedInsideItsOwnHandlerDiesAfterItsLastMessage) {
    HWND h = Make();
    bool stillThereInHandler = false;
    s_answer = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            DestroyWindow(hwnd);
            DestroyWindow(hwnd); // a second call while it dies changes nothing
            // DestroyWindow has done its work by the time it returns, so the handle is already
            // dead here although the handler is still running.
            stillThereInHandler = IsWindow(hwnd) != FALSE;
            return 7;
        }
        return std::nullopt;
    };
    // The handler's 7 must still come back to the sender after the window it was sent to is gone.
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 7);
    EXPECT_FALSE(stillThereInHandler);
    EXPECT_EQ(MessagesOf(h, {WM_DESTROY, WM_NCDESTROY}),
              (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));

    // Later calls on the dead handle fail, even once its slot is in use again.
    HWND reuse = Make();
    ASSERT_TRUE(reuse);
    // Were the two handles equal, the calls below would reach the new window instead of failing.
    EXPECT_NE(reuse, h);
    // Making the new window logged messages of its own. Without them, an empty log at the end
    // proves that none of the calls on the dead handle reached a window.
    s_log.clear();
    SetLastError(0);
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageA(h, WM_USER + 1, 0, 0));
    EXPECT_FALSE(SetWindowTextA(h, "x"));
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_TRUE(s_log.empty());
}

TEST_F(WindowTest, ClosingDestroysByDefault) {
    HWND h = Make();
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, DestroyingAnOwnerDestroysWhatItOwns) {
    HWND owner = Make();
    // Without WS_CHILD the parent argument names an owner, which is why GW_OWNER finds it.
    HWND owned = Make(WS_POPUP, owner);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned));
}

// A subclass chains to the procedure it replaced; the class library binds
// its objects this way.
LRESULT CALLBACK Subclass(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
    // Adds 40 to the replaced procedure's result, so the sum shows that both ran: 40 + 2 gives the
    // 42 expected in the test below.
    if (m == WM_USER) {
        return 40 + CallWindowProcA(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, 0)), hwnd, m,
                                    w, l);
    }
    return CallWindowProcA(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, 0)), hwnd, m, w, l);
}

TEST_F(WindowTest, WindowData) {
    HWND top = Make();
    HWND child = Make(WS_CHILD, top, 1008);
    s_answer = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            return 2;
        }
        return std::nullopt;
    };
    // Subclass looks for the old procedure in the extra bytes at offset 0, so no message may reach
    // the window between this call and the one that stores it there.
    const LONG_PTR old =
        SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass));
    SetWindowLongPtrA(top, 0, old); // the class gave 16 extra bytes
    EXPECT_EQ(SendMessageA(top, WM_USER, 0, 0), 42);

    SetWindowLongPtrA(top, GWLP_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtrA(top, GWLP_USERDATA), 1234);
    EXPECT_EQ(GetWindowLongPtrA(child, GWLP_ID), 1008);
    EXPECT_EQ(GetDlgCtrlID(child), 1008);
    EXPECT_EQ(GetDlgItem(top, 1008), child);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_TRUE(GetWindowLongPtrA(child, GWL_STYLE) & WS_CHILD);

    // A result of 0 is also a valid stored value; only the last error tells the failure apart, so
    // it has to start at 0.
    SetLastError(0);
    // One byte past the last offset that fits. With an 8-byte LONG_PTR this is 16 - 8 + 1 = 9, and
    // a read there would cover bytes 9 to 16 while the last extra byte is 15.
    EXPECT_EQ(GetWindowLongPtrA(top, 16 - static_cast<int>(sizeof(LONG_PTR)) + 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    SetLastError(0);
    EXPECT_FALSE(GetDlgItem(top, 99));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
}

TEST_F(WindowTest, TextIsCutToTheBuffer) {
    HWND h = Make(WS_POPUP, HWND(), 0, "Kestro");
    // Filled with x so that the terminator must come from the call: three characters fit, and the
    // fourth byte has to become the null.
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "Kes");
    // The length is that of the window's whole text, not of the cut copy.
    EXPECT_EQ(GetWindowTextLengthA(h), 6);
    EXPECT_TRUE(SetWindowTextA(h, nullptr));
    EXPECT_EQ(GetWindowTextLengthA(h), 0);
}

TEST_F(WindowTest, FocusMovesWithKillThenSet) {
    HWND dlg = Make();
    HWND a = Make(WS_CHILD, dlg, 1);
    HWND b = Make(WS_CHILD, dlg, 2);
    SetFocus(a);
    s_log.clear();
    EXPECT_EQ(SetFocus(b), a);
    // Exactly two messages, so the parent dialog hears nothing of a move between its children; it
    // also guards the indexing below.
    ASSERT_EQ(s_log.size(), 2u);
    EXPECT_EQ(s_log[0].hwnd, a);
    EXPECT_EQ(s_log[0].message, static_cast<UINT>(WM_KILLFOCUS));
    // Each message names the other window: the loser is told who gets the focus, the winner who
    // had it.
    EXPECT_EQ(s_log[0].wParam, b.Value());
    EXPECT_EQ(s_log[1].hwnd, b);
    EXPECT_EQ(s_log[1].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(s_log[1].wParam, a.Value());
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(WindowTest, AHandlerThatTakesTheFocusBackKeepsIt) {
    HWND dlg = Make();
    HWND edit = Make(WS_CHILD, dlg, 1);
    HWND button = Make(WS_CHILD, dlg, 2);
    SetFocus(edit);
    s_answer = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == edit && m == WM_KILLFOCUS) {
            // Runs inside the outer SetFocus(button), before that call is finished. The outer call
            // must then give up its move, or the button would end with the focus after all.
            SetFocus(edit); // a validation that refuses to let go
        }
        return std::nullopt;
    };
    SetFocus(button);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_TRUE(MessagesOf(button, {WM_SETFOCUS}).empty());
}

TEST_F(WindowTest, DisablingOrDestroyingTheFocusWindowTakesTheFocusAway) {
    HWND dlg = Make();
    HWND a = Make(WS_CHILD, dlg, 1);
    HWND b = Make(WS_CHILD, dlg, 2);
    SetFocus(a);
    EXPECT_FALSE(EnableWindow(a, FALSE)); // was enabled
    // The focus goes to no window at all, not to the parent or the sibling; destroying the focus
    // window below does the same.
    EXPECT_FALSE(GetFocus());
    EXPECT_TRUE(EnableWindow(a, TRUE)); // was disabled
    SetFocus(b);
    DestroyWindow(b);
    EXPECT_FALSE(GetFocus());
}

TEST_F(WindowTest, VisibilityFollowsTheParents) {
    HWND top = Make();
    // The child has WS_VISIBLE from the start but its parent does not, and a window counts as
    // visible only when its parents are too.
    HWND child = Make(WS_CHILD | WS_VISIBLE, top, 1);
    EXPECT_FALSE(IsWindowVisible(child));
    // ShowWindow returns whether the window was visible before, not whether it succeeded: FALSE
    // for this show, TRUE for the hide below.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
}

} // namespace

namespace {

TEST_F(WindowTest, AFreshSessionLeavesTheOldHandlesDead) {
    HWND old = Make();
    HMENU oldMenu = CreatePopupMenu();
    // Installing the same desktop again starts a new session. The first window and menu made in it
    // must not get the values of the old ones, or a handle kept from before would name a new
    // object.
    desk.Install();
    HWND fresh = Make();
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_NE(CreatePopupMenu(), oldMenu);
    EXPECT_FALSE(IsMenu(oldMenu));
}

} // namespace
