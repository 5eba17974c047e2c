// Choosing a dynamic item runs what its function word names: the exact
// texts, captions, icons and dialog arguments a person sees.
#include "tests/program/program_fixture.h"

#include <gtest/gtest.h>

namespace {

// What one item's command showed.
struct Shown {
    std::string boxText; // "" when no box
    // Stays 0 when no box came. MB_OK is 0 as well, so an empty boxText, not this field, tells
    // that there was none.
    UINT boxStyle = 0;
    std::string dialogCaption; // "" when no dialog
    // Set when a request was copied into common. The dialog tests assert it before they read
    // common, which otherwise holds nothing the program asked for.
    bool commonDialog = false;
    KCommonDialogRequest common;
};

class ItemCommandTest : public ProgramTest {
protected:
    // Runs the program on a file of one item and chooses it from the popup.
    Shown ChooseOnlyItem(const std::string& menu) {
        // The menu file is written first because the settings need its path, and both must be in
        // place before Run.
        StoreSettings(5, WriteMenu("item.dat", menu));
        // The session is scripted before Run is called: the right click brings up the popup, the
        // next line answers it, and the exit step is queued last so that the run ends after the
        // choice.
        m_desktop.WhenIdle([this] { RightClick(); });
        m_desktop.ChoosePopupId(ID_DYNAMIC_FIRST);
        ExitWhenIdle();
        // EXPECT rather than ASSERT: the ASSERT macros return without a value, so they do not
        // compile in a function that returns a Shown.
        EXPECT_EQ(Run(), 0);
        Shown shown;
        // A run without a box leaves boxText empty for the caller to judge. With a box, exactly
        // one is expected, so a second one fails the test even though only the first is copied.
        if (!m_desktop.MessageBoxes().empty()) {
            EXPECT_EQ(m_desktop.MessageBoxes().size(), 1u);
            shown.boxText = m_desktop.MessageBoxes()[0].request.text;
            shown.boxStyle = m_desktop.MessageBoxes()[0].request.style;
            EXPECT_EQ(m_desktop.MessageBoxes()[0].request.caption, "Kestro");
        }
        if (!m_desktop.Dialogs().empty()) {
            shown.dialogCaption = m_desktop.Dialogs()[0].view.caption;
        }
        if (!m_desktop.CommonDialogs().empty()) {
            shown.commonDialog = true;
            shown.common = m_desktop.CommonDialogs()[0].request;
        }
        return shown;
    }
};

// The tests compare styles for equality, so a box with one more flag or another button set fails.
constexpr UINT kInfo = MB_OK | MB_ICONINFORMATION;
constexpr UINT kWarning = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kError = MB_OK | MB_ICONERROR;

struct BoxCase {
    const char* name;
    const char* menu;
    const char* text;
    UINT style;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoxCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class ItemBoxTest : public ItemCommandTest, public ::testing::WithParamInterface<BoxCase> {};

// Both dialog checks matter: a word that showed the right box and also opened a dialog would fail
// here.
TEST_P(ItemBoxTest, ShowsItsBox) {
    const Shown shown = ChooseOnlyItem(GetParam().menu);
    EXPECT_EQ(shown.boxText, GetParam().text);
    EXPECT_EQ(shown.boxStyle, GetParam().style);
    EXPECT_TRUE(shown.dialogCaption.empty());
    EXPECT_FALSE(shown.commonDialog);
}

// The blank at the end belongs to the expected text: the word is shown as the file has it, and
// that blank is what makes it differ from SHOW_FONT.
const char kUnknownShowFont[] = "UNKNOWN FUNCTION\nItem selected\nItem Name: Fonts\nAssociated "
                                "data: NONE\nFunction: SHOW_FONT ";

// An item with no FUNCTION line counts as NONE and gets the warning, while a FUNCTION line with
// nothing after it is an unknown word and gets the error. Menu lines end in \r\n, but the box
// texts use \n alone. The row names become test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Words, ItemBoxTest,
    ::testing::Values(
        BoxCase{"MessageBoxShowsNameAndData",
                "ITEM Hello\r\nCOMMENT the data\r\nFUNCTION MESSAGE_BOX\r\n",
                "Item selected\nItem Name: Hello\nAssociated data: the data", kInfo},
        BoxCase{"PerCentSignsShowAsTheyStand",
                "ITEM 100%s done %d\r\nCOMMENT %s%n%x\r\nFUNCTION MESSAGE_BOX\r\n",
                "Item selected\nItem Name: 100%s done %d\nAssociated data: %s%n%x", kInfo},
        BoxCase{"NoCommentLineGivesNoneAsData", "ITEM Hello\r\nFUNCTION MESSAGE_BOX\r\n",
                "Item selected\nItem Name: Hello\nAssociated data: NONE", kInfo},
        BoxCase{"NoFunctionLineIsNone", "ITEM Plain\r\n\r\n",
                "This Item has no function associated with", kWarning},
        BoxCase{"None", "ITEM Plain\r\nFUNCTION NONE\r\n",
                "This Item has no function associated with", kWarning},
        BoxCase{"TrailingBlankIsAnotherWord", "ITEM Fonts\r\nFUNCTION SHOW_FONT \r\n",
                kUnknownShowFont, kError},
        BoxCase{"APrefixIsUnknown", "ITEM Fonts\r\nCOMMENT x\r\nFUNCTION SHOW\r\n",
                "UNKNOWN FUNCTION\nItem selected\nItem Name: Fonts\nAssociated data: x\n"
                "Function: SHOW",
                kError},
        BoxCase{"LettersAfterAWordAreUnknown", "ITEM A\r\nFUNCTION AUTHORSHIP\r\n",
                "UNKNOWN FUNCTION\nItem selected\nItem Name: A\nAssociated data: NONE\n"
                "Function: AUTHORSHIP",
                kError},
        BoxCase{"AFirstLetterOfNoWordIsUnknown", "ITEM Z\r\nFUNCTION ZOOM\r\n",
                "UNKNOWN FUNCTION\nItem selected\nItem Name: Z\nAssociated data: NONE\n"
                "Function: ZOOM",
                kError},
        BoxCase{"RunWithLettersAfterItIsUnknown", "ITEM R\r\nCOMMENT sh\r\nFUNCTION RUNX\r\n",
                "UNKNOWN FUNCTION\nItem selected\nItem Name: R\nAssociated data: sh\n"
                "Function: RUNX",
                kError},
        BoxCase{"OpenWithATrailingBlankIsUnknown", "ITEM O\r\nCOMMENT ~\r\nFUNCTION OPEN \r\n",
                "UNKNOWN FUNCTION\nItem selected\nItem Name: O\nAssociated data: ~\n"
                "Function: OPEN ",
                kError},
        BoxCase{"TheEmptyWordIsUnknown", "ITEM E\r\nFUNCTION\r\n",
                "UNKNOWN FUNCTION\nItem selected\nItem Name: E\nAssociated data: NONE\n"
                "Function: ",
                kError}),
    [](const ::testing::TestParamInfo<BoxCase>& row) { return row.param.name; });

// The word is in small letters here and in capitals in other tests, so matching must ignore case.
TEST_F(ItemCommandTest, AuthorsOpensTheAboutBox) {
    const Shown shown = ChooseOnlyItem("ITEM Who\r\nFUNCTION authors\r\n");
    EXPECT_EQ(shown.dialogCaption, "About Kestro - Quorvane");
    EXPECT_TRUE(shown.boxText.empty());
}

TEST_F(ItemCommandTest, FileOpenAsksForAnExistingFileOfAnyName) {
    const Shown shown = ChooseOnlyItem("ITEM Open\r\nFUNCTION FILE_OPEN\r\n");
    ASSERT_TRUE(shown.commonDialog);
    EXPECT_EQ(shown.common.kind, KCommonDialogKind::kFileOpen);
    EXPECT_EQ(shown.common.fileName, "*.*");
    EXPECT_EQ(shown.common.defaultExt, "dat");
    // Only this flag is masked out and compared, so the request may carry others. The print and
    // colour tests compare their flags whole.
    EXPECT_EQ(shown.common.flags & OFN_FILEMUSTEXIST, static_cast<DWORD>(OFN_FILEMUSTEXIST));
    // ASSERT, because the next lines index the first filter and would read past an empty list.
    ASSERT_EQ(shown.common.filters.size(), 1u);
    EXPECT_EQ(shown.common.filters[0].description, "All Files (*.*)");
    EXPECT_EQ(shown.common.filters[0].pattern, "*.*");
    EXPECT_FALSE(shown.common.owner == HWND()); // the frame, as no parent is given
}

TEST_F(ItemCommandTest, ThePrintDialogIsTheFullOneWithSelection) {
    const Shown print = ChooseOnlyItem("ITEM Print\r\nFUNCTION ON_PRINT\r\n");
    ASSERT_TRUE(print.commonDialog);
    EXPECT_EQ(print.common.kind, KCommonDialogKind::kPrint);
    EXPECT_EQ(print.common.flags, static_cast<DWORD>(PD_SELECTION | PD_USEDEVMODECOPIESANDCOLLATE));
}

TEST_F(ItemCommandTest, TheColourDialogOpensFullWithBlack) {
    const Shown colour = ChooseOnlyItem("ITEM Colours\r\nFUNCTION Pick_Color\r\n");
    ASSERT_TRUE(colour.commonDialog);
    EXPECT_EQ(colour.common.kind, KCommonDialogKind::kColor);
    // CC_RGBINIT makes the dialog start from the colour given in the request, here 0, which is
    // black; CC_FULLOPEN shows the custom colour part from the start.
    EXPECT_EQ(colour.common.flags, static_cast<DWORD>(CC_RGBINIT | CC_FULLOPEN));
    EXPECT_EQ(colour.common.color, 0u);
}

// 12 points on the screen: the height follows the screen's resolution.
class FontDialogTest : public ItemCommandTest,
                       public ::testing::WithParamInterface<std::pair<int, LONG>> {};

TEST_P(FontDialogTest, OpensOnTwelvePointTimesNewRoman) {
    // The resolution has to be set before the run, since the height is worked out while the
    // program handles the choice.
    m_desktop.SetLogPixels(GetParam().first);
    const Shown font = ChooseOnlyItem("ITEM Fonts\r\nFUNCTION show_font\r\n");
    ASSERT_TRUE(font.commonDialog);
    EXPECT_EQ(font.common.kind, KCommonDialogKind::kFont);
    EXPECT_EQ(font.common.flags & (CF_EFFECTS | CF_SCREENFONTS),
              static_cast<DWORD>(CF_EFFECTS | CF_SCREENFONTS));
    // A point is 1/72 inch, so 12 points are 12 * 96 / 72 = 16 pixels at 96 per inch and 12 * 120
    // / 72 = 20 at 120. The minus sign asks for character height rather than cell height.
    EXPECT_EQ(font.common.font.height, GetParam().second);
    EXPECT_EQ(font.common.font.faceName, "Times New Roman");
    // Weight 0 is FW_DONTCARE, which leaves the weight to the system.
    EXPECT_EQ(font.common.font.weight, 0);
    EXPECT_EQ(font.common.font.italic, 0);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, FontDialogTest,
                         ::testing::Values(std::pair<int, LONG>{96, -16},
                                           std::pair<int, LONG>{120, -20}));

// 102 items, each with the warning of an item without function.
std::string ManyItems() {
    std::string menu;
    // Names count from 0, so ID_DYNAMIC_FIRST + 100 is item n100 and ID_DYNAMIC_FIRST + 101 is
    // n101, the last one.
    for (int i = 0; i < 102; ++i) {
        menu += "ITEM n" + std::to_string(i) + "\r\nFUNCTION NONE\r\n";
    }
    return menu;
}

TEST_F(ItemCommandTest, Index100IsHandledAnd101IsNot) {
    StoreSettings(5, WriteMenu("many.dat", ManyItems()));
    m_desktop.WhenIdle([this] { RightClick(); });
    m_desktop.ChoosePopupId(ID_DYNAMIC_FIRST + 100);
    m_desktop.WhenIdle([this] { RightClick(); });
    m_desktop.ChoosePopupId(ID_DYNAMIC_FIRST + 101);
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(m_desktop.Popups().size(), 3u);
    // Shows that the second choice really was made. Without this, the single box below could also
    // mean that the popup never offered the item.
    EXPECT_EQ(m_desktop.Popups()[1].chosen, static_cast<UINT>(ID_DYNAMIC_FIRST + 101));
    ASSERT_EQ(m_desktop.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_desktop.MessageBoxes()[0].request.text,
              "This Item has no function associated with");
}

TEST_F(ItemCommandTest, AnItemReloadedAwayBetweenPopupAndChoiceIsReportedEmpty) {
    // Both items have the function NONE, so a choice that still found an item would give the
    // warning and not the error expected below.
    StoreSettings(1, WriteMenu("item.dat", "ITEM First\r\nFUNCTION NONE\r\n"
                                           "ITEM Second\r\nFUNCTION NONE\r\n"));
    m_desktop.WhenIdle([this] { RightClick(); });
    // The person takes a minute to choose; meanwhile the file loses an item
    // and the timer reloads it.
    m_desktop.WhileModal([this] { WriteMenu("item.dat", "ITEM Only\r\nFUNCTION NONE\r\n"); });
    // Second is at index 1 when the popup opens. The wait runs just past a minute, and after the
    // reload only index 0 exists, so the choice finds no item. Name, data and function then show
    // as empty, and the data is not even NONE.
    m_desktop.ChoosePopupEntry("Second", 60001);
    ExitWhenIdle();
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(m_desktop.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_desktop.MessageBoxes()[0].request.text,
              "UNKNOWN FUNCTION\nItem selected\nItem Name: \nAssociated data: \nFunction: ");
    EXPECT_EQ(m_desktop.MessageBoxes()[0].request.style, kError);
}

// A text longer than the box's buffer is cut at 255 bytes, never inside a
// character: names of one-, two- and three-byte characters.
class LongTextTest : public ItemCommandTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LongTextTest, IsCutOnACharacterBoundary) {
    std::string name;
    // At 400 bytes or more the name alone exceeds the limit, whatever the character's length.
    while (name.size() < 400) {
        name += GetParam();
    }
    const std::string full = "Item selected\nItem Name: " + name + "\nAssociated data: NONE";
    const Shown shown = ChooseOnlyItem("ITEM " + name + "\r\nFUNCTION MESSAGE_BOX\r\n");
    ASSERT_LE(shown.boxText.size(), 255u);
    // The cut may lose less than one character. The text before the name takes 25 bytes, which
    // leaves 230: a three-byte character fits 76 times, giving 25 + 228 = 253, and 253 is above
    // 255 - 3.
    EXPECT_GT(shown.boxText.size(), 255u - GetParam().size());
    EXPECT_EQ(full.compare(0, shown.boxText.size(), shown.boxText), 0);
    // Ends on a whole character: what follows in the full text starts one.
    const auto next = static_cast<unsigned char>(full[shown.boxText.size()]);
    // In UTF-8 a byte of the form 10xxxxxx continues a character. If the cut fell after the first
    // byte of E2 82 AC, next would be 82, and 82 & C0 is 80, so the test would fail.
    EXPECT_NE(next & 0xC0, 0x80);
}

INSTANTIATE_TEST_SUITE_P(Characters, LongTextTest,
                         ::testing::Values("a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8D\x8E"));

} // namespace
