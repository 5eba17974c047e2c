// The program's resources as the program finds them: through the platform's
// own calls, under their numbers, with their texts, layouts and pictures.
#include "platform/classlib.h"
#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi/internal/gdi_objects.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// LANGID of French (France): primary language 0x0C with sublanguage 1 in the bits from 10 up,
// 0x0400 | 0x0C.
constexpr WORD kFrench = 0x040C;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Compared as a whole in ExpectDialog, so one style bit too many fails as surely as one missing.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

HINSTANCE Program() {
    return GetModuleHandleA(NULL);
}

// Drops the top byte, the alpha, so that pixels compare with colours written as 0xRRGGBB.
std::uint32_t Rgb(std::uint32_t pixel) {
    return pixel & 0xFFFFFF;
}

// Reads a little-endian number byte by byte, so p needs no alignment: 28 00 00 00 gives 40. The
// top byte is cast before its shift, as 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Finds a resource by number and returns its bytes in place; they belong to the module and are not
// freed. When nothing is found the result is nullptr and *pSize keeps its old value, so callers
// start it at 0.
const unsigned char* ResourceBytes(int nId, LPCSTR lpType, DWORD* pSize) {
    const HRSRC hInfo = FindResourceA(Program(), MAKEINTRESOURCE(nId), lpType);
    if (!hInfo) {
        return nullptr;
    }
    *pSize = SizeofResource(Program(), hInfo);
    return static_cast<const unsigned char*>(LockResource(LoadResource(Program(), hInfo)));
}

// Loads each string twice, into a plain buffer and into a CString, since the program can take
// either way; then checks that a number without a string fails in both.
TEST(ProgramResources, EveryStringUnderItsNumber) {
    struct Row {
        UINT nId;
        const char* text;
    } rows[] = {
        {IDR_MAINFRAME, "Kestro"},
        {IDS_VERSION, "1.00"},
        {IDS_INVALID_DURATION, "Error ! Invalid duration.\nPlease type a correct duration.\n "
                               "(minimum duration: 1 minute)"},
        {IDS_NO_REGISTRY_RIGHT, "You don't have the right to write data in the registry."},
        {IDS_SETTINGS_NOT_SAVED,
         "The new settings could not be saved, so Kestro goes on with the ones it had:"},
        {IDS_TRAY_TIP, "Kestro"},
        {IDS_NOTIFICATION, "Notification"},
        {IDS_CHECK_EVERY, "Check for modifications every"},
        {IDS_MINUTES, "minutes"},
        {IDS_FILE_TO_CHECK, "File to check"},
        {IDS_SELECT_FILE, "Select File"},
        {IDS_DEFAULT_MINUTES, "5"},
        {IDS_DEFAULT_PATH, "C:\\"},
        {IDS_REG_KEY, "Software\\Dornhaven\\Kestro"},
        {IDS_REG_CHKTIME, "ChkTime"},
        {IDS_REG_CHKPATH, "ChkPath"},
        {IDS_REG_VERSION, "v"},
        {AFX_IDS_APP_TITLE, "Kestro"},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nId);
        char szText[512];
        // The return value counts the characters copied, without the closing NUL. The buffer is
        // longer than the longest row, so a text cut short cannot pass for a whole one.
        EXPECT_EQ(LoadStringA(Program(), row.nId, szText, sizeof szText),
                  static_cast<int>(std::strlen(row.text)));
        EXPECT_STREQ(szText, row.text);
        CString str;
        EXPECT_TRUE(str.LoadString(row.nId));
        EXPECT_STREQ(str, row.text);
    }
    // The frame is loaded with number 130 and must find no title there.
    char szText[8] = "x";
    EXPECT_EQ(LoadStringA(Program(), IDR_TRAY_MENU, szText, sizeof szText), 0);
    CString str("kept");
    // A failed load must leave the CString as it was, which is why it starts with a text of its
    // own.
    EXPECT_FALSE(str.LoadString(IDR_TRAY_MENU));
    EXPECT_STREQ(str, "kept");
}

