// The tray stays within reach while a dialog or box is open: a person can
// choose Exit from its popup, or double-click it again. Exit then ends what
// is open as cancelled, writes nothing that was not confirmed, and ends the
// program as an ordinary Exit does.
#include "tests/program/program_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class ExitWhileModalTest;

struct OpenCase {
    const char* name;
    const char* menu; // the definition file's one item
    // Scripts the session up to the moment the modal thing is open and the
    // person turns to the tray; a right click (or a double click) began it.
    std::function<void(ExitWhileModalTest&)> open;
    bool doubleClick = false;
};

class ExitWhileModalTest : public ProgramTest, public ::testing::WithParamInterface<OpenCase> {
public:
    using ProgramTest::DoubleClick;
    using ProgramTest::m_desktop;
    using ProgramTest::RightClick;
};

// The person waits a moment before answering: long enough to reach the tray.
constexpr KTime kMoment = 1000;

TEST_P(ExitWhileModalTest, EndsWhatIsOpenAsCancelledAndThenTheProgram) {
    StoreSettings(5, WriteMenu("menu.dat", GetParam().menu));
    const std::string stampBefore = StoreStamp();
    HWND hFrame;
    m_desktop.WhenIdle([&] {
        hFrame = Frame()->m_hWnd;
        if (GetParam().doubleClick) {
            DoubleClick();
        } else {
            RightClick();
        }
    });
    GetParam().open(*this);
    m_desktop.WhileModal([this] { RightClick(); });
    m_desktop.ChoosePopupEntry("Exit");
    // Never reached: the program has ended.
    m_desktop.WhenIdle([this] { RightClick(); });

    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(StoreStamp(), stampBefore);
    for (const KShownDialog& dialog : m_desktop.Dialogs()) {
        EXPECT_FALSE(dialog.open) << dialog.view.caption;
    }
    EXPECT_EQ(m_desktop.Popups().size(), GetParam().doubleClick ? 1u : 2u);
    EXPECT_EQ(m_desktop.Popups().back().chosen, static_cast<UINT>(ID_EXIT));
    EXPECT_TRUE(m_desktop.Icons().empty());
    EXPECT_FALSE(::IsWindow(hFrame));
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(m_desktop.LiveMenuCount(), 0u);
}

KModalAnswer Cancelled() {
    KModalAnswer answer;
    answer.code = IDCANCEL;
    return answer;
}

INSTANTIATE_TEST_SUITE_P(
    Open, ExitWhileModalTest,
    ::testing::Values(
        OpenCase{"Options", "ITEM A\r\n\r\n",
                 [](ExitWhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Options...");
                     // Typed but never confirmed.
                     test.m_desktop.ScriptDialog(
                         {KDialogStep::Replace(IDC_MINUTES, "9"), KDialogStep::Pause(kMoment)});
                 }},
        OpenCase{"InvalidPeriodBox", "ITEM A\r\n\r\n",
                 [](ExitWhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Options...");
                     test.m_desktop.ScriptDialog({KDialogStep::Replace(IDC_MINUTES, ""),
                                                  KDialogStep::Focus(IDC_FILE_PATH)});
                     test.m_desktop.AnswerMessageBox(IDOK, kMoment);
                 }},
        OpenCase{"SelectFileDialog", "ITEM A\r\n\r\n",
                 [](ExitWhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Options...");
                     test.m_desktop.ScriptDialog({KDialogStep::Press(IDC_SELECT_FILE)});
                     KModalAnswer chosen;
                     chosen.code = IDOK;
                     chosen.path = "/elsewhere/b.dat";
                     test.m_desktop.AnswerCommonDialog(chosen, kMoment);
                 }},
        OpenCase{"AboutBox", "ITEM A\r\n\r\n",
                 [](ExitWhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("About...");
                     test.m_desktop.ScriptDialog({KDialogStep::Pause(kMoment)});
                 }},
        // The tray's own handler is on the stack under the About box.
        OpenCase{"AboutBoxByDoubleClick", "ITEM A\r\n\r\n",
                 [](ExitWhileModalTest& test) {
                     test.m_desktop.ScriptDialog({KDialogStep::Pause(kMoment)});
                 },
                 true},
        OpenCase{"ItemBox", "ITEM Hello\r\nFUNCTION MESSAGE_BOX\r\n",
                 [](ExitWhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Hello");
                     test.m_desktop.AnswerMessageBox(IDOK, kMoment);
                 }},
        OpenCase{"FontDialog", "ITEM Fonts\r\nFUNCTION SHOW_FONT\r\n",
                 [](ExitWhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Fonts");
                     test.m_desktop.AnswerCommonDialog(Cancelled(), kMoment);
                 }},
        OpenCase{"FileOpenDialog", "ITEM Open\r\nFUNCTION FILE_OPEN\r\n",
                 [](ExitWhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Open");
                     test.m_desktop.AnswerCommonDialog(Cancelled(), kMoment);
                 }}),
    [](const ::testing::TestParamInfo<OpenCase>& row) { return row.param.name; });

// The timer's failure box has no owner, so the frame takes commands meanwhile.
TEST_F(ProgramTest, ExitOverTheTimerFailureBoxKeepsTheConfirmedPeriod) {
    StoreSettings(5, WriteMenu("menu.dat", "ITEM A\r\n\r\n"));
    m_desktop.WhenIdle([this] {
        m_desktop.SetTimersAvailable(false);
        RightClick();
    });
    m_desktop.ChoosePopupEntry("Options...");
    m_desktop.ScriptDialog({KDialogStep::Replace(IDC_MINUTES, "2"), KDialogStep::Enter()});
    m_desktop.AnswerMessageBox(IDOK, kMoment);
    m_desktop.WhileModal([this] { RightClick(); });
    m_desktop.ChoosePopupEntry("Exit");
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(m_desktop.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_desktop.MessageBoxes()[0].request.caption, "Error");
    EXPECT_EQ(Query("ChkTime").bytes, std::string("\x02\0\0\0", 4));
    EXPECT_TRUE(m_desktop.Icons().empty());
    EXPECT_EQ(WindowCount(), 0);
}

TEST_F(ProgramTest, ADoubleClickOverTheAboutBoxOpensItOnceMore) {
    m_desktop.WhenIdle([this] { DoubleClick(); });
    m_desktop.ScriptDialog({KDialogStep::Pause(kMoment), KDialogStep::Press(IDOK)});
    m_desktop.WhileModal([this] { DoubleClick(); });
    m_desktop.ScriptDialog({KDialogStep::Press(IDOK)});
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(m_desktop.Dialogs().size(), 2u);
    for (const KShownDialog& about : m_desktop.Dialogs()) {
        EXPECT_EQ(about.view.caption, "About Kestro - Quorvane");
        EXPECT_FALSE(about.open);
        EXPECT_FALSE(about.byDefault);
    }
    EXPECT_EQ(m_desktop.Popups().size(), 1u); // Exit's
}

} // namespace
