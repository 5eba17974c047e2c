/*
 * Runs dialogs built from the fixture's templates on a headless desktop and checks focus, keys,
 * timers, owners and what the desktop is told of the controls. For a modal dialog a test queues
 * the person's steps, then makes a call that returns only when the dialog has ended; the dialog
 * procedure meanwhile writes what it sees into the Session that g_session points to. Modeless
 * dialogs are created, asked directly and destroyed by the test itself.
 */
#include "dialog_fixture.h"

#include <string>
#include <vector>

using namespace dlgtest;

namespace {

// What the dialog procedure saw, in order, and what it does on a click.
struct Session {
    std::vector<std::string> log;
    KHeadlessDesktop* desktop = nullptr;
    // Answer to WM_INITDIALOG: TRUE lets the dialog place the first focus, FALSE leaves it alone.
    BOOL initResult = TRUE;
    // Texts of the two edit boxes as the dialog was being closed.
    std::string minutesAtEnd;
    std::string pathAtEnd;
};

// The window procedures find their session through this pointer. Log and OptionsProc need it set;
// FrameProc does without it when it is null.
Session* g_session = nullptr;

void Log(std::string entry) {
    g_session->log.push_back(std::move(entry));
}

INT_PTR CALLBACK OptionsProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        // Every run starts from these two texts, so what a test finds at the end is measured
        // against "5" and "C:\".
        SetDlgItemTextA(hDlg, kMinutes, "5");
        SetDlgItemTextA(hDlg, kPath, "C:\\");
        return g_session->initResult;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // Only the minutes box reports losing the focus. The path box losing it leaves no entry,
        // which is why the logs below are silent about it.
        if (code == EN_KILLFOCUS && id == kMinutes) {
            Log("killfocus " + std::to_string(id));
        } else if (code == BN_CLICKED && id == kSelect) {
            Log("clicked select");
            // Time passes inside the handler, so a timer that falls due meanwhile is delivered
            // only when the dialog's loop runs again.
            g_session->desktop->AdvanceClock(1000); // the person takes a second
        } else if (code == BN_CLICKED && (id == IDOK || id == IDCANCEL)) {
            Log(id == IDOK ? "IDOK" : "IDCANCEL");
            // Both texts are read before the dialog ends, because by the time DialogBoxParamA
            // returns the controls are gone.
            g_session->minutesAtEnd = ItemText(hDlg, kMinutes);
            g_session->pathAtEnd = ItemText(hDlg, kPath);
            EndDialog(hDlg, id);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window can outlive the session, so a timer message with no session set is not logged.
    if (message == WM_TIMER && g_session) {
        Log("timer");
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeFrame() {
    WNDCLASSA wc;
    wc.lpfnWndProc = &FrameProc;
    wc.lpszClassName = "DialogTestFrame";
    // The result is not looked at: if the class is already registered, the window is created from
    // that one.
    RegisterClassA(&wc);
    return CreateWindowExA(0, "DialogTestFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, HWND(),
                           HMENU(), HINSTANCE(), nullptr);
}

class ModalDialog : public DialogTest {
protected:
    void SetUp() override {
        // The base installs the desktop first, as the session and every window call depend on it.
        DialogTest::SetUp();
        session.desktop = &desktop;
        g_session = &session;
    }
    // The session is destroyed before the base's desktop, so the pointer is cleared while both
    // still exist.
    void TearDown() override { g_session = nullptr; }

    // Opens the Options dialog and returns what its procedure gave EndDialog, here the id of the
    // button that closed it.
    INT_PTR Run(HWND owner = HWND()) {
        return DialogBoxParamA(Instance(), MAKEINTRESOURCEA(134), owner, &OptionsProc, 0);
    }

    Session session;
};

TEST_F(ModalDialog, TypingFocusAndEnterEndWithTheDefaultButton) {
    // Replace puts new text for the "5", and moving on to the path gives the one killfocus entry.
    // Focus selects nothing and leaves the caret at the start, so the typed x lands before "C:\".
    // Enter in an edit box then presses the default button, OK.
    desktop.ScriptDialog({KDialogStep::Replace(kMinutes, "1a2"), KDialogStep::Focus(kPath),
                          KDialogStep::Type(kPath, "x"), KDialogStep::Enter()});
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(session.minutesAtEnd, "12"); // ES_NUMBER refused the letter
    EXPECT_EQ(session.pathAtEnd, "xC:\\");
    EXPECT_EQ(session.log, (std::vector<std::string>{"killfocus 1008", "IDOK"}));
    ASSERT_EQ(desktop.Dialogs().size(), 1u);
    EXPECT_TRUE(desktop.Dialogs()[0].view.modal);
    // The desktop keeps its record of a dialog after it has closed, with what it was told while it
    // was open.
    EXPECT_FALSE(desktop.Dialogs()[0].open);
    EXPECT_EQ(desktop.Dialogs()[0].view.caption, "Options");
    EXPECT_EQ(desktop.Dialogs()[0].view.controls.size(), std::size(kOptionsControls));
}

// The whole text as a widget's editing left it: the same end as typing.
TEST_F(ModalDialog, AnEditedTextEndsAsTypingWouldHave) {
    desktop.ScriptDialog({KDialogStep::Edit(kMinutes, "1a2"), KDialogStep::Focus(kPath),
                          KDialogStep::Edit(kPath, "xC:\\"), KDialogStep::Enter()});
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(session.minutesAtEnd, "12");
    EXPECT_EQ(session.pathAtEnd, "xC:\\");
    EXPECT_EQ(session.log, (std::vector<std::string>{"killfocus 1008", "IDOK"}));
}

TEST_F(ModalDialog, TabWalksTheTabStopsAndSelectsEditText) {
    // Initial focus: OK, the first tab stop. Tab, Tab: Cancel, then the path,
    // whose whole text is selected, so typing replaces it.
    desktop.ScriptDialog({KDialogStep::Tab(), KDialogStep::Tab(), KDialogStep::Type(kPath, "abc"),
                          KDialogStep::Tab(), KDialogStep::Tab(), KDialogStep::Escape()});
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(session.pathAtEnd, "abc");
    // From the minutes box the focus went on to Select File.
    EXPECT_EQ(session.log, (std::vector<std::string>{"killfocus 1008", "IDCANCEL"}));
}

TEST_F(ModalDialog, EnterOnAFocusedButtonPressesThatButton) {
    // A focused push button takes Enter for itself, so OK isn't pressed. Select File doesn't end
    // the dialog, which is why the script still needs a step that does.
    desktop.ScriptDialog(
        {KDialogStep::Focus(kSelect), KDialogStep::Enter(), KDialogStep::Press(IDCANCEL)});
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(session.log, (std::vector<std::string>{"clicked select", "IDCANCEL"}));
}

TEST_F(ModalDialog, APressedButtonEndsItWithoutEndingTheProgram) {
    for (int button : {IDOK, IDCANCEL}) {
        desktop.ScriptDialog({KDialogStep::Press(button)});
        EXPECT_EQ(Run(), button);
        // Ending the dialog must stop only its own loop. A quit message left in the queue would
        // end the program's main loop, and the second round would start with it waiting.
        EXPECT_TRUE(desktop.PumpUntilIdle()); // no quit was left behind
        EXPECT_FALSE(desktop.QuitSeen());
    }
}

TEST_F(ModalDialog, TimersKeepFiringWhileItIsOpen) {
    const HWND frame = MakeFrame();
    ASSERT_TRUE(frame);
    // Due every 500 ms, on the frame rather than on the dialog, so its messages pass through the
    // dialog's loop only if that loop serves other windows too.
    ASSERT_TRUE(SetTimer(frame, 7, 500, nullptr));
    desktop.ScriptDialog(
        {KDialogStep::Press(kSelect), KDialogStep::Focus(kPath), KDialogStep::Enter()});
    EXPECT_EQ(Run(frame), IDOK);
    // The press let a second pass: the frame's timer ran inside the dialog's loop.
    EXPECT_EQ(session.log, (std::vector<std::string>{"clicked select", "timer", "IDOK"}));
    EXPECT_TRUE(IsWindowEnabled(frame)); // the owner is given back
}

TEST_F(ModalDialog, APauseInTheScriptLetsTheClockRunWithTheDialogOpen) {
    const HWND frame = MakeFrame();
    ASSERT_TRUE(SetTimer(frame, 7, 500, nullptr));
    // Here the loop runs during the wait, so the timer is served at 500 and again at 1000 ms; the
    // third would come at 1500, after Enter at 1200. The script advances the clock by its pause
    // and nothing more.
    desktop.ScriptDialog({KDialogStep::Pause(1200), KDialogStep::Enter()});
    const KTime start = desktop.Now();
    EXPECT_EQ(Run(frame), IDOK);
    EXPECT_EQ(session.log, (std::vector<std::string>{"timer", "timer", "IDOK"}));
    EXPECT_EQ(desktop.Now() - start, 1200);
}

TEST_F(ModalDialog, AnUnscriptedDialogIsLeftWithEscape) {
    // With no script queued the dialog closes itself as cancelled instead of waiting for ever, and
    // the record says so through byDefault.
    EXPECT_EQ(Run(), IDCANCEL);
    ASSERT_EQ(desktop.Dialogs().size(), 1u);
    EXPECT_TRUE(desktop.Dialogs()[0].byDefault);
}

TEST_F(ModalDialog, OwnerIsDisabledOnlyWhileItRuns) {
    const HWND frame = MakeFrame();
    // Looks at the owner when OK is clicked, before passing the message on, because OptionsProc
    // ends the dialog there. Any later look could find the owner enabled again.
    struct Probe {
        static INT_PTR CALLBACK Proc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
                Log(IsWindowEnabled(GetWindow(hDlg, GW_OWNER)) ? "owner enabled"
                                                               : "owner disabled");
            }
            return OptionsProc(hDlg, message, wParam, lParam);
        }
    };
    desktop.ScriptDialog({KDialogStep::Enter()});
    EXPECT_EQ(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(134), frame, &Probe::Proc, 0), IDOK);
    EXPECT_EQ(session.log, (std::vector<std::string>{"owner disabled", "IDOK"}));
    EXPECT_TRUE(IsWindowEnabled(frame));
}

