// Modal things on the headless desktop: message boxes, popup tracking and
// dialog input, each waited for in a nested loop in which timers still fire.
#include "user_fixture.h"

namespace {

using ModalTest = UserTest;

// The period is 1000 ms and the answer comes at 3500, so ticks fall at 1000, 2000 and 3000, which
// makes three. The box has no owner, so the frame stays an ordinary window and its timer messages
// reach the log through the nested loop.
TEST_F(ModalTest, TimersFireWhileAMessageBoxIsOpen) {
    HWND frame = Make();
    SetTimer(frame, 9478, 1000, nullptr);
    // The answer has to be scripted before the call, because MessageBoxA does not return until its
    // own loop has ended.
    desk.AnswerMessageBox(IDOK, 3500);
    EXPECT_EQ(MessageBoxA(HWND(), "Text", "Caption", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(Logged(WM_TIMER).size(), 3u);
    // The clock started at 0 and waiting in the box moved it to the moment of the answer.
    EXPECT_EQ(desk.Now(), 3500u);
    ASSERT_EQ(desk.MessageBoxes().size(), 1u);
    const KMessageBoxRequest& shown = desk.MessageBoxes()[0].request;
    EXPECT_EQ(shown.text, "Text");
    EXPECT_EQ(shown.caption, "Caption");
    EXPECT_EQ(shown.style, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

// Runs each button set once with no script and a few with one. Left alone, a box gives its
// cancelling answer: Cancel where there is one, No for yes/no, Abort for abort/retry/ignore, and
// OK when that is the sole button.
TEST_F(ModalTest, MessageBoxAnswers) {
    struct Case {
        UINT style;
        std::optional<int> scripted; // nothing: closed without an answer
        int want;
    };
    const Case cases[] = {
        {MB_OK, std::nullopt, IDOK},
        {MB_OKCANCEL, std::nullopt, IDCANCEL},
        {MB_YESNO, std::nullopt, IDNO},
        {MB_YESNOCANCEL, std::nullopt, IDCANCEL},
        {MB_ABORTRETRYIGNORE, std::nullopt, IDABORT},
        {MB_YESNO, IDYES, IDYES},
        {MB_OKCANCEL, IDOK, IDOK},
        {MB_OK, IDYES, IDOK}, // a button the box does not have counts as closing it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Without a script the desktop closes the box by itself, so the case does not hang.
        if (c.scripted) {
            desk.AnswerMessageBox(*c.scripted);
        }
        EXPECT_EQ(MessageBoxA(HWND(), nullptr, nullptr, c.style), c.want);
        // byDefault follows whether an answer was scripted, not whether it fitted: MB_OK with
        // IDYES ends as IDOK but still counts as answered.
        EXPECT_EQ(desk.MessageBoxes().back().byDefault, !c.scripted);
        EXPECT_EQ(desk.MessageBoxes().back().request.text, "");
        // A null text is recorded as empty, while a null caption is replaced by "Error".
        EXPECT_EQ(desk.MessageBoxes().back().request.caption, "Error");
    }
    SetLastError(0);
    // The low four bits of the style select the button set, and 0xE names none, so the call
    // returns 0 instead of a button id.
    EXPECT_EQ(MessageBoxA(HWND(), "x", "y", 0xE), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The desktop is told the box in its own terms: the buttons in their order,
// the one Enter presses, and the picture.
TEST_F(ModalTest, ABoxIsDescribedByItsButtonsDefaultAndPicture) {
    using B = KAnswerButton;
    struct Case {
        UINT style;
        std::vector<KAnswerButton> buttons;
        KAnswerButton defaultButton;
        KBoxIcon icon;
    };
    // The MB_DEFBUTTON flags count from the left: with yes/no, MB_DEFBUTTON2 gives kNo, and with
    // yes/no/cancel, MB_DEFBUTTON3 gives kCancel. Without such a flag the first button is the
    // default.
    const Case cases[] = {
        {MB_OK, {B::kOk}, B::kOk, KBoxIcon::kNone},
        {MB_OKCANCEL | MB_ICONERROR, {B::kOk, B::kCancel}, B::kOk, KBoxIcon::kError},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
         {B::kYes, B::kNo},
         B::kNo,
         KBoxIcon::kQuestion},
        {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3,
         {B::kYes, B::kNo, B::kCancel},
         B::kCancel,
         KBoxIcon::kWarning},
        {MB_ABORTRETRYIGNORE | MB_ICONINFORMATION | MB_DEFBUTTON2,
         {B::kAbort, B::kRetry, B::kIgnore},
         B::kRetry,
         KBoxIcon::kInformation},
        // A default past the last button is the first one.
        {MB_RETRYCANCEL | MB_DEFBUTTON3, {B::kRetry, B::kCancel}, B::kRetry, KBoxIcon::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Nothing is scripted, so each box closes at once. The return value is dropped because
        // what matters here is the recorded request.
        MessageBoxA(HWND(), "Text", "Caption", c.style);
        const KMessageBoxRequest& shown = desk.MessageBoxes().back().request;
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.defaultButton, c.defaultButton);
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.style, c.style); // the record keeps what the program asked
    }
}

// The owner must be disabled while the box is open and enabled again by the time MessageBoxA
// returns. The first half can be seen only from inside the nested loop, so a timer on the owner
// looks from there.
TEST_F(ModalTest, TheOwnerOfABoxTakesNoInputWhileItIsOpen) {
    HWND owner = Make();
    // Starts as true, so the test fails if the timer never fires during the box.
    bool enabledDuring = true;
    // Due at 10 ms, well before the answer at 100, so the tick falls inside the box. It also shows
    // that a disabled window still gets its timer messages.
    SetTimer(owner, 1, 10, nullptr);
    s_answer = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) {
            enabledDuring = IsWindowEnabled(hwnd) != FALSE;
            // One look is enough; without this the timer would go on ticking until the box closes.
            KillTimer(hwnd, 1);
        }
        // No value means the fixture's window procedure passes the message on to DefWindowProcA.
        return std::nullopt;
    };
    desk.AnswerMessageBox(IDOK, 100);
    MessageBoxA(owner, "x", "y", MB_OK);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// A WM_QUIT taken by the nested loop must close the box and still be there for the caller's loop,
// or the program would carry on after being told to quit.
TEST_F(ModalTest, QuitDuringABoxEndsItAndReachesTheOuterLoop) {
    HWND h = Make();
    SetTimer(h, 1, 100, nullptr);
    s_answer = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) {
            PostQuitMessage(4);
        }
        return std::nullopt;
    };
    // The scripted answer is IDCANCEL as well, so the return value alone cannot tell the quit from
    // the answer. The clock does: it must stop short of 10000, since the quit is posted at the
    // tick at 100.
    desk.AnswerMessageBox(IDCANCEL, 10000);
    EXPECT_EQ(MessageBoxA(HWND(), "x", "y", MB_OKCANCEL), IDCANCEL);
    EXPECT_LT(desk.Now(), 10000u);
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, HWND(), 0, 0), 0);
    // GetMessageA also returns 0 when no input is left, so the exit code 4 is what proves that
    // this is the quit posted during the box.
    EXPECT_EQ(msg.wParam, 4u);
}

