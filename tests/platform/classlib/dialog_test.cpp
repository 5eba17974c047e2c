/*
 * Runs the class library's modal and common dialogs without a screen or a user. A test queues the
 * steps or the choice first, then calls DoModal, which plays them while the dialog is open, and
 * afterwards compares the return value, the dialog's members and the desktop's records. Each
 * script ends with OK, Enter or Escape, the step meant to close the dialog. CTestDlg serves most
 * tests and logs its handlers in events, so the order of calls can be checked; the classes derived
 * from it send its Pick button to handlers of their own.
 */
#include "platform/desktop/headless/headless_desktop.h"
#include "tests/platform/classlib/test_app.h"
#include "tests/platform/classlib/test_resources.h"
#include "tests/support/shown_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dialog with a name box, a count box and a button. Its members outlive the window, so tests set
// them before DoModal and read them after it.
class CTestDlg : public CDialog {
public:
    CTestDlg() : CDialog(kTestDialogId) {}

    CEdit m_editName;
    CButton m_btnPick;
    CString m_strName;
    int m_nCount = 0;
    std::vector<std::string> events;
    bool wrappersRight = false;

    // Runs in both directions, with pDX telling which, and the first run also ties the two control
    // objects to their windows. The name comes before the count, so a count that is not a number
    // is found only after the name has had its turn.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, kNameEdit, m_editName);
        DDX_Control(pDX, kPickButton, m_btnPick);
        DDX_Text(pDX, kNameEdit, m_strName);
        DDX_Text(pDX, kCountEdit, m_nCount);
    }
    BOOL OnInitDialog() override {
        // The base call comes first because it runs the exchange that binds m_btnPick. Before that
        // the button object has no window whose text could be set.
        CDialog::OnInitDialog();
        events.push_back("init");
        m_btnPick.SetWindowText("Pick!");
        // Bound controls come back as their objects, others as wrappers.
        CWnd* pCount = GetDlgItem(kCountEdit);
        // Worked out here and kept in a flag, because the controls exist only while the dialog is
        // open and the test looks after DoModal. An id that no control has must give null.
        wrappersRight = GetDlgItem(kNameEdit) == &m_editName && pCount && pCount != &m_editName &&
                        pCount->m_hWnd == ::GetDlgItem(m_hWnd, kCountEdit) &&
                        GetDlgItem(9999) == nullptr;
        // TRUE leaves the choice of the first focus to the dialog manager.
        return TRUE;
    }
    void OnOK() override {
        // Logged before the base call, so the entry appears even when the exchange fails and the
        // dialog stays open.
        events.push_back("ok");
        CDialog::OnOK();
    }
    void OnKillFocusCount() {
        // Copies from the controls to the members as soon as the count box loses the focus. The
        // result is not looked at, so the event is logged with whatever m_nCount holds, be it the
        // new number or the old one.
        UpdateData(TRUE);
        events.push_back("killfocus " + std::to_string(m_nCount));
    }
    void OnPick() {
        events.push_back("pick");
        // Changes only the text in the window; m_strName follows at the next exchange.
        m_editName.SetWindowText("picked");
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_EN_KILLFOCUS(kCountEdit, &CTestDlg::OnKillFocusCount)
ON_BN_CLICKED(kPickButton, &CTestDlg::OnPick)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClasslibTestResources();
        m_desktop.Install();
        // The application object is shared by all tests of the program, so a main window set by
        // another test must not become the owner of boxes opened here.
        TestApp().m_pMainWnd = nullptr;
    }
    KHeadlessDesktop m_desktop;
};

} // namespace

