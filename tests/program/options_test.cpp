// The Options dialog as a person fills it in: what it shows, what OK writes
// and reloads, what Cancel throws away, and the check of the period.
#include "app/options_dlg.h"
#include "tests/program/program_fixture.h"
#include "tests/support/shown_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

constexpr KTime kMinute = 60000;

std::string Dword(DWORD value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

class OptionsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_pathA = WriteMenu("a.dat", "ITEM A\r\n\r\n");
        m_pathB = WriteMenu("b.dat", "ITEM B\r\n\r\n");
        StoreSettings(5, m_pathA);
    }

    // Opens Options from the popup and runs the steps in it; then, once it
    // is closed, a minute passes before Exit. The reads of both files are
    // counted just before the dialog opens and just after it closed.
    void RunOptions(std::vector<KDialogStep> steps) {
        m_desktop.WhenIdle([this] {
            m_readsBefore = {Reloads("a.dat"), Reloads("b.dat")};
            m_stampBefore = StoreStamp();
            RightClick();
        });
        m_desktop.ChoosePopupEntry("Options...");
        m_desktop.ScriptDialog(std::move(steps));
        m_desktop.WhenIdle([this] {
            m_readsAfter = {Reloads("a.dat"), Reloads("b.dat")};
            m_desktop.AdvanceClock(kMinute);
        });
        m_desktop.WhenIdle([this] { m_readsMinuteLater = {Reloads("a.dat"), Reloads("b.dat")}; });
        ExitWhenIdle();
        EXPECT_EQ(Run(), 0);
    }

    bool StoreWritten() const { return StoreStamp() != m_stampBefore; }
    // Reads during the dialog's life, and in the minute after it.
    std::pair<int, int> ReadsByDialog() const {
        return {m_readsAfter.first - m_readsBefore.first,
                m_readsAfter.second - m_readsBefore.second};
    }
    std::pair<int, int> ReadsMinuteLater() const {
        return {m_readsMinuteLater.first - m_readsAfter.first,
                m_readsMinuteLater.second - m_readsAfter.second};
    }
    const KShownDialog& Options() const { return m_desktop.Dialogs().at(0); }
    const KControlView* ControlOf(int id) const { return Control(Options(), id); }

    std::string m_pathA;
    std::string m_pathB;
    std::pair<int, int> m_readsBefore;
    std::pair<int, int> m_readsAfter;
    std::pair<int, int> m_readsMinuteLater;
    std::string m_stampBefore;
};

TEST_F(OptionsTest, ShowsTheLabelsAndTheCurrentSettings) {
    RunOptions({KDialogStep::Pause(1), KDialogStep::Escape()});
    ASSERT_EQ(m_desktop.Dialogs().size(), 1u);
    EXPECT_EQ(Options().view.caption, "Options");
    const struct {
        int id;
        const char* text;
    } expected[] = {
        {IDC_NOTIFICATION_GROUP, "Notification"},
        {IDC_CHECK_EVERY_LABEL, "Check for modifications every"},
        {IDC_MINUTES_LABEL, "minutes"},
        {IDC_FILE_LABEL, "File to check"},
        {IDC_SELECT_FILE, "Select File"},
        {IDC_MINUTES, "5"},
    };
    for (const auto& e : expected) {
        ASSERT_NE(ControlOf(e.id), nullptr) << e.id;
        EXPECT_EQ(ControlOf(e.id)->text, e.text) << e.id;
    }
    EXPECT_EQ(ControlOf(IDC_FILE_PATH)->text, m_pathA);
    EXPECT_FALSE(StoreWritten());
}

// A caller that gives no period: the dialog shows the program's default and
// OK without an edit writes nothing. The dialog is built over bytes that are
// not zero, as a reused stack or heap holds them, so that a period left
// unset would show.
TEST_F(OptionsTest, WithoutAPeriodGivenItShowsTheDefaultAndOkWritesNothing) {
    CKestroApp app;
    alignas(COptionsDlg) unsigned char storage[sizeof(COptionsDlg)];
    std::memset(storage, 0xA5, sizeof storage);
    auto* pDlg = new (storage) COptionsDlg;
    pDlg->SetPath(m_pathA.c_str());
    const std::string stamp = StoreStamp();
    m_desktop.ScriptDialog({KDialogStep::Pause(1), KDialogStep::Enter()});
    EXPECT_EQ(pDlg->DoModal(), IDOK);
    ASSERT_EQ(m_desktop.Dialogs().size(), 1u);
    ASSERT_NE(ControlOf(IDC_MINUTES), nullptr);
    EXPECT_EQ(ControlOf(IDC_MINUTES)->text, "5");
    EXPECT_FALSE(pDlg->m_bMinutesChanged);
    EXPECT_FALSE(pDlg->m_bPathChanged);
    EXPECT_EQ(StoreStamp(), stamp);
    pDlg->~COptionsDlg();
}