TEST_F(ModalDialog, BoxesItOwnsGiveTheFocusBackWhenTheyClose) {
    // Opens two boxes from inside a click handler and notes after each which control has the focus
    // and whether the dialog takes input again.
    struct Probe {
        // Names the focused control by its id, or "none" when no window has the focus.
        static std::string Focused() {
            const HWND focus = GetFocus();
            return focus ? std::to_string(GetDlgCtrlID(focus)) : std::string("none");
        }
        static INT_PTR CALLBACK Proc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_COMMAND && LOWORD(wParam) == kSelect &&
                HIWORD(wParam) == BN_CLICKED) {
                MessageBoxA(hDlg, "No file yet", "Options", MB_OK);
                Log("after box: focus " + Focused() +
                    (IsWindowEnabled(hDlg) ? ", enabled" : ", disabled"));
                char file[260] = "";
                OPENFILENAMEA ofn{};
                ofn.lStructSize = sizeof ofn;
                ofn.hwndOwner = hDlg;
                ofn.lpstrFile = file;
                ofn.nMaxFile = sizeof file;
                GetOpenFileNameA(&ofn);
                Log("after file dialog: focus " + Focused() +
                    (IsWindowEnabled(hDlg) ? ", enabled" : ", disabled"));
                // Returning here keeps the click from OptionsProc, so the log has no "clicked
                // select".
                return TRUE;
            }
            return OptionsProc(hDlg, message, wParam, lParam);
        }
    };
    // Both answers are queued before the dialog opens, since the boxes come up in the middle of
    // its run and the test gets no turn until it ends.
    desktop.AnswerMessageBox(IDOK);
    desktop.ChooseFile("/home/user/menu.dat");
    desktop.ScriptDialog({KDialogStep::Press(kSelect), KDialogStep::Escape()});
    EXPECT_EQ(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(134), HWND(), &Probe::Proc, 0),
              IDCANCEL);
    const std::string select = std::to_string(kSelect);
    EXPECT_EQ(session.log, (std::vector<std::string>{
                               "after box: focus " + select + ", enabled",
                               "after file dialog: focus " + select + ", enabled", "IDCANCEL"}));
    // Each box was shown just once, so the log entries above belong to these two.
    ASSERT_EQ(desktop.MessageBoxes().size(), 1u);
    ASSERT_EQ(desktop.CommonDialogs().size(), 1u);
}

