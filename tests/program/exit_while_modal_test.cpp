// The tray stays within reach while a dialog or box is open: a person can
// choose Exit from its popup, or double-click it again. Exit then ends what
// is open as cancelled, writes nothing that was not confirmed, and ends the
// program as an ordinary Exit does. The end of the session (SIGTERM at
// logout, Ctrl-C, a hang-up) ends it the same way, from anywhere.
#include "tests/program/program_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <tuple>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class WhileModalTest;

struct OpenCase {
    const char* name;
    const char* menu; // the definition file's one item
    // Scripts the session up to the moment the modal thing is open and the
    // person turns to the tray; a right click (or a double click) began it.
    std::function<void(WhileModalTest&)> open;
    bool doubleClick = false;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class WhileModalTest : public ProgramTest {
public:
    using ProgramTest::DoubleClick;
    using ProgramTest::m_desktop;
    using ProgramTest::RightClick;

protected:
    // Right-clicks (or double-clicks) the icon and opens the case's thing.
    void Open(const OpenCase& row) {
        StoreSettings(5, WriteMenu("menu.dat", row.menu));
        m_stampBefore = StoreStamp();
        m_desktop.WhenIdle([this, doubleClick = row.doubleClick] {
            m_hFrame = Frame()->m_hWnd;
            if (doubleClick) {
                DoubleClick();
            } else {
                RightClick();
            }
        });
        row.open(*this);
    }

    // Nothing unconfirmed written, nothing left open, the icon gone.
    void ExpectEndedClean() {
        EXPECT_EQ(StoreStamp(), m_stampBefore);
        for (const KShownDialog& dialog : m_desktop.Dialogs()) {
            EXPECT_FALSE(dialog.open) << dialog.view.caption;
        }
        EXPECT_TRUE(m_desktop.Icons().empty());
        EXPECT_FALSE(::IsWindow(m_hFrame));
        EXPECT_EQ(Frame(), nullptr);
        EXPECT_EQ(WindowCount(), 0);
        EXPECT_EQ(m_desktop.LiveMenuCount(), 0u);
    }

    std::string m_stampBefore;
    HWND m_hFrame;
};

class ExitWhileModalTest : public WhileModalTest, public ::testing::WithParamInterface<OpenCase> {};

// The person waits a moment before answering: long enough to reach the tray.
constexpr KTime kMoment = 1000;

TEST_P(ExitWhileModalTest, EndsWhatIsOpenAsCancelledAndThenTheProgram) {
    Open(GetParam());
    m_desktop.WhileModal([this] { RightClick(); });
    m_desktop.ChoosePopupEntry("Exit");
    // Never reached: the program has ended.
    m_desktop.WhenIdle([this] { RightClick(); });

    EXPECT_EQ(Run(), 0);

    ExpectEndedClean();
    EXPECT_EQ(m_desktop.Popups().size(), GetParam().doubleClick ? 1u : 2u);
    EXPECT_EQ(m_desktop.Popups().back().chosen, static_cast<UINT>(ID_EXIT));
}

KModalAnswer Cancelled() {
    KModalAnswer answer;
    answer.code = IDCANCEL;
    return answer;
}

const std::vector<OpenCase>& OpenCases() {
    static const std::vector<OpenCase> cases{
        OpenCase{"Options", "ITEM A\r\n\r\n",
                 [](WhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Options...");
                     // Typed but never confirmed.
                     test.m_desktop.ScriptDialog(
                         {KDialogStep::Replace(IDC_MINUTES, "9"), KDialogStep::Pause(kMoment)});
                 }},
        OpenCase{"InvalidPeriodBox", "ITEM A\r\n\r\n",
                 [](WhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Options...");
                     test.m_desktop.ScriptDialog({KDialogStep::Replace(IDC_MINUTES, ""),
                                                  KDialogStep::Focus(IDC_FILE_PATH)});
                     test.m_desktop.AnswerMessageBox(IDOK, kMoment);
                 }},
        OpenCase{"SelectFileDialog", "ITEM A\r\n\r\n",
                 [](WhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Options...");
                     test.m_desktop.ScriptDialog({KDialogStep::Press(IDC_SELECT_FILE)});
                     KModalAnswer chosen;
                     chosen.code = IDOK;
                     chosen.path = "/elsewhere/b.dat";
                     test.m_desktop.AnswerCommonDialog(chosen, kMoment);
                 }},
        OpenCase{"AboutBox", "ITEM A\r\n\r\n",
                 [](WhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("About...");
                     test.m_desktop.ScriptDialog({KDialogStep::Pause(kMoment)});
                 }},
        // The tray's own handler is on the stack under the About box.
        OpenCase{"AboutBoxByDoubleClick", "ITEM A\r\n\r\n",
                 [](WhileModalTest& test) {
                     test.m_desktop.ScriptDialog({KDialogStep::Pause(kMoment)});
                 },
                 true},
        OpenCase{"ItemBox", "ITEM Hello\r\nFUNCTION MESSAGE_BOX\r\n",
                 [](WhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Hello");
                     test.m_desktop.AnswerMessageBox(IDOK, kMoment);
                 }},
        OpenCase{"FontDialog", "ITEM Fonts\r\nFUNCTION SHOW_FONT\r\n",
                 [](WhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Fonts");
                     test.m_desktop.AnswerCommonDialog(Cancelled(), kMoment);
                 }},
        OpenCase{"FileOpenDialog", "ITEM Open\r\nFUNCTION FILE_OPEN\r\n",
                 [](WhileModalTest& test) {
                     test.m_desktop.ChoosePopupEntry("Open");
                     test.m_desktop.AnswerCommonDialog(Cancelled(), kMoment);
                 }},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Open, ExitWhileModalTest, ::testing::ValuesIn(OpenCases()),
                         [](const ::testing::TestParamInfo<OpenCase>& row) {
                             return row.param.name;
                         });

// The signals that end a session, each under each open thing.
class EndSignalWhileModalTest : public WhileModalTest,
                                public ::testing::WithParamInterface<std::tuple<OpenCase, int>> {};

TEST_P(EndSignalWhileModalTest, EndsWhatIsOpenAsCancelledAndThenTheProgram) {
    const auto& [row, signo] = GetParam();
    Open(row);
    m_desktop.WhileModal([signo] { std::raise(signo); });
    // Never reached: the program has ended.
    m_desktop.WhenIdle([this] { RightClick(); });

    EXPECT_EQ(Run(), 0);

    ExpectEndedClean();
    EXPECT_EQ(m_desktop.Popups().size(), row.doubleClick ? 0u : 1u);
    EXPECT_EQ(m_desktop.TimesRanOutOfInput(), 0);
}

INSTANTIATE_TEST_SUITE_P(Open, EndSignalWhileModalTest,
                         ::testing::Combine(::testing::ValuesIn(OpenCases()),
                                            ::testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         [](const auto& row) {
                             const int signo = std::get<1>(row.param);
                             return std::string(std::get<0>(row.param).name) +
                                    (signo == SIGTERM  ? "_SIGTERM"
                                     : signo == SIGINT ? "_SIGINT"
                                                       : "_SIGHUP");
                         });

TEST_F(WhileModalTest, AnEndSignalWithNothingOpenEndsTheProgramAsExitDoes) {
    StoreSettings(5, WriteMenu("menu.dat", "ITEM A\r\n\r\n"));
    const std::string stampBefore = StoreStamp();
    m_desktop.WhenIdle([] { std::raise(SIGTERM); });
    m_desktop.WhenIdle([this] { RightClick(); }); // never reached
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(StoreStamp(), stampBefore);
    EXPECT_TRUE(m_desktop.Popups().empty());
    ASSERT_FALSE(m_desktop.IconEvents().empty());
    EXPECT_EQ(m_desktop.IconEvents().back().kind, KIconEvent::Kind::kRemoved);
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(m_desktop.TimesRanOutOfInput(), 0);
}

// A program that does not end when asked is not waited for twice: the second
// signal ends the process by its own default action. Run in a child, which
// dies of it.
TEST_F(WhileModalTest, ASecondSignalWhileItEndsEndsTheProcessAtOnce) {
    StoreSettings(5, WriteMenu("menu.dat", "ITEM A\r\n\r\n"));
    for (const int second : {SIGTERM, SIGINT, SIGHUP}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A signal pipe of its own: the one made before the fork is the
            // parent's, shared with every child, and a byte an earlier child
            // left in it would end this one at its first wait.
            m_desktop.Install();
            m_desktop.WhenIdle([second] {
                std::raise(SIGTERM);
                std::raise(second);
            });
            ::_exit(Run() == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == second)
            << "signal " << second << ", status " << status;
    }
}

// Started under nohup, the program keeps SIGHUP ignored: the terminal going
// away must not end it. Run in a child, whose dispositions are its own.
TEST_F(WhileModalTest, ASignalIgnoredAtTheStartStaysIgnored) {
    StoreSettings(5, WriteMenu("menu.dat", "ITEM A\r\n\r\n"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        m_desktop.Install();
        m_desktop.WhenIdle([] { std::raise(SIGHUP); });
        ExitWhenIdle();
        const bool endedByExit =
            Run() == 0 && m_desktop.Popups().size() == 1 && m_desktop.Popups()[0].chosen == ID_EXIT;
        ::_exit(endedByExit ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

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