// One row per way of filling the dialog in and leaving it.
struct EditCase {
    const char* name;
    std::vector<KDialogStep> (*steps)(const std::string& pathB);
    DWORD minutes;             // ChkTime afterwards
    bool pathB;                // ChkPath afterwards is b.dat (else a.dat)
    std::pair<int, int> reads; // of a.dat and b.dat while the dialog ran
    std::pair<int, int> readsMinuteLater;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionsEditTest : public OptionsTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(OptionsEditTest, WritesWhatChangedAndReloads) {
    const EditCase& row = GetParam();
    RunOptions(row.steps(m_pathB));
    EXPECT_EQ(Query("ChkTime").bytes, Dword(row.minutes));
    EXPECT_EQ(Query("ChkPath").bytes, row.pathB ? m_pathB : m_pathA);
    EXPECT_EQ(StoreWritten(), row.minutes != 5 || row.pathB);
    EXPECT_EQ(ReadsByDialog(), row.reads);
    EXPECT_EQ(ReadsMinuteLater(), row.readsMinuteLater);
    EXPECT_TRUE(m_desktop.MessageBoxes().empty());
}

using Steps = std::vector<KDialogStep>;

INSTANTIATE_TEST_SUITE_P(
    Edits, OptionsEditTest,
    ::testing::Values(
        // Nothing changed: nothing written, no reload, the timer runs on.
        EditCase{"OkWithoutEdits",
                 [](const std::string&) { return Steps{KDialogStep::Enter()}; },
                 5,
                 false,
                 {0, 0},
                 {0, 0}},
        // Only the path: one read of the new file, the timer unchanged.
        EditCase{"OnlyThePath",
                 [](const std::string& b) {
                     return Steps{KDialogStep::Replace(IDC_FILE_PATH, b), KDialogStep::Enter()};
                 },
                 5,
                 true,
                 {0, 1},
                 {0, 0}},
        // Only the period: the timer restarts from now and reads once.
        EditCase{"OnlyThePeriod",
                 [](const std::string&) {
                     return Steps{KDialogStep::Replace(IDC_MINUTES, "1"), KDialogStep::Enter()};
                 },
                 1,
                 false,
                 {1, 0},
                 {1, 0}},
        // Both: the path first, so the new file is read twice.
        EditCase{"Both",
                 [](const std::string& b) {
                     return Steps{KDialogStep::Replace(IDC_MINUTES, "1"),
                                  KDialogStep::Replace(IDC_FILE_PATH, b), KDialogStep::Enter()};
                 },
                 1,
                 true,
                 {0, 2},
                 {0, 1}},
        EditCase{"LeadingZeros",
                 [](const std::string&) {
                     return Steps{KDialogStep::Replace(IDC_MINUTES, "007"), KDialogStep::Enter()};
                 },
                 7,
                 false,
                 {1, 0},
                 {0, 0}},
        // The same number in another form is no change.
        EditCase{"SameNumberOtherDigits",
                 [](const std::string&) {
                     return Steps{KDialogStep::Replace(IDC_MINUTES, "05"), KDialogStep::Enter()};
                 },
                 5,
                 false,
                 {0, 0},
                 {0, 0}},
        // A number too long for an int stops at the limit.
        EditCase{"HugeNumber",
                 [](const std::string&) {
                     return Steps{KDialogStep::Replace(IDC_MINUTES, "99999999999999999999"),
                                  KDialogStep::Enter()};
                 },
                 0x7FFFFFFF,
                 false,
                 {1, 0},
                 {0, 0}},
        // An empty box accepted with Enter is 0; the timer still waits a minute.
        EditCase{"EmptyPeriodWithEnter",
                 [](const std::string&) {
                     return Steps{KDialogStep::Replace(IDC_MINUTES, ""), KDialogStep::Enter()};
                 },
                 0,
                 false,
                 {1, 0},
                 {1, 0}},
        EditCase{"CancelAfterEdits",
                 [](const std::string& b) {
                     return Steps{KDialogStep::Replace(IDC_MINUTES, "9"),
                                  KDialogStep::Replace(IDC_FILE_PATH, b),
                                  KDialogStep::Press(IDCANCEL)};
                 },
                 5,
                 false,
                 {0, 0},
                 {0, 0}},
        EditCase{"EscapeAfterEdits",
                 [](const std::string& b) {
                     return Steps{KDialogStep::Replace(IDC_FILE_PATH, b), KDialogStep::Escape()};
                 },
                 5,
                 false,
                 {0, 0},
                 {0, 0}}),
    [](const ::testing::TestParamInfo<EditCase>& row) { return row.param.name; });

TEST_F(OptionsTest, APathThatDiffersOnlyInCaseIsWritten) {
    std::string upper = m_pathA;
    upper.replace(upper.size() - 5, 5, "A.DAT");
    RunOptions({KDialogStep::Replace(IDC_FILE_PATH, upper), KDialogStep::Enter()});
    EXPECT_EQ(Query("ChkPath").bytes, upper);
}

TEST_F(OptionsTest, SelectFileFillsThePathBoxAndOkWritesIt) {
    m_desktop.ChooseFile(m_pathB);
    RunOptions(
        {KDialogStep::Press(IDC_SELECT_FILE), KDialogStep::Pause(1), KDialogStep::Press(IDOK)});
    ASSERT_EQ(m_desktop.CommonDialogs().size(), 1u);
    const KCommonDialogRequest& file = m_desktop.CommonDialogs()[0].request;
    EXPECT_EQ(file.kind, KCommonDialogKind::kFileOpen);
    EXPECT_EQ(file.fileName, "*.dat");
    EXPECT_EQ(file.defaultExt, "dat");
    EXPECT_EQ(file.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
    ASSERT_EQ(file.filters.size(), 1u);
    EXPECT_EQ(file.filters[0].description, "Data files (*.dat)");
    EXPECT_EQ(file.filters[0].pattern, "*.dat");
    EXPECT_EQ(file.owner, Options().view.hwnd);
    EXPECT_EQ(ControlOf(IDC_FILE_PATH)->text, m_pathB);
    EXPECT_EQ(Query("ChkPath").bytes, m_pathB);
    EXPECT_EQ(ReadsByDialog(), (std::pair<int, int>{0, 1}));
}

TEST_F(OptionsTest, ACancelledSelectFileOrACancelAfterItWritesNothing) {
    m_desktop.CancelCommonDialog();
    m_desktop.ChooseFile(m_pathB);
    RunOptions({KDialogStep::Press(IDC_SELECT_FILE), KDialogStep::Pause(1),
                KDialogStep::Press(IDC_SELECT_FILE), KDialogStep::Pause(1),
                KDialogStep::Press(IDCANCEL)});
    EXPECT_EQ(m_desktop.CommonDialogs().size(), 2u);
    EXPECT_FALSE(StoreWritten());
    EXPECT_EQ(ReadsByDialog(), (std::pair<int, int>{0, 0}));
}

TEST_F(OptionsTest, APeriodOfZeroIsRefusedEachTimeTheFocusLeavesTheBox) {
    RunOptions({
        KDialogStep::Replace(IDC_MINUTES, ""),
        KDialogStep::Focus(IDC_FILE_PATH), // refused: the box is emptied and takes the focus
        KDialogStep::Tab(),                // so Tab leaves it again, and it is refused again
        KDialogStep::Replace(IDC_MINUTES, "00"),
        KDialogStep::Focus(IDC_FILE_PATH),
        KDialogStep::Replace(IDC_MINUTES, "3"),
        KDialogStep::Focus(IDC_FILE_PATH), // accepted
        KDialogStep::Enter(),
    });
    ASSERT_EQ(m_desktop.MessageBoxes().size(), 3u);
    for (const KShownMessageBox& shown : m_desktop.MessageBoxes()) {
        EXPECT_EQ(shown.request.text, "Error ! Invalid duration.\nPlease type a correct "
                                      "duration.\n (minimum duration: 1 minute)");
        EXPECT_EQ(shown.request.caption, "Kestro");
        EXPECT_EQ(shown.request.style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(shown.request.owner, Options().view.hwnd);
    }
    EXPECT_EQ(Query("ChkTime").bytes, Dword(3));

    // What a real desktop mirrors: the dialog takes no input while each box
    // is open, and after each one the focus is back in the emptied box.
    const HWND hDialog = Options().view.hwnd;
    const HWND hMinutes = ControlOf(IDC_MINUTES)->hwnd;
    std::vector<std::string> seen;
    for (const KWindowEvent& e : m_desktop.WindowEvents()) {
        if (e.kind == KWindowEvent::Kind::kEnabled && e.hwnd == hDialog) {
            seen.push_back(e.on ? "enabled" : "disabled");
        } else if (e.kind == KWindowEvent::Kind::kFocus && e.hwnd == hMinutes && !seen.empty() &&
                   seen.back() == "enabled") {
            seen.push_back("focus in minutes");
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"disabled", "enabled", "focus in minutes", "disabled",
                                              "enabled", "focus in minutes", "disabled", "enabled",
                                              "focus in minutes"}));
}

// Throwing the value away draws no complaint about it: Escape, the Cancel
// button and the close box, each with an empty minutes box.
struct CancelCase {
    const char* name;
    bool closeBox;
    std::vector<KDialogStep> steps;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionsCancelTest : public OptionsTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(OptionsCancelTest, AnEmptyPeriodThrownAwayIsNotChecked) {
    if (GetParam().closeBox) {
        m_desktop.WhileModal(
            [this] { ::PostMessageA(m_desktop.Dialogs().back().view.hwnd, WM_CLOSE, 0, 0); });
    }
    RunOptions(GetParam().steps);
    EXPECT_TRUE(m_desktop.MessageBoxes().empty());
    EXPECT_FALSE(Options().open);
    EXPECT_FALSE(StoreWritten());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OptionsCancelTest,
    ::testing::Values(
        CancelCase{"Escape", false, {KDialogStep::Replace(IDC_MINUTES, ""), KDialogStep::Escape()}},
        CancelCase{"CancelButton",
                   false,
                   {KDialogStep::Replace(IDC_MINUTES, "0"), KDialogStep::Press(IDCANCEL)}},
        CancelCase{"CloseBox", true, {KDialogStep::Replace(IDC_MINUTES, "")}}),
    [](const ::testing::TestParamInfo<CancelCase>& row) { return row.param.name; });

} // namespace