// Typing in the count box gives it the focus and pressing OK takes it away, so the kill-focus
// handler runs before OnOK. The text " 12 " is read as 12, so blanks around the number are
// allowed.
TEST_F(DialogTest, OkExchangesTheDataBothWays) {
    CTestDlg dlg;
    dlg.m_strName = "start";
    dlg.m_nCount = 5;
    m_desktop.ScriptDialog({KDialogStep::Replace(kNameEdit, "typed"),
                            KDialogStep::Replace(kCountEdit, " 12 "), KDialogStep::Press(IDOK)});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strName, "typed");
    EXPECT_EQ(dlg.m_nCount, 12);
    // Pressing OK took the focus from the count box first.
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "killfocus 12", "ok"}));
    // One dialog was shown, and the object and its bound control let go of
    // their windows when it closed.
    ASSERT_EQ(m_desktop.Dialogs().size(), 1u);
    EXPECT_FALSE(dlg.m_hWnd);
    EXPECT_FALSE(dlg.m_editName.m_hWnd);
}

TEST_F(DialogTest, InitDialogFillsTheControlsFromTheMembers) {
    CTestDlg dlg;
    dlg.m_strName = "start";
    dlg.m_nCount = 7;
    // The record keeps the controls' texts as they stood when Escape closed it.
    m_desktop.ScriptDialog({KDialogStep::Escape()});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(m_desktop.Dialogs().size(), 1u);
    const KShownDialog& shown = m_desktop.Dialogs()[0];
    ASSERT_NE(Control(shown, kNameEdit), nullptr);
    EXPECT_EQ(Control(shown, kNameEdit)->text, "start");
    EXPECT_EQ(Control(shown, kCountEdit)->text, "7");
    EXPECT_EQ(Control(shown, kPickButton)->text, "Pick!");
    // No "killfocus" entry, as the count box never had the focus.
    EXPECT_EQ(dlg.events, std::vector<std::string>{"init"});
    EXPECT_TRUE(dlg.wrappersRight);
}

TEST_F(DialogTest, EnterIsOkAndEscapeIsCancel) {
    struct Case {
        KDialogStep key;
        int result;
        const char* name; // what the member holds afterwards
    } cases[] = {
        {KDialogStep::Enter(), IDOK, "edited"},
        {KDialogStep::Escape(), IDCANCEL, "start"},
    };
    // Both cases type the same text. Enter carries "edited" into the member, while Escape drops it
    // with the window and the member keeps "start".
    for (const Case& c : cases) {
        CTestDlg dlg;
        dlg.m_strName = "start";
        m_desktop.ScriptDialog({KDialogStep::Replace(kNameEdit, "edited"), c.key});
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.m_strName, c.name);
    }
}

// Moving from the count box to the name box raises one kill-focus with 3 already typed, then the
// button press runs OnPick. Escape adds no event, since cancelling does not go through OnOK.
TEST_F(DialogTest, NotificationsReachTheirHandlers) {
    CTestDlg dlg;
    m_desktop.ScriptDialog({KDialogStep::Focus(kCountEdit), KDialogStep::Replace(kCountEdit, "3"),
                            KDialogStep::Focus(kNameEdit), KDialogStep::Press(kPickButton),
                            KDialogStep::Escape()});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "killfocus 3", "pick"}));
    // The handler's write through the bound control reached the window.
    const KShownDialog& shown = m_desktop.Dialogs().back();
    EXPECT_EQ(Control(shown, kNameEdit)->text, "picked");
}

// "12x" must not be taken as 12. OK fails and the dialog stays open, so the script needs the
// Escape, and the result IDCANCEL proves that OK did not close it.
TEST_F(DialogTest, ANonNumberFailsTheExchangeAndKeepsTheDialogOpen) {
    CTestDlg dlg;
    dlg.m_nCount = 4;
    m_desktop.ScriptDialog(
        {KDialogStep::Replace(kCountEdit, "12x"), KDialogStep::Press(IDOK), KDialogStep::Escape()});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_nCount, 4);
    // Each failed exchange says why (the focus handler exchanges too).
    ASSERT_FALSE(m_desktop.MessageBoxes().empty());
    // The number of boxes is left open because leaving the count box and pressing OK each start an
    // exchange.
    for (const KShownMessageBox& box : m_desktop.MessageBoxes()) {
        EXPECT_EQ(box.request.text, "Please enter an integer.");
    }
}