// Gives each test an owner window and a five-entry popup. By position: 0 is "Hello" with bitmaps,
// 1 a branch holding "Inner", 2 a separator, 3 the default entry "About...", and 4 the grayed
// "Options...". The tests refer to these positions and ids, so a change in SetUp changes what they
// expect.
class PopupTest : public UserTest {
protected:
    void SetUp() override {
        // Has to come first: it installs the desktop and registers the window class that Make
        // uses.
        UserTest::SetUp();
        owner = Make();
        popup = CreatePopupMenu();
        HMENU sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, 48001, "Inner");
        AppendMenuA(popup, MF_STRING, 48000, "Hello");
        // With MF_POPUP the id argument carries the submenu's handle.
        AppendMenuA(popup, MF_POPUP, static_cast<UINT_PTR>(sub), "Branch");
        AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(popup, MF_STRING, 57664, "&About...");
        AppendMenuA(popup, MF_STRING | MF_GRAYED, 32771, "&Options...");
        // TRUE makes 3 a position rather than a command id.
        SetMenuDefaultItem(popup, 3, TRUE);
        SetMenuItemBitmaps(popup, 0, MF_BYPOSITION, HBITMAP::FromValue(0x40000001),
                           HBITMAP::FromValue(0x40000001));
    }
    // Collects the wParam of each logged WM_COMMAND, in order of arrival, and checks that it went
    // to the owner. Tests compare the whole wParam with the bare id, so the high word must be zero
    // too.
    std::vector<WPARAM> Commands() {
        std::vector<WPARAM> out;
        for (const KLogged& l : Logged(WM_COMMAND)) {
            EXPECT_EQ(l.hwnd, owner);
            out.push_back(l.wParam);
        }
        return out;
    }
    HWND owner;
    HMENU popup;
};