TEST(ProgramResources, TrayMenuEntriesUnderTheirIds) {
    const HMENU hMenu = LoadMenuA(Program(), MAKEINTRESOURCE(IDR_TRAY_MENU));
    ASSERT_TRUE(hMenu);
    // The bar holds a single item, and the entries that matter hang below it as its submenu.
    ASSERT_EQ(GetMenuItemCount(hMenu), 1);
    char szText[64];
    GetMenuStringA(hMenu, 0, szText, sizeof szText, MF_BYPOSITION);
    EXPECT_STREQ(szText, "POPUP");
    const HMENU hPopup = GetSubMenu(hMenu, 0);
    ASSERT_TRUE(hPopup);

    struct Row {
        bool bSeparator;
        UINT nId;
        const char* text;
    } rows[] = {
        {true, 0, ""}, {false, ID_APP_ABOUT, "&About..."}, {false, ID_OPTIONS, "&Options..."},
        {true, 0, ""}, {false, ID_EXIT, "&Exit"},
    };
    // The count is settled first, so that each position in the loop exists both in the menu and in
    // the table.
    ASSERT_EQ(GetMenuItemCount(hPopup), static_cast<int>(std::size(rows)));
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        SCOPED_TRACE(i);
        const UINT nState = GetMenuState(hPopup, static_cast<UINT>(i), MF_BYPOSITION);
        EXPECT_EQ((nState & MF_SEPARATOR) != 0, rows[i].bSeparator);
        // No entry starts out checked, greyed or as the default; such a state would have to be set
        // after loading.
        EXPECT_EQ(nState & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_DEFAULT), 0u);
        EXPECT_FALSE(GetSubMenu(hPopup, i));
        // Separators are told by their state alone; neither an ID nor a text is asked of them.
        if (!rows[i].bSeparator) {
            EXPECT_EQ(GetMenuItemID(hPopup, i), rows[i].nId);
            GetMenuStringA(hPopup, static_cast<UINT>(i), szText, sizeof szText, MF_BYPOSITION);
            EXPECT_STREQ(szText, rows[i].text);
        }
    }
    // All bits set is the answer for no default item. GMDI_USEDISABLED makes a disabled default
    // count as well, so it could not hide here.
    EXPECT_EQ(GetMenuDefaultItem(hPopup, TRUE, GMDI_USEDISABLED), 0xFFFFFFFFu);

    // Every load is a fresh copy of its own.
    const HMENU hAgain = LoadMenuA(Program(), MAKEINTRESOURCE(IDR_TRAY_MENU));
    ASSERT_TRUE(hAgain);
    EXPECT_NE(GetSubMenu(hAgain, 0), hPopup);
    // Destroying a menu destroys its submenus too, so the popups need no call of their own.
    DestroyMenu(hAgain);
    DestroyMenu(hMenu);
}

// One expected control, matched by its position in the template. Rows that give a text put -1 in
// nOrdinal; positions and sizes are in dialog units, not pixels.
struct ControlRow {
    const char* className;
    int nId;
    const char* text; // nullptr: the text is resource number nOrdinal
    int nOrdinal;
    short x, y, cx, cy;
    DWORD style; // besides WS_CHILD | WS_VISIBLE
};

struct DialogCase {
    UINT nId;
    const char* caption;
    short cx, cy;
    std::vector<ControlRow> controls;
};

// The wording of these is free; each is two lines of text.
constexpr const char* kTwoLines = "\n";

