/*
 * Drives the file, font, colour and print dialogs through the Windows calls against a headless
 * desktop. A test queues the person's answer on the desktop, calls the dialog function, then
 * checks what was written back into the caller's record and which request the desktop received.
 * The answer has to be queued before the call, which returns only once the dialog is over; with
 * none queued the dialog closes as cancelled. CommDlgExtendedError tells a cancel, which gives 0,
 * from a failure.
 */
#include "dialog_fixture.h"

#include <cstring>
#include <string>

using namespace dlgtest;

namespace {

class CommonDialog : public DialogTest {
protected:
    // The record points into the caller's buffer, which has to outlive it and be large enough for
    // the initial text, since that is copied without a check.
    OPENFILENAMEA OpenRecord(char* file, DWORD size, const char* initial = "*.dat") {
        std::strcpy(file, initial);
        OPENFILENAMEA ofn;
        ofn.lStructSize = sizeof ofn;
        // The filter is a list of description and pattern pairs ended by an empty string: the last
        // \0 written here and the literal's own terminator make up that end.
        ofn.lpstrFilter = "Data files (*.dat)\0*.dat\0All Files (*.*)\0*.*\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = size;
        ofn.lpstrDefExt = "dat";
        ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        return ofn;
    }
};

TEST_F(CommonDialog, FileOpenGivesThePathWithTheDefaultExtension) {
    struct Case {
        const char* chosen;
        const char* expected;
        WORD nameAt;
        WORD extensionAt;
        bool otherExtension;
    };
    // Offsets count from the start of the finished path. "/home/u/" is 8 characters, so the name
    // starts at 8; "menu" fills 8 to 11, the dot is 12 and the extension starts at 13. The dot in
    // "u.d" belongs to a directory, so that path still gets the default extension.
    // OFN_EXTENSIONDIFFERENT is set only where the person's own extension differs from the
    // default.
    const Case cases[] = {
        {"/home/u/menu", "/home/u/menu.dat", 8, 13, false},
        {"/home/u/menu.txt", "/home/u/menu.txt", 8, 13, true},
        {"C:\\data\\m", "C:\\data\\m.dat", 8, 10, false},
        {"/home/u.d/menu", "/home/u.d/menu.dat", 10, 15, false},
        {"/home/u/menu.v2.dat", "/home/u/menu.v2.dat", 8, 16, false}, // after the last dot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        desktop.ChooseFile(c.chosen);
        char file[260];
        OPENFILENAMEA ofn = OpenRecord(file, sizeof file);
        ASSERT_TRUE(GetOpenFileNameA(&ofn));
        EXPECT_STREQ(file, c.expected);
        EXPECT_EQ(ofn.nFileOffset, c.nameAt);
        EXPECT_EQ(ofn.nFileExtension, c.extensionAt);
        EXPECT_EQ((ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.otherExtension);
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
    // The last of the requests is looked at; each call in the loop sent the same filters and
    // initial name.
    const KCommonDialogRequest& request = desktop.CommonDialogs().back().request;
    EXPECT_EQ(request.kind, KCommonDialogKind::kFileOpen);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, "Data files (*.dat)");
    EXPECT_EQ(request.filters[0].pattern, "*.dat");
    EXPECT_EQ(request.fileName, "*.dat");
    EXPECT_EQ(request.defaultExt, "dat");
}

TEST_F(CommonDialog, CancelledOrTooSmallLeavesTheName) {
    desktop.CancelCommonDialog();
    char file[260];
    OPENFILENAMEA ofn = OpenRecord(file, sizeof file);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    // No error code means the person cancelled, and the buffer still holds the text it was given.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file, "*.dat");

    desktop.ChooseFile("/a/long/path");
    char small[8];
    // The buffer holds 8 bytes, so the initial text has to be short as well.
    ofn = OpenRecord(small, sizeof small, "x");
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD{FNERR_BUFFERTOOSMALL});
    // On this failure the first two bytes of the buffer hold the size needed rather than text. The
    // default extension and the terminator count: 12 characters, 4 for ".dat" and 1 make 17. The
    // bytes are copied out because a char array need not be aligned for a WORD.
    WORD needed = 0;
    std::memcpy(&needed, small, sizeof needed);
    EXPECT_EQ(needed, std::strlen("/a/long/path.dat") + 1);

    ofn = OpenRecord(file, sizeof file);
    // A size that fits no known form of the record is refused with an error code of its own.
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD{CDERR_STRUCTSIZE});
}