TEST_F(DialogTest, UnknownControlClassFailsCreationAndLeavesNothing) {
    SetLastError(0);
    EXPECT_FALSE(CreateDialogParamA(Instance(), MAKEINTRESOURCEA(135), HWND(), nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CANNOT_FIND_WND_CLASS});
    int windows = 0;
    // The address of the counter travels in the LPARAM. The comma expression counts the window and
    // then yields TRUE, which asks for the next one. Zero at the end means the half-built dialog
    // and its OK button were both removed.
    EnumWindows([](HWND, LPARAM count) { return ++*reinterpret_cast<int*>(count), TRUE; },
                reinterpret_cast<LPARAM>(&windows));
    EXPECT_EQ(windows, 0);
    // A modal dialog that can't be created gives -1, which no button's id is. An unknown template
    // does the same, but with an error code of its own.
    EXPECT_EQ(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(135), HWND(), nullptr, 0), -1);
    EXPECT_EQ(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(999), HWND(), nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});
}

TEST_F(DialogTest, ModelessDialogFromItsTemplate) {
    Session session;
    g_session = &session;
    for (BOOL initResult : {TRUE, FALSE}) {
        session.initResult = initResult;
        // The focus is taken away first, so that in the FALSE round a null focus shows the dialog
        // left it alone and nothing remains from the round before.
        SetFocus(HWND());
        const HWND dialog =
            CreateDialogParamA(Instance(), MAKEINTRESOURCEA(134), HWND(), &OptionsProc, 0);
        ASSERT_TRUE(dialog);
        // TRUE from WM_INITDIALOG gives the focus to the first tab stop.
        EXPECT_EQ(GetFocus(), initResult ? GetDlgItem(dialog, IDOK) : HWND());
        EXPECT_EQ(ItemText(dialog, kMinutes), "5");
        EXPECT_EQ(ItemText(dialog, kLabel), "Check for modifications every");
        EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, kSelect)), kSelect);
        // The button reports itself as an ordinary push button, since OK is the default one.
        EXPECT_EQ(SendDlgItemMessageA(dialog, kSelect, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON,
                  DLGC_UNDEFPUSHBUTTON);
        // Only the low word holds the default button's id; the high word says that there is one.
        EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDOK);

        // Four units across and eight down are exactly one average character of the dialog's font,
        // so the result is the base unit itself: 6 by 13 pixels.
        RECT r{0, 0, 4, 8};
        ASSERT_TRUE(MapDialogRect(dialog, &r));
        EXPECT_EQ(r.right, 6);
        EXPECT_EQ(r.bottom, 13);

        // The tab order wraps around and passes over the group box and labels.
        EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, kSelect), FALSE),
                  GetDlgItem(dialog, IDOK));
        EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, IDOK), TRUE),
                  GetDlgItem(dialog, kSelect));
        EXPECT_TRUE(DestroyWindow(dialog));
    }
    // The session is a local of this test, so the pointer must not outlast it.
    g_session = nullptr;
}