// Compares one template with its table, reading the stored resource without opening a window. A
// failed ASSERT leaves only this function, so a caller goes on to its next dialog; the trace tells
// which one failed.
void ExpectDialog(const DialogCase& want) {
    SCOPED_TRACE(want.nId);
    const kres::Dialog* pDialog = kres::FindDialog(Program(), MAKEINTRESOURCE(want.nId));
    ASSERT_NE(pDialog, nullptr);
    EXPECT_STREQ(pDialog->caption, want.caption);
    EXPECT_EQ(pDialog->style, kDialogStyle);
    EXPECT_EQ(pDialog->x, 0);
    EXPECT_EQ(pDialog->y, 0);
    EXPECT_EQ(pDialog->cx, want.cx);
    EXPECT_EQ(pDialog->cy, want.cy);
    EXPECT_STREQ(pDialog->fontName, "MS Sans Serif");
    EXPECT_EQ(pDialog->pointSize, 8);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(pDialog->count, want.controls.size());
    for (std::size_t i = 0; i < pDialog->count; ++i) {
        SCOPED_TRACE(testing::Message() << "control " << i);
        const kres::DialogControl& got = pDialog->controls[i];
        const ControlRow& row = want.controls[i];
        EXPECT_STREQ(got.className, row.className);
        EXPECT_EQ(got.id, row.nId);
        // A control titled by number has a null text, and a std::string cannot be built from null.
        const std::string text = got.text ? got.text : "";
        // The pointers are compared, not the characters: a row asks for this looser check by
        // naming kTwoLines itself.
        if (row.text == kTwoLines) {
            // Exactly one break, with something on both sides: "ab\ncd" passes, while "ab\n" fails
            // because nBreak + 1 is 3, the whole size. Without the check for npos, nBreak + 1
            // would wrap round to 0.
            const std::size_t nBreak = text.find('\n');
            ASSERT_NE(nBreak, std::string::npos) << text;
            EXPECT_EQ(text.find('\n', nBreak + 1), std::string::npos) << text;
            EXPECT_GT(nBreak, 0u);
            EXPECT_LT(nBreak + 1, text.size());
        } else if (row.text) {
            EXPECT_EQ(text, row.text);
            EXPECT_EQ(got.textOrdinal, -1);
        } else {
            // The icon control takes this way: its picture is named by a resource number in place
            // of a text.
            EXPECT_EQ(got.text, nullptr);
            EXPECT_EQ(got.textOrdinal, row.nOrdinal);
        }
        EXPECT_EQ(got.x, row.x);
        EXPECT_EQ(got.y, row.y);
        EXPECT_EQ(got.cx, row.cx);
        EXPECT_EQ(got.cy, row.cy);
        EXPECT_EQ(got.style, kChild | row.style) << std::hex << got.style;
    }
}