TEST_F(CommonDialog, FontColourAndPrintAnswered) {
    // The font dialog opens on 12 points of Times New Roman at 96 pixels an inch.
    KFontChoice chosen;
    chosen.faceName = "Arial";
    // Point sizes are in tenths, so this is 10 points. At 96 pixels an inch that gives 10 * 96 /
    // 72 = 13.3, hence the height of -13 below.
    chosen.pointSize = 100;
    chosen.weight = FW_BOLD;
    chosen.color = RGB(255, 0, 0);
    desktop.ChooseFont(chosen);
    LOGFONTA lf;
    // A negative height is that of the characters without the internal leading: 12 points give -16
    // pixels, which the request reports back as 120 tenths.
    lf.lfHeight = -MulDiv(12, 96, 72);
    std::strcpy(lf.lfFaceName, "Times New Roman");
    CHOOSEFONTA cf;
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_EFFECTS | CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    ASSERT_TRUE(ChooseFontA(&cf));
    const KCommonDialogRequest& fontRequest = desktop.CommonDialogs().back().request;
    EXPECT_EQ(fontRequest.font.faceName, "Times New Roman");
    EXPECT_EQ(fontRequest.font.pointSize, 120);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(cf.iPointSize, 100);
    EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));

    // The caller always lends sixteen custom colours. The answer names only the chosen colour, so
    // they come back as they were.
    COLORREF custom[16] = {RGB(1, 2, 3)};
    desktop.ChooseColor(RGB(0, 128, 0));
    CHOOSECOLORA cc;
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(0, 128, 0));
    EXPECT_EQ(custom[0], RGB(1, 2, 3));
    EXPECT_EQ(desktop.CommonDialogs().back().request.flags, DWORD{CC_RGBINIT | CC_FULLOPEN});

    desktop.ConfirmPrint();
    PRINTDLGA pd;
    pd.lStructSize = sizeof pd;
    // Without PD_RETURNDC even a confirmed dialog hands back no device context.
    pd.Flags = PD_SELECTION | PD_USEDEVMODECOPIESANDCOLLATE;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(pd.nCopies, 1);
    EXPECT_FALSE(pd.hDC);

    // Unscripted: the person closes it.
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_TRUE(desktop.CommonDialogs().back().byDefault);
}

TEST_F(CommonDialog, AFileDialogsFlagsBecomeItsOptions) {
    struct Case {
        DWORD flags;
        bool mustExist;
        bool confirmOverwrite;
    };
    // OFN_FILEMUSTEXIST and OFN_OVERWRITEPROMPT each turn on one option. OFN_HIDEREADONLY and
    // OFN_PATHMUSTEXIST turn on neither: a path that must exist doesn't mean the file must. The
    // flags themselves also reach the request unchanged.
    const Case cases[] = {
        {0, false, false},
        {OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, true, false},
        {OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, false, true},
    };
    for (const Case& c : cases) {
        char file[260];
        OPENFILENAMEA ofn = OpenRecord(file, sizeof file);
        ofn.Flags = c.flags;
        desktop.CancelCommonDialog();
        GetSaveFileNameA(&ofn);
        const KCommonDialogRequest& request = desktop.CommonDialogs().back().request;
        EXPECT_EQ(request.options.mustExist, c.mustExist) << c.flags;
        EXPECT_EQ(request.options.confirmOverwrite, c.confirmOverwrite) << c.flags;
        EXPECT_EQ(request.flags, c.flags);
    }
}