// Follows a choice from the script to the owner's queue, then checks how the menu was described to
// the desktop.
TEST_F(PopupTest, TheChosenEntryIsPostedToTheOwner) {
    // The entry was added as "&About..."; the text to choose by leaves out the ampersand.
    desk.ChoosePopupEntry("About...");
    EXPECT_TRUE(TrackPopupMenu(popup, 0, 5, 6, 0, owner, nullptr));
    EXPECT_TRUE(Commands().empty()); // posted, not sent
    // The command is still in the queue when TrackPopupMenu returns, and the log shows it after
    // this pump.
    desk.PumpUntilIdle();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{57664}));

    ASSERT_EQ(desk.Popups().size(), 1u);
    const KPopupRequest& shown = desk.Popups()[0].request;
    EXPECT_EQ(shown.at.x, 5);
    EXPECT_EQ(shown.owner, owner);
    // Entries of the submenu do not count here; "Inner" sits in the children of entry 1.
    ASSERT_EQ(shown.entries.size(), 5u);
    EXPECT_EQ(shown.entries[0].bmpUnchecked, HBITMAP::FromValue(0x40000001));
    EXPECT_EQ(shown.entries[1].kind, KMenuEntryView::Kind::kPopup);
    EXPECT_EQ(shown.entries[1].children.at(0).text, "Inner");
    EXPECT_EQ(shown.entries[2].kind, KMenuEntryView::Kind::kSeparator);
    EXPECT_TRUE(shown.entries[3].isDefault);
    EXPECT_FALSE(shown.entries[4].enabled);
}