TEST(ProgramResources, DialogsWithEveryControlInTabOrder) {
    // The first control has no text and names icon IDI_ABOUT instead. The two texts marked
    // kTwoLines may be reworded without touching this table, as long as they keep two lines.
    const DialogCase about = {
        IDD_ABOUTBOX,
        "About Kestro - Quorvane",
        235,
        71,
        {
            {"STATIC", IDC_STATIC, nullptr, IDI_ABOUT, 7, 13, 20, 20, SS_ICON},
            {"STATIC", IDC_STATIC, "Quorvane - version 1.1", -1, 38, 7, 132, 8,
             SS_LEFT | SS_NOPREFIX | WS_GROUP},
            {"STATIC", IDC_STATIC, kTwoLines, -1, 38, 20, 139, 18, SS_LEFT | WS_GROUP},
            {"BUTTON", IDOK, "OK", -1, 178, 7, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
            {"STATIC", IDC_STATIC, kTwoLines, -1, 39, 41, 189, 23, SS_LEFT | WS_GROUP},
        },
    };
    // Tab visits the WS_TABSTOP rows in this order, wherever they lie on the screen: OK, Cancel,
    // the path, the minutes, Select File. Moving a row therefore changes how the keyboard walks
    // the dialog.
    const DialogCase options = {
        IDD_OPTIONS,
        "Options",
        256,
        86,
        {
            {"BUTTON", IDOK, "OK", -1, 139, 65, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
            {"BUTTON", IDCANCEL, "Cancel", -1, 199, 65, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
            {"EDIT", IDC_FILE_PATH, "", -1, 58, 37, 130, 12,
             WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL},
            {"STATIC", IDC_CHECK_EVERY_LABEL, "Check for modifications every", -1, 13, 20, 94, 8,
             SS_LEFT | WS_GROUP},
            {"EDIT", IDC_MINUTES, "", -1, 109, 18, 29, 12,
             WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_NUMBER},
            {"STATIC", IDC_MINUTES_LABEL, "minutes", -1, 143, 21, 25, 8, SS_LEFT | WS_GROUP},
            {"BUTTON", IDC_NOTIFICATION_GROUP, "Notification", -1, 7, 7, 242, 50, BS_GROUPBOX},
            {"STATIC", IDC_FILE_LABEL, "File to check", -1, 13, 39, 42, 8, SS_LEFT | WS_GROUP},
            {"BUTTON", IDC_SELECT_FILE, "Select File", -1, 191, 36, 50, 14,
             BS_PUSHBUTTON | WS_TABSTOP},
        },
    };
    ExpectDialog(about);
    ExpectDialog(options);
}

// Ends on OK and Cancel and keeps the texts the boxes held at OK.
struct DialogRun {
    std::string strMinutes;
    std::string strPath;
};

// Dialog procedure for the run below. The DialogRun pointer arrives with WM_INITDIALOG and is kept
// in the dialog's own user slot, from which the closing command takes it back; no global is
// needed.
INT_PTR CALLBACK RecordingDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        return TRUE;
    }
    // The dialog manager turns Enter into IDOK and Escape into IDCANCEL, so keys and buttons end
    // up here alike.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        auto* pRun = reinterpret_cast<DialogRun*>(GetWindowLongPtrA(hDlg, DWLP_USER));
        // The About box has neither of the two boxes read below; starting empty gives its rows the
        // empty text they expect.
        char szText[256] = "";
        GetDlgItemTextA(hDlg, IDC_MINUTES, szText, sizeof szText);
        pRun->strMinutes = szText;
        GetDlgItemTextA(hDlg, IDC_FILE_PATH, szText, sizeof szText);
        pRun->strPath = szText;
        // The command's ID becomes the return value of DialogBoxParamA, which is what nResult is
        // compared with.
        EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST(ProgramResources, DialogsRunFromTheirTemplatesWithEnterAndEscape) {
    KHeadlessDesktop desktop;
    desktop.Install();
    const std::string strLongPath(200, 'p');
    struct Row {
        UINT nId;
        std::vector<KDialogStep> steps;
        INT_PTR nResult;
        const char* minutes; // what the minutes box holds at the end
    } rows[] = {
        {IDD_OPTIONS,
         {KDialogStep::Type(IDC_MINUTES, "1x2-3"), KDialogStep::Type(IDC_FILE_PATH, strLongPath),
          KDialogStep::Enter()},
         IDOK,
         "123"},
        {IDD_OPTIONS, {KDialogStep::Escape()}, IDCANCEL, ""},
        {IDD_ABOUTBOX, {KDialogStep::Enter()}, IDOK, ""},
        {IDD_ABOUTBOX, {KDialogStep::Escape()}, IDCANCEL, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.nId << " ends with " << row.nResult);
        // The steps are queued beforehand, because DialogBoxParamA returns only when the dialog
        // has ended.
        desktop.ScriptDialog(row.steps);
        DialogRun run;
        EXPECT_EQ(DialogBoxParamA(Program(), MAKEINTRESOURCE(row.nId), HWND(), RecordingDialogProc,
                                  reinterpret_cast<LPARAM>(&run)),
                  row.nResult);
        // ES_NUMBER on the minutes box refuses everything but digits, so typing "1x2-3" leaves
        // "123".
        EXPECT_EQ(run.strMinutes, row.minutes);
        // 200 characters are far wider than the box. ES_AUTOHSCROLL lets them in; without it the
        // box would stop taking text at its right edge.
        if (row.nId == IDD_OPTIONS && row.nResult == IDOK) {
            EXPECT_EQ(run.strPath, strLongPath) << "the path box scrolls instead of cutting";
        }
    }
}

TEST(ProgramResources, BallBitmapsAreTwelveByTwelveWithTheirColours) {
    struct Row {
        int nId;
        std::uint32_t main;
        std::uint32_t corner;
    } rows[] = {
        {IDB_RED_BALL, 0xFF3F00, 0xC0DCC0},
        {IDB_GREEN_BALL, 0x7FDF55, 0xC0DCC0},
        {IDB_YELLOW_BALL, 0xFFDF55, 0xFFDFAA},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nId);
        const HBITMAP hBitmap = LoadBitmapA(Program(), MAKEINTRESOURCE(row.nId));
        ASSERT_TRUE(hBitmap);
        BITMAP bm;
        ASSERT_EQ(GetObjectA(hBitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 12);
        EXPECT_EQ(bm.bmHeight, 12);

        const KImage* pImage = kgdi::BitmapImage(hBitmap);
        ASSERT_NE(pImage, nullptr);
        // 12 times 12 pixels, row after row; this also keeps the corner indexes below in range.
        ASSERT_EQ(pImage->pixels.size(), 144u);
        int nMain = 0;
        for (std::uint32_t px : pImage->pixels) {
            nMain += Rgb(px) == row.main;
        }
        EXPECT_GT(nMain, 12) << "the main colour covers the ball";
        // First and last pixel of the first row, then of the last: 11 * 12 = 132 and 132 + 11 =
        // 143.
        for (int nCorner : {0, 11, 132, 143}) {
            EXPECT_EQ(Rgb(pImage->pixels[static_cast<std::size_t>(nCorner)]), row.corner)
                << "corner " << nCorner;
        }
        DeleteObject(hBitmap);

        // Stored as 4 bits per pixel with a palette of 16 colours.
        DWORD nSize = 0;
        const unsigned char* pFile = ResourceBytes(row.nId, RT_BITMAP, &nSize);
        ASSERT_NE(pFile, nullptr);
        // The bytes begin with the 14-byte file header, followed by the 40-byte info header.
        // Fields are counted from the start of the latter, hence the 14 added to each offset
        // below.
        ASSERT_GE(nSize, 14u + 40u);
        EXPECT_EQ(U16(pFile + 14 + 14), 4); // biBitCount
        // The number of palette entries used; 0 stands for as many as the depth allows, 2 to the
        // 4th, which is 16.
        const std::uint32_t nUsed = U32(pFile + 14 + 32);
        EXPECT_TRUE(nUsed == 0 || nUsed == 16) << nUsed;
    }
}

TEST(ProgramResources, IconsWithTheirImages) {
    struct Row {
        int nId;
        std::vector<int> sides; // the images of the file, in order
    } rows[] = {
        {IDR_MAINFRAME, {32, 16}},
        {IDI_ABOUT, {32}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nId);
        const HICON hIcon = LoadIconA(Program(), MAKEINTRESOURCE(row.nId));
        ASSERT_TRUE(hIcon);
        const KIconInfo* pInfo = kgdi::IconInfo(hIcon);
        ASSERT_NE(pInfo, nullptr);
        ASSERT_NE(pInfo->fileBytes, nullptr);
        // An icon file opens with 6 bytes, the last two of which count the images; a 16-byte entry
        // for each image follows. Each size is checked before the bytes behind it are read.
        ASSERT_GE(pInfo->fileSize, 6u);
        const unsigned char* pFile = pInfo->fileBytes;
        ASSERT_EQ(U16(pFile + 4), row.sides.size());
        ASSERT_GE(pInfo->fileSize, 6u + 16u * row.sides.size());
        for (std::size_t i = 0; i < row.sides.size(); ++i) {
            const unsigned char* pEntry = pFile + 6 + 16 * i;
            EXPECT_EQ(pEntry[0], row.sides[i]);
            EXPECT_EQ(pEntry[1], row.sides[i]);
            // The entry's last field says where its image starts, counted from the start of the
            // file. The image opens with a 40-byte info header, whose bit depth lies 14 bytes in.
            const std::uint32_t nOffset = U32(pEntry + 12);
            ASSERT_LT(nOffset + 40u, pInfo->fileSize);
            EXPECT_EQ(U16(pFile + nOffset + 14), 4) << "16 colours";
        }
        // Of the images in the file the loaded icon shows the one of 32 by 32, also for
        // IDR_MAINFRAME, which has one of 16 too.
        EXPECT_EQ(pInfo->image.width, 32);
        EXPECT_EQ(pInfo->image.height, 32);
        for (std::uint32_t px : pInfo->image.pixels) {
            ASSERT_EQ(px >> 24, 0xFFu) << "no transparent pixels";
        }
    }
}

TEST(ProgramResources, VersionRecord) {
    DWORD nSize = 0;
    // The record is read as a kres::Version structure, with its strings in a plain array, and not
    // as the nested blocks of a Windows version resource.
    const auto* pVersion = reinterpret_cast<const kres::Version*>(
        ResourceBytes(1, RT_VERSION, &nSize)); // VS_VERSION_INFO
    ASSERT_NE(pVersion, nullptr);
    for (const WORD* pWords : {pVersion->fileVersion, pVersion->productVersion}) {
        EXPECT_EQ(pWords[0], 1);
        EXPECT_EQ(pWords[1], 0);
        EXPECT_EQ(pWords[2], 0);
        EXPECT_EQ(pWords[3], 1);
    }
    EXPECT_EQ(pVersion->flagsMask, 0x3Fu);
    EXPECT_EQ(pVersion->flags, 0u);
    EXPECT_EQ(pVersion->os, 0x4u);     // VOS__WINDOWS32
    EXPECT_EQ(pVersion->fileType, 1u); // VFT_APP
    EXPECT_EQ(pVersion->fileSubtype, 0u);
    EXPECT_EQ(pVersion->language, kFrench);
    // Code page 1200 is UTF-16, little-endian.
    EXPECT_EQ(pVersion->codePage, 1200);

    struct Row {
        const char* name;
        const char* value; // nullptr: any text that is not empty
    } rows[] = {
        {"Comments", ""},
        {"CompanyName", "Orlan Dornhaven"},
        {"FileDescription", "Application Kestro"},
        {"FileVersion", "1, 0, 0, 1"},
        {"InternalName", "Kestro"},
        {"LegalCopyright", nullptr},
        {"LegalTrademarks", ""},
        {"OriginalFilename", "Kestro.EXE"},
        {"PrivateBuild", ""},
        {"ProductName", "Application Kestro"},
        {"ProductVersion", "1, 0, 0, 1"},
        {"SpecialBuild", ""},
    };
    // Names are compared in order and by index, so the counts have to agree first.
    ASSERT_EQ(pVersion->count, std::size(rows));
    for (std::size_t i = 0; i < pVersion->count; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(pVersion->strings[i].name, rows[i].name);
        if (rows[i].value) {
            EXPECT_STREQ(pVersion->strings[i].value, rows[i].value);
        } else {
            EXPECT_STRNE(pVersion->strings[i].value, "");
        }
    }
}

// Asks for each resource under French, where it must be found, and under English, where it must
// not.
TEST(ProgramResources, AllStoredUnderFrenchOnly) {
    struct Row {
        LPCSTR lpType;
        // For a string this is the number of its block, not its own: sixteen strings share a block
        // and blocks count from 1, so string 35 would lie in block 35 / 16 + 1 = 3.
        int nName;
    } rows[] = {
        {RT_MENU, IDR_TRAY_MENU},
        {RT_DIALOG, IDD_ABOUTBOX},
        {RT_DIALOG, IDD_OPTIONS},
        {RT_BITMAP, IDB_RED_BALL},
        {RT_BITMAP, IDB_GREEN_BALL},
        {RT_BITMAP, IDB_YELLOW_BALL},
        {RT_GROUP_ICON, IDR_MAINFRAME},
        {RT_GROUP_ICON, IDI_ABOUT},
        {RT_VERSION, 1},
        {RT_STRING, IDS_TRAY_TIP / 16 + 1},
    };
    for (const Row& row : rows) {
        // The type is a small number dressed as a string pointer. Streamed as it is, it would be
        // followed as an address, so it is turned into an integer first.
        SCOPED_TRACE(testing::Message()
                     << reinterpret_cast<ULONG_PTR>(row.lpType) << " " << row.nName);
        EXPECT_TRUE(FindResourceExA(Program(), row.lpType, MAKEINTRESOURCE(row.nName), kFrench));
        // Cleared so that the code checked below can only come from the search that follows, not
        // from an earlier call.
        SetLastError(0);
        EXPECT_FALSE(FindResourceExA(Program(), row.lpType, MAKEINTRESOURCE(row.nName),
                                     0x0409 /* English (United States) */));
        // This code says that type and name were found and only the language was not; a wrong
        // number in the table would give another one.
        EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_LANG_NOT_FOUND});
    }
}

} // namespace
