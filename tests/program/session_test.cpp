// One whole session of the program, read as a person's: the About box while
// the reload timer runs, Options with a refused period, a chosen file and
// OK, then Exit.
#include "tests/program/program_fixture.h"
#include "tests/support/shown_control.h"

#include <gtest/gtest.h>

namespace {

constexpr KTime kMinute = 60000;

TEST_F(ProgramTest, AboutOptionsAndExitFromTheTrayPopup) {
    StoreSettings(1, WriteMenu("menu.dat", "ITEM Hello\r\nFUNCTION MESSAGE_BOX\r\n"));
    const std::string chosen = WriteMenu("today.dat", "ITEM Today\r\n\r\n");
    int nReadsBeforeAbout = 0;
    int nReadsAfterAbout = 0;

    m_desktop.WhenIdle([&] { m_desktop.AdvanceClock(kMinute); });
    m_desktop.WhenIdle([&] {
        nReadsBeforeAbout = Reloads("menu.dat");
        RightClick();
    });
    m_desktop.ChoosePopupEntry("About...");
    // The person reads the About box long enough for the timer to come due twice.
    m_desktop.ScriptDialog({KDialogStep::Pause(2 * kMinute), KDialogStep::Enter()});
    m_desktop.WhenIdle([&] {
        nReadsAfterAbout = Reloads("menu.dat");
        RightClick();
    });
    m_desktop.ChoosePopupEntry("Options...");
    m_desktop.ScriptDialog({
        KDialogStep::Replace(IDC_MINUTES, "0"),
        KDialogStep::Focus(IDC_FILE_PATH), // refused: the box is emptied and keeps the focus
        KDialogStep::Replace(IDC_MINUTES, "7"),
        KDialogStep::Focus(IDC_FILE_PATH),
        KDialogStep::Press(IDC_SELECT_FILE),
        KDialogStep::Focus(IDC_FILE_PATH),
        KDialogStep::Enter(),
    });
    m_desktop.AnswerMessageBox(IDOK);
    m_desktop.ChooseFile(chosen);
    ExitWhenIdle();

    EXPECT_EQ(Run(), 0);

    // Exit ended the loop; the frame and its tray icon are gone.
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(m_desktop.Icons().empty());
    EXPECT_EQ(WindowCount(), 0);
    // Each right click showed the file's item above the fixed entries; the
    // last one already the chosen file's.
    ASSERT_EQ(m_desktop.Popups().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<std::string> expected = {i < 2 ? "item 48000 Hello" : "item 48000 Today"};
        for (const std::string& line : FixedEntries()) {
            expected.push_back(line);
        }
        EXPECT_EQ(EntryLines(m_desktop.Popups()[i].request.entries), expected) << i;
    }

    // The About box: the timer ticked while it was open.
    ASSERT_EQ(m_desktop.Dialogs().size(), 2u);
    EXPECT_EQ(m_desktop.Dialogs()[0].view.caption, "About Kestro - Quorvane");
    EXPECT_FALSE(m_desktop.Dialogs()[0].byDefault);
    EXPECT_EQ(nReadsAfterAbout - nReadsBeforeAbout, 2);

    // Options: the refused period in a box owned by the dialog, the file
    // dialog filling the path, and OK writing both values.
    const KShownDialog& options = m_desktop.Dialogs()[1];
    EXPECT_EQ(options.view.caption, "Options");
    ASSERT_EQ(m_desktop.MessageBoxes().size(), 1u);
    const KMessageBoxRequest& box = m_desktop.MessageBoxes()[0].request;
    EXPECT_EQ(box.caption, "Kestro");
    EXPECT_EQ(box.owner, options.view.hwnd);
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    ASSERT_EQ(m_desktop.CommonDialogs().size(), 1u);
    EXPECT_EQ(m_desktop.CommonDialogs()[0].request.kind, KCommonDialogKind::kFileOpen);
    ASSERT_NE(Control(options, IDC_FILE_PATH), nullptr);
    EXPECT_EQ(Control(options, IDC_FILE_PATH)->text, chosen);
    EXPECT_EQ(Query("ChkTime").bytes, std::string("\x07\0\0\0", 4));
    EXPECT_EQ(Query("ChkPath").bytes, chosen);
    EXPECT_GE(Reloads("today.dat"), 2); // the new path at once, and the restarted timer
}

} // namespace