// The print dialog is asked and answered in named settings; what the
// person chose comes back into the record's PD_ flags, the rest stay.
TEST_F(CommonDialog, APrintDialogsFlagsAreAskedAndAnsweredAsSettings) {
    PRINTDLGA pd;
    pd.lStructSize = sizeof pd;
    // The PD_NO and PD_HIDE flags take a setting away from the person, while PD_PAGENUMS and
    // PD_COLLATE say what is chosen at first. Here a page range may be picked and is, and
    // selection and printing to file are not offered.
    pd.Flags = PD_PAGENUMS | PD_COLLATE | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
    pd.nFromPage = 2;
    pd.nToPage = 3;
    desktop.CancelCommonDialog();
    EXPECT_FALSE(PrintDlgA(&pd));
    const KCommonDialogRequest& asked = desktop.CommonDialogs().back().request;
    EXPECT_TRUE(asked.options.pageRange);
    EXPECT_FALSE(asked.options.selection);
    EXPECT_FALSE(asked.options.printToFile);
    EXPECT_EQ(asked.print.range, KPrintRange::kPages);
    EXPECT_TRUE(asked.print.collate);
    EXPECT_FALSE(asked.print.printToFile);
    EXPECT_EQ(asked.print.fromPage, 2);
    EXPECT_EQ(asked.print.flags, pd.Flags);

    struct Case {
        KPrintRange range;
        bool collate;
        bool printToFile;
        DWORD flags; // the record's after the answer
        WORD fromPage;
        // A script may give the choice as the PD_ flags chosen instead, as
        // scripts always could; the fields above are then left as they are.
        DWORD scripted = 0;
    };
    // These are no choice of the person's, so they have to come through every answer.
    constexpr DWORD kKept = PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
    // The answer below always carries page 4, but it reaches the record only when pages were
    // chosen; otherwise the 1 set before the call stays. In the last two rows the scripted flags
    // decide although the range field says everything.
    const Case cases[] = {
        {KPrintRange::kAll, false, false, kKept, 1},
        {KPrintRange::kSelection, true, false, kKept | PD_SELECTION | PD_COLLATE, 1},
        {KPrintRange::kPages, false, true, kKept | PD_PAGENUMS | PD_PRINTTOFILE, 4},
        {KPrintRange::kAll, false, false, kKept | PD_PAGENUMS | PD_COLLATE, 4,
         PD_PAGENUMS | PD_COLLATE},
        {KPrintRange::kAll, false, false, kKept | PD_SELECTION | PD_PRINTTOFILE, 1,
         PD_SELECTION | PD_PRINTTOFILE},
    };
    for (const Case& c : cases) {
        KModalAnswer answer;
        answer.code = static_cast<int>(KAnswerButton::kOk);
        answer.print.range = c.range;
        answer.print.collate = c.collate;
        answer.print.printToFile = c.printToFile;
        answer.print.fromPage = 4;
        answer.print.toPage = 5;
        answer.print.flags = c.scripted;
        desktop.AnswerCommonDialog(answer);
        // Every bit of choice is set before the call, so a choice not made must be cleared and not
        // merely left unset: the first row loses all four and keeps just kKept.
        pd.Flags = kKept | PD_SELECTION | PD_PAGENUMS | PD_COLLATE | PD_PRINTTOFILE;
        pd.nFromPage = 1;
        ASSERT_TRUE(PrintDlgA(&pd));
        EXPECT_EQ(pd.Flags, c.flags) << static_cast<int>(c.range);
        EXPECT_EQ(pd.nFromPage, c.fromPage) << static_cast<int>(c.range);
    }
}

// The device context a confirmed print dialog hands back is the caller's to
// delete; once deleted it is gone.
TEST_F(CommonDialog, APrintersDeviceContextIsDeletedByItsCaller) {
    desktop.ConfirmPrint();
    PRINTDLGA pd;
    pd.lStructSize = sizeof pd;
    // Asks for a device context of the chosen printer along with the answer.
    pd.Flags = PD_RETURNDC;
    ASSERT_TRUE(PrintDlgA(&pd));
    ASSERT_TRUE(pd.hDC);
    EXPECT_GT(GetDeviceCaps(pd.hDC, LOGPIXELSY), 0);
    EXPECT_TRUE(DeleteDC(pd.hDC));
    // Cleared first, so the code read afterwards comes from the second DeleteDC and not from an
    // earlier call.
    SetLastError(0);
    EXPECT_FALSE(DeleteDC(pd.hDC));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSY), 0);
}

} // namespace