// With no template of that number DoModal gives -1, which differs from both IDOK and IDCANCEL.
TEST_F(DialogTest, MissingTemplateFailsWithoutShowingAnything) {
    CDialog dlg(4711);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(m_desktop.Dialogs().empty());
}

// The filter text alternates description and pattern between bars. "A|*.a|B|*.b;*.c|" gives two
// pairs: the semicolon stays inside the second pattern and the closing bar starts no third pair.
// The second case shows that the closing bar may be absent.
TEST_F(DialogTest, FileDialogTurnsBarsIntoSeparatorsAndGivesThePath) {
    struct Case {
        const char* filter;
        std::vector<std::pair<std::string, std::string>> filters;
    } cases[] = {
        {"Data files (*.dat)|*.dat|", {{"Data files (*.dat)", "*.dat"}}},
        {"All Files (*.*)|*.*", {{"All Files (*.*)", "*.*"}}},
        {"A|*.a|B|*.b;*.c|", {{"A", "*.a"}, {"B", "*.b;*.c"}}},
    };
    for (const Case& c : cases) {
        CFileDialog dlg(TRUE, "dat", "*.dat", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, c.filter);
        m_desktop.ChooseFile("/home/me/menu.dat");
        ASSERT_EQ(dlg.DoModal(), IDOK) << c.filter;
        EXPECT_STREQ(dlg.m_ofn.lpstrFile, "/home/me/menu.dat");
        EXPECT_EQ(dlg.GetPathName(), "/home/me/menu.dat");
        EXPECT_EQ(dlg.GetFileName(), "menu.dat");
        const KCommonDialogRequest& request = m_desktop.CommonDialogs().back().request;
        EXPECT_EQ(request.kind, KCommonDialogKind::kFileOpen);
        // The request carries the name given at construction, while the getters above already
        // return the chosen path.
        EXPECT_EQ(request.fileName, "*.dat");
        EXPECT_EQ(request.defaultExt, "dat");
        ASSERT_EQ(request.filters.size(), c.filters.size()) << c.filter;
        for (std::size_t i = 0; i < c.filters.size(); ++i) {
            EXPECT_EQ(request.filters[i].description, c.filters[i].first);
            EXPECT_EQ(request.filters[i].pattern, c.filters[i].second);
        }
    }
    CFileDialog cancelled(TRUE, NULL, "keep.dat");
    m_desktop.CancelCommonDialog();
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // After a cancel the path is still the name the dialog was built with.
    EXPECT_EQ(cancelled.GetPathName(), "keep.dat");
}

TEST_F(DialogTest, OtherCommonDialogsReturnTheirChoices) {
    CColorDialog color(0, 0);
    // The caller adds flags between construction and DoModal, and the request must hold these two
    // and nothing else.
    color.m_cc.Flags |= CC_RGBINIT | CC_FULLOPEN;
    m_desktop.ChooseColor(RGB(1, 2, 3));
    EXPECT_EQ(color.DoModal(), IDOK);
    EXPECT_EQ(color.GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(m_desktop.CommonDialogs().back().request.flags,
              static_cast<DWORD>(CC_RGBINIT | CC_FULLOPEN));

    LOGFONT lf{};
    // By the Windows convention a negative height means the height of the characters, not of the
    // line.
    lf.lfHeight = -16;
    std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", "Times New Roman");
    CFontDialog font(&lf);
    KFontChoice choice;
    choice.faceName = "Serif";
    choice.height = -20;
    m_desktop.ChooseFont(choice);
    EXPECT_EQ(font.DoModal(), IDOK);
    EXPECT_EQ(font.GetFaceName(), "Serif");
    // The old face goes out in the request and the new one comes back through the getter, so the
    // two must not be mixed up.
    EXPECT_EQ(m_desktop.CommonDialogs().back().request.font.faceName, "Times New Roman");

    CPrintDialog print(FALSE, PD_SELECTION | PD_USEDEVMODECOPIESANDCOLLATE);
    m_desktop.CancelCommonDialog();
    EXPECT_EQ(print.DoModal(), IDCANCEL);
    EXPECT_EQ(m_desktop.CommonDialogs().back().request.kind, KCommonDialogKind::kPrint);
}

TEST_F(DialogTest, ClientDcReportsTheDesktopResolution) {
    m_desktop.SetLogPixels(120);
    CClientDC dc(nullptr);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 120);
}