// The icon's handle comes in as the creation parameter. The procedure sets the focus itself and
// returns FALSE, because TRUE would let the dialog move it to the first tab stop, control 2001.
INT_PTR CALLBACK EveryKindProc(HWND hDlg, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SendDlgItemMessageA(hDlg, 2009, STM_SETICON, static_cast<WPARAM>(lParam), 0);
        SetFocus(GetDlgItem(hDlg, 2011));
        return FALSE;
    }
    return FALSE;
}

// What a desktop is told of each control, so that it decodes no style bits
// and asks the control nothing: its kind, state and options, its picture,
// and where the focus is.
TEST_F(DialogTest, EveryControlIsToldInTheDesktopsTerms) {
    const HICON picture = LoadIconA(HINSTANCE(), IDI_APPLICATION);
    const HWND dialog = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(136), HWND(),
                                           &EveryKindProc, static_cast<LPARAM>(picture.Value()));
    ASSERT_TRUE(dialog);
    // The template lacks WS_VISIBLE, so the dialog is shown before the desktop's record of it is
    // read.
    ShowWindow(dialog, SW_SHOW);
    ASSERT_EQ(desktop.Dialogs().size(), 1u);
    const KDialogView& view = desktop.Dialogs()[0].view;
    EXPECT_EQ(view.focus, GetDlgItem(dialog, 2011));

    using K = KControlKind;
    using A = KTextAlign;
    struct Row {
        int id;
        KControlKind kind;
        bool enabled;
        bool visible;
        bool ampersandMarks;
        KTextAlign align;
        bool numbersOnly;
        bool readOnly;
        bool password;
    };
    // Rows stand in the order of the template's controls. 2002 is disabled by WS_DISABLED, 2005 is
    // hidden for want of WS_VISIBLE, and SS_NOPREFIX makes the ampersands of 2008 plain text. 2010
    // and 2011 divide the three edit options between them.
    const Row rows[] = {
        {2001, K::kDefaultPushButton, true, true, true, A::kLeft, false, false, false},
        {2002, K::kPushButton, false, true, true, A::kLeft, false, false, false},
        {2003, K::kCheckBox, true, true, true, A::kLeft, false, false, false},
        {2004, K::kRadioButton, true, true, true, A::kLeft, false, false, false},
        {2005, K::kGroupBox, true, false, true, A::kLeft, false, false, false},
        {2006, K::kText, true, true, true, A::kLeft, false, false, false},
        {2007, K::kText, true, true, true, A::kCenter, false, false, false},
        {2008, K::kText, true, true, false, A::kRight, false, false, false},
        {2009, K::kPicture, true, true, true, A::kLeft, false, false, false},
        {2010, K::kEdit, true, true, true, A::kLeft, true, false, false},
        {2011, K::kEdit, true, true, true, A::kLeft, false, true, true},
    };
    // Equal counts are required before the loop, as it uses one index for the view, the rows and
    // the template.
    ASSERT_EQ(view.controls.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const KControlView& c = view.controls[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(c.id, row.id);
        EXPECT_EQ(c.kind, row.kind);
        EXPECT_EQ(c.enabled, row.enabled);
        EXPECT_EQ(c.visible, row.visible);
        EXPECT_EQ(c.ampersandMarks, row.ampersandMarks);
        EXPECT_EQ(c.align, row.align);
        EXPECT_EQ(c.numbersOnly, row.numbersOnly);
        EXPECT_EQ(c.readOnly, row.readOnly);
        EXPECT_EQ(c.password, row.password);
        // The one picture control shows the icon set during WM_INITDIALOG; every other kind must
        // report none.
        EXPECT_EQ(c.picture, row.kind == K::kPicture ? picture : HICON());
        // The record keeps the class (named as it was registered) and the style.
        EXPECT_STRCASEEQ(c.className.c_str(), kEveryKindControls[i].className);
        // The low half of a style belongs to the control's class. The high half holds the general
        // window bits, such as visible and disabled, which are checked as fields above.
        EXPECT_EQ(c.style & 0xFFFF, kEveryKindControls[i].style & 0xFFFF);
    }
    EXPECT_TRUE(DestroyWindow(dialog));
}