// Varies what the person does and whether TPM_RETURNCMD is set. With that flag the chosen id comes
// back as the result and nothing is posted; without it the result only says whether something was
// chosen, and the id arrives as WM_COMMAND.
TEST_F(PopupTest, Outcomes) {
    struct Case {
        const char* name;
        std::function<void(KHeadlessDesktop&)> script;
        UINT flags;
        // Holds TRUE or FALSE, or the command id itself under TPM_RETURNCMD, such as 48000 for
        // "Hello".
        BOOL result;
        std::vector<WPARAM> commands;
    };
    const Case cases[] = {
        {"submenu entry", [](KHeadlessDesktop& d) { d.ChoosePopupId(48001); }, 0, TRUE, {48001}},
        {"return the command",
         [](KHeadlessDesktop& d) { d.ChoosePopupEntry("Hello"); },
         TPM_RETURNCMD,
         48000,
         {}},
        {"dismissed", [](KHeadlessDesktop& d) { d.DismissPopup(); }, 0, FALSE, {}},
        {"nothing scripted", [](KHeadlessDesktop&) {}, 0, FALSE, {}},
        {"grayed entry", [](KHeadlessDesktop& d) { d.ChoosePopupId(32771); }, 0, FALSE, {}},
        {"id not in the popup",
         [](KHeadlessDesktop& d) { d.ChoosePopupId(999); },
         TPM_RETURNCMD,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the whole loop, so commands of the case before would otherwise be
        // counted again.
        s_log.clear();
        c.script(desk);
        EXPECT_EQ(TrackPopupMenu(popup, c.flags, 0, 0, 0, owner, nullptr), c.result);
        // Needed for the empty cases too: a command posted by mistake would stay unseen in the
        // queue without it.
        desk.PumpUntilIdle();
        EXPECT_EQ(Commands(), c.commands);
    }
}

// The alignment flags are split in two directions: kFrom for left or top, kCenter, and kTo for
// right or bottom. The last case gives no vertical flag and gets kFrom downwards. TPM_RIGHTBUTTON
// and TPM_RETURNCMD must not disturb either value, though they stay in the recorded flags.
TEST_F(PopupTest, ItsPlacementIsToldAcrossAndDown) {
    using A = KPopupAlign;
    struct Case {
        UINT flags;
        KPopupAlign across;
        KPopupAlign down;
    };
    const Case cases[] = {
        {TPM_LEFTALIGN | TPM_TOPALIGN, A::kFrom, A::kFrom},
        {TPM_CENTERALIGN | TPM_VCENTERALIGN, A::kCenter, A::kCenter},
        {TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, A::kTo, A::kTo},
        {TPM_RIGHTALIGN | TPM_RETURNCMD, A::kTo, A::kFrom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        desk.DismissPopup();
        TrackPopupMenu(popup, c.flags, 0, 0, 0, owner, nullptr);
        const KPopupRequest& shown = desk.Popups().back().request;
        EXPECT_EQ(shown.across, c.across);
        EXPECT_EQ(shown.down, c.down);
        EXPECT_EQ(shown.flags, c.flags);
    }
}

// Three entries now share one text. Id 7 is enabled but lies in a grayed branch, 32771 is grayed
// itself, and 32780 can be chosen. Taking the first match by text would stop at one that cannot be
// chosen.
TEST_F(PopupTest, AnEntryChosenByTextIsOneThePersonCanChoose) {
    HMENU grayedBranch = CreatePopupMenu();
    AppendMenuA(grayedBranch, MF_STRING, 7, "Options...");
    // Position 0 puts the branch above everything else, which moves the entries from SetUp down by
    // one.
    InsertMenuA(popup, 0, MF_BYPOSITION | MF_POPUP | MF_GRAYED, static_cast<UINT_PTR>(grayedBranch),
                "Grayed");
    // Both copies above the enabled one are out of reach.
    AppendMenuA(popup, MF_STRING, 32780, "Options...");
    desk.ChoosePopupEntry("Options...");
    EXPECT_TRUE(TrackPopupMenu(popup, 0, 0, 0, 0, owner, nullptr));
    desk.PumpUntilIdle();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{32780}));
}

// Ticks fall at 250, 500, 750 and 1000, and the choice comes at 1100, so there are four.
TEST_F(PopupTest, TimersFireWhileThePopupIsOpen) {
    SetTimer(owner, 1, 250, nullptr);
    desk.ChoosePopupId(48000, 1100);
    EXPECT_TRUE(TrackPopupMenu(popup, 0, 0, 0, 0, owner, nullptr));
    EXPECT_EQ(Logged(WM_TIMER).size(), 4u);
}