namespace {

// Its Pick button asks a question and opens a file dialog, as a handler of
// an options dialog does.
class COwnedBoxDlg : public CTestDlg {
public:
    // The derived map also names kPickButton and is searched first, so this handler runs in place
    // of OnPick.
    void OnPickAsk() {
        AfxMessageBox("Sure?", MB_OK);
        CFileDialog file(TRUE);
        file.DoModal();
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnedBoxDlg, CTestDlg)
ON_BN_CLICKED(kPickButton, &COwnedBoxDlg::OnPickAsk)
END_MESSAGE_MAP()

} // namespace

// A box owned by the hidden frame would leave the dialog open to input while the box is up. The
// frame is therefore made the main window first, so that a wrong owner could be told from the
// right one.
TEST_F(DialogTest, BoxesOpenedFromADialogAreOwnedByItNotByTheHiddenMainWindow) {
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(kTestMenuId));
    TestApp().m_pMainWnd = frame;

    COwnedBoxDlg dlg;
    m_desktop.ScriptDialog({KDialogStep::Press(kPickButton), KDialogStep::Escape()});
    m_desktop.CancelCommonDialog();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(m_desktop.Dialogs().size(), 1u);
    // Taken from the record, since dlg.m_hWnd is empty once the dialog has closed.
    const HWND hDlg = m_desktop.Dialogs()[0].view.hwnd;
    // The dialog takes no input while they are open.
    ASSERT_EQ(m_desktop.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_desktop.MessageBoxes()[0].request.owner, hDlg);
    ASSERT_EQ(m_desktop.CommonDialogs().size(), 1u);
    EXPECT_EQ(m_desktop.CommonDialogs()[0].request.owner, hDlg);

    // With no dialog open the main window owns them.
    AfxMessageBox("Alone");
    EXPECT_EQ(m_desktop.MessageBoxes().back().request.owner, frame->m_hWnd);
    TestApp().m_pMainWnd = nullptr;
    frame->DestroyWindow();
}

namespace {

// Answers a private message with a value, as a window's handler may.
class CAnsweringDlg : public CTestDlg {
public:
    LRESULT answer = 0;
    LRESULT OnQuestion(WPARAM, LPARAM lParam) { return lParam + 1; }
    // SendMessage waits for the handler, so the answer is complete on return: 41 goes in and 42
    // comes back.
    void OnPickAsk() { answer = SendMessage(WM_APP + 1, 0, 41); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAnsweringDlg, CTestDlg)
ON_MESSAGE(WM_APP + 1, &CAnsweringDlg::OnQuestion)
ON_BN_CLICKED(kPickButton, &CAnsweringDlg::OnPickAsk)
END_MESSAGE_MAP()

} // namespace

// A Windows dialog procedure returns only whether it handled a message, and the real result
// travels separately. Had the sender been given that flag, the answer would be 1 and not 42.
TEST_F(DialogTest, AHandlersResultReachesTheSenderThroughTheDialogManager) {
    CAnsweringDlg dlg;
    m_desktop.ScriptDialog({KDialogStep::Press(kPickButton), KDialogStep::Escape()});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.answer, 42);
}