TEST_F(DialogTest, DialogItemNumbers) {
    const HWND dialog = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(134), HWND(), nullptr, 0);
    ASSERT_TRUE(dialog);
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    };
    // Leading spaces are skipped, but a letter after the digits spoils the whole number. A minus
    // counts only when a signed value is asked for. The limits are exact: 4294967295 is the
    // largest unsigned value and one more fails, while 2147483648 is one too many for a signed
    // one. Failure gives 0, so only the flag tells it from a real zero.
    const Case cases[] = {
        {"42", FALSE, TRUE, 42},          {"  7", FALSE, TRUE, 7},
        {"-3", TRUE, TRUE, UINT(-3)},     {"-3", FALSE, FALSE, 0},
        {"12a", FALSE, FALSE, 0},         {"", FALSE, FALSE, 0},
        {"4294967295", FALSE, TRUE, ~0u}, {"4294967296", FALSE, FALSE, 0},
        {"2147483648", TRUE, FALSE, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetDlgItemTextA(dialog, kPath, c.text));
        // Neither TRUE nor FALSE, so the check below also proves that the call wrote the flag.
        BOOL translated = -1;
        EXPECT_EQ(GetDlgItemInt(dialog, kPath, &translated, c.isSigned), c.value) << c.text;
        EXPECT_EQ(translated, c.translated) << c.text;
    }
    char buffer[4] = "xyz";
    // A control that isn't there gives length 0 and an empty string, not the buffer's old
    // contents.
    EXPECT_EQ(GetDlgItemTextA(dialog, 4242, buffer, sizeof buffer), 0u);
    EXPECT_EQ(buffer[0], '\0');
    DestroyWindow(dialog);
}

} // namespace

namespace {

TEST_F(DialogTest, ResolutionComesFromTheDesktop) {
    // Set before the dialog is created, so its font and units are worked out at 120 pixels an
    // inch.
    desktop.SetLogPixels(120);
    HDC dc = GetDC(HWND());
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
    // The usual sum for a font height: 12 points are 12 * 120 / 72 = 20 pixels, against 16 at a
    // resolution of 96.
    EXPECT_EQ(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), -20);
    ReleaseDC(HWND(), dc);
    const HWND dialog = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(134), HWND(), nullptr, 0);
    ASSERT_TRUE(dialog);
    // The base unit of 6 by 13 pixels at 96 grows by 120 / 96 = 1.25, which gives the unrounded
    // values below.
    RECT r{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(dialog, &r));
    EXPECT_EQ(r.right, 8);   // 7.5 pixels, rounded
    EXPECT_EQ(r.bottom, 16); // 16.25
    DestroyWindow(dialog);
}

} // namespace

namespace {

TEST_F(DialogTest, DialogKeysSentStraightToAControlStillWork) {
    const HWND dialog = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(134), HWND(), nullptr, 0);
    ASSERT_TRUE(dialog);
    // With no dialog procedure the first tab stop gets the focus, and the walk below starts from
    // there.
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    // No IsDialogMessageA in this loop: the button hands Tab to its dialog.
    SendMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
    SendMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kPath));
    DestroyWindow(dialog);
}

} // namespace