// The two failures are kept apart by the last error: first a destroyed window with a good menu,
// then a good window with a destroyed menu.
TEST_F(PopupTest, BadArguments) {
    HWND dead = Make();
    DestroyWindow(dead);
    SetLastError(0);
    EXPECT_FALSE(TrackPopupMenu(popup, 0, 0, 0, 0, dead, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyMenu(popup);
    SetLastError(0);
    EXPECT_FALSE(TrackPopupMenu(popup, 0, 0, 0, 0, owner, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    // Both calls were refused before the desktop was told of a popup.
    EXPECT_TRUE(desk.Popups().empty());
}

// A stand-in for a dialog: it shows itself through the desktop and ends when
// a button gets BM_CLICK or a key reaches it; the loop is the platform's.
TEST_F(ModalTest, DialogInputBecomesTheMessagesOfTyping) {
    constexpr UINT kBmClick = 0x00F5;
    HWND dlg = Make(WS_POPUP | WS_VISIBLE);
    HWND edit = Make(WS_CHILD | WS_VISIBLE, dlg, 1008);
    HWND ok = Make(WS_CHILD | WS_VISIBLE, dlg, IDOK);
    HWND off = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, dlg, 5);
    bool done = false;
    std::string typed;
    // Plays the dialog's code: it gathers the characters that reach the edit and marks the dialog
    // as done on a click of any button or on Escape.
    s_answer = [&](HWND hwnd, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == edit && m == WM_CHAR) {
            typed += static_cast<char>(w);
        }
        if (m == kBmClick || (m == WM_KEYDOWN && w == VK_ESCAPE)) {
            done = true;
        }
        return std::nullopt;
    };
    KDialogView view;
    view.hwnd = dlg;
    view.modal = true;
    // Press(5) aims at the disabled button and must have no effect, after which the script goes
    // on. Had that click arrived, the loop would have ended with "12" typed instead of "123".
    desk.ScriptDialog({KDialogStep::Type(1008, "12"), KDialogStep::Press(5),
                       KDialogStep::Type(1008, "3"), KDialogStep::Press(IDOK)});
    // The script is set before this call, which tells the desktop that the dialog is up; its steps
    // are then played while the modal loop runs.
    desk.DialogShown(view);
    ASSERT_TRUE(KRunModalLoop([&] { return done; }));
    desk.DialogHidden(dlg);
    EXPECT_EQ(typed, "123");
    EXPECT_TRUE(MessagesOf(off, {kBmClick}).empty()); // a disabled button cannot be pressed
    EXPECT_EQ(MessagesOf(ok, {WM_SETFOCUS, kBmClick}),
              (std::vector<UINT>{WM_SETFOCUS, kBmClick})); // focus first, as a click does
    EXPECT_EQ(GetFocus(), ok);

    // With no script the person leaves with Escape, sent to the focus window.
    done = false;
    // Drops the first run's messages, so the WM_KEYDOWN found below is the Escape. Focus is still
    // on the OK button from the first run, so that is where the key goes.
    s_log.clear();
    desk.DialogShown(view);
    ASSERT_TRUE(KRunModalLoop([&] { return done; }));
    EXPECT_TRUE(desk.Dialogs().back().byDefault);
    EXPECT_EQ(MessagesOf(ok, {WM_KEYDOWN}), (std::vector<UINT>{WM_KEYDOWN}));
}

} // namespace

namespace {

// The way a whole-program test runs: the program's own loop, a script of
// what the person does when it waits, and an end when the script is done.
TEST_F(ModalTest, ASessionScriptDrivesTheProgramsOwnLoop) {
    // This window stands for the whole program: it owns the notification icon, the timer and the
    // popup.
    HWND tray = Make();
    NOTIFYICONDATAA nid;
    nid.cbSize = sizeof nid;
    nid.hWnd = tray;
    nid.uID = 130;
    nid.uFlags = NIF_MESSAGE;
    nid.uCallbackMessage = WM_APP + 10;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    SetTimer(tray, 1, 60000, nullptr);
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 32772, "&Exit");
    // The icon's callback carries the mouse message in lParam. The popup opens on the button's
    // release, from inside the window procedure, so its loop runs nested in the one below.
    s_answer = [&](HWND hwnd, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_APP + 10 && l == WM_RBUTTONUP) {
            TrackPopupMenu(popup, 0, 0, 0, 0, hwnd, nullptr);
        }
        return std::nullopt;
    };
    // The actions wait until the loop has nothing to do. The first moves the clock by 60000 and so
    // makes the timer due once; the second clicks the icon, which leads to the popup and its
    // scripted choice.
    desk.WhenIdle([&] { desk.AdvanceClock(60000); });
    desk.WhenIdle([&] { desk.RightClickIcon(tray, 130); });
    desk.ChoosePopupEntry("Exit");

    MSG msg;
    // Nothing here posts a quit. GetMessageA returns 0 once the queue is empty and the script is
    // used up.
    while (GetMessageA(&msg, HWND(), 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(Logged(WM_TIMER).size(), 1u);
    ASSERT_EQ(Logged(WM_COMMAND).size(), 1u);
    EXPECT_EQ(Logged(WM_COMMAND)[0].wParam, 32772u);
    // Waits that an idle action filled are not counted; only the final one is.
    EXPECT_EQ(desk.TimesRanOutOfInput(), 1);
}

} // namespace

namespace {

constexpr UINT kBmClick = 0x00F5;

// Holds a small dialog, one edit (id 1008) and an OK button, and plays scripted input against it
// through the platform's modal loop. Each Run sets its own message callback and takes it away
// again.
class DialogInputTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        dlg = Make(WS_POPUP | WS_VISIBLE);
        edit = Make(WS_CHILD | WS_VISIBLE, dlg, 1008);
        ok = Make(WS_CHILD | WS_VISIBLE, dlg, IDOK);
        view.hwnd = dlg;
        view.modal = true;
    }
    // Runs the stand-in dialog until a button is clicked or a key reaches it.
    void Run(
        std::vector<KDialogStep> steps, std::function<void(HWND, UINT)> also = [](HWND, UINT) {}) {
        bool done = false;
        s_answer = [&](HWND hwnd, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
            // Called for each message before the test for the end, so a test can step in while the
            // message is being handled.
            also(hwnd, m);
            if (m == kBmClick || (m == WM_KEYDOWN && w == VK_ESCAPE)) {
                done = true;
            }
            return std::nullopt;
        };
        desk.ScriptDialog(std::move(steps));
        desk.DialogShown(view);
        ASSERT_TRUE(KRunModalLoop([&] { return done; }));
        desk.DialogHidden(dlg);
        // The callback refers to done and also, which end with this function, so it must not stay
        // set after a run.
        s_answer = nullptr;
    }
    HWND dlg, edit, ok;
    KDialogView view;
};

// The click sets done, and the loop must test that before it asks the desktop for more input. In
// the other order the used-up script would fall back to Escape, and a WM_KEYDOWN would be logged.
TEST_F(DialogInputTest, TheLoopSeesItIsDoneBeforeThePersonActsAgain) {
    Run({KDialogStep::Press(IDOK)});
    EXPECT_EQ(MessagesOf(ok, {kBmClick}).size(), 1u);
    EXPECT_TRUE(Logged(WM_KEYDOWN).empty()); // no Escape for a script that ran out
}

// Pressing OK first moves the focus there, so the edit gets WM_KILLFOCUS and takes the focus back.
// The press then finds the focus elsewhere and sends no click, and the Escape step is what ends
// the loop.
TEST_F(DialogInputTest, APressIsLostWhenAValidationKeepsTheFocus) {
    Run({KDialogStep::Focus(1008), KDialogStep::Press(IDOK), KDialogStep::Escape()},
        [&](HWND hwnd, UINT m) {
            if (hwnd == edit && m == WM_KILLFOCUS) {
                // Runs inside the focus change that the press began, as a program's field
                // validation does, so SetFocus has to cope with being entered again.
                SetFocus(edit);
            }
        });
    EXPECT_TRUE(MessagesOf(ok, {kBmClick}).empty());
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(MessagesOf(edit, {WM_KEYDOWN}).size(), 1u); // the Escape went to the focus
}

} // namespace
