// A popup snapshot as the menu a host draws: labels, kinds, states and
// pictures of every entry, the ids a click comes back with, and the parts of
// the layout a host asks for.
#include "platform/desktop/qt/qt_menu_layout.h"

#include <QGuiApplication>
#include <QImage>

#include "platform/winapi.h"
#include "platform/winapi/internal/gdi_objects.h"
#include "platform/winapi/testing/testing_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

struct LabelCase {
    const char* text;
    const char* label;
};

// "text -> label", each byte that is no printable ASCII as \xHH: the row's
// name stays the same from build to build, and readable.
void PrintTo(const LabelCase& c, std::ostream* os) {
    const auto bytes = [os](const char* text) {
        for (const char* at = text; *at; ++at) {
            const auto byte = static_cast<unsigned char>(*at);
            if (byte >= ' ' && byte < 0x7f) {
                *os << *at;
            } else {
                static constexpr char kHex[] = "0123456789ABCDEF";
                *os << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
            }
        }
    };
    bytes(c.text);
    *os << " -> ";
    bytes(c.label);
}

class MenuLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(MenuLabelTest, TheProgramsMnemonicsBecomeTheHostsUnderscores) {
    EXPECT_EQ(KQtMenuLayout::Label(GetParam().text).toStdString(), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MenuLabelTest,
    testing::Values(LabelCase{"&About...", "_About..."}, LabelCase{"E&xit", "E_xit"},
                    LabelCase{"snake_case", "snake__case"}, LabelCase{"__", "____"},
                    LabelCase{"Salt && pepper", "Salt & pepper"}, LabelCase{"&&&Both", "&_Both"},
                    LabelCase{"a_&b", "a___b"}, LabelCase{"trailing&", "trailing&"},
                    LabelCase{"", ""}, LabelCase{"Gr\xc3\xbc&\xc3\x9f", "Gr\xc3\xbc_\xc3\x9f"},
                    LabelCase{"Open\tCtrl+O", "Open\tCtrl+O"}));

class MenuLayoutTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qApp) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "qt_menu_layout_test";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv); // lives as long as the process
        }
    }
    void SetUp() override { KTestingResetPlatform(); }

    static KMenuEntryView String(UINT id, const char* text) {
        KMenuEntryView entry;
        entry.id = id;
        entry.text = text;
        return entry;
    }
    static KMenuEntryView Separator() {
        KMenuEntryView entry;
        entry.kind = KMenuEntryView::Kind::kSeparator;
        return entry;
    }

    // Each entry one line, indented by depth: id, then its properties.
    static void Dump(const KQtDbusMenuNode& node, int depth, std::string& out) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::to_string(node.id);
        for (auto at = node.properties.cbegin(); at != node.properties.cend(); ++at) {
            out += " " + at.key().toStdString() + "=";
            if (at.key() == QLatin1String("icon-data")) {
                const QImage image = QImage::fromData(at.value().toByteArray(), "PNG");
                out += std::to_string(image.width()) + "x" + std::to_string(image.height()) +
                       (image.pixel(0, 0) == 0xFF00FF00u ? " green" : " ?");
            } else {
                out += at.value().toString().toStdString();
            }
        }
        out += "\n";
        for (const KQtDbusMenuNode& child : node.children) {
            Dump(child, depth + 1, out);
        }
    }
    static std::string Dump(const KQtMenuLayout& layout, int id = 0, int depth = -1,
                            const QStringList& names = {}) {
        std::string out;
        if (const auto node = layout.Node(id, depth, names)) {
            Dump(*node, 0, out);
        }
        return out;
    }
};

TEST_F(MenuLayoutTest, EveryKindAndStateOfEntryHasItsProperties) {
    const HBITMAP ball =
        kgdi::CreateBitmap(KImage{3, 2, std::vector<std::uint32_t>(6, 0xFF00FF00)});
    std::vector<KMenuEntryView> entries;
    entries.push_back(String(100, "&Pictured"));
    entries.back().bmpUnchecked = ball;
    entries.back().bmpChecked = ball;
    entries.push_back(String(101, "Off"));
    entries.back().enabled = false;
    entries.push_back(String(102, "Ticked"));
    entries.back().checked = true;
    entries.push_back(String(103, "Ticked with its picture"));
    entries.back().checked = true;
    entries.back().bmpChecked = ball;
    entries.push_back(Separator());
    KMenuEntryView sub;
    sub.kind = KMenuEntryView::Kind::kPopup;
    sub.text = "&More";
    sub.children.push_back(String(104, "Deep"));
    sub.children.push_back(Separator());
    entries.push_back(sub);
    entries.push_back(String(105, "*Default"));
    entries.back().isDefault = true;

    KQtMenuLayout layout;
    layout.Build(entries);
    EXPECT_EQ(Dump(layout), "0 children-display=submenu\n"
                            "  1 icon-data=3x2 green label=_Pictured\n"
                            "  2 enabled=false label=Off\n"
                            "  3 label=Ticked toggle-state=1 toggle-type=checkmark\n"
                            "  4 icon-data=3x2 green label=Ticked with its picture\n"
                            "  5 type=separator\n"
                            "  6 children-display=submenu label=_More\n"
                            "    7 label=Deep\n"
                            "    8 type=separator\n"
                            "  9 label=*Default\n");
    for (const auto& [id, command] : std::vector<std::pair<int, UINT>>{
             {1, 100}, {2, 101}, {3, 102}, {7, 104}, {9, 105}, {0, 0}, {5, 0}, {6, 0}, {42, 0}}) {
        EXPECT_EQ(layout.CommandOf(id), command) << "entry " << id;
    }
}

TEST_F(MenuLayoutTest, ABitmapThatIsGoneOrEmptyGivesNoPicture) {
    const HBITMAP gone = kgdi::CreateBitmap(KImage{1, 1, {0xFFFFFFFF}});
    ASSERT_TRUE(DeleteObject(gone));
    std::vector<KMenuEntryView> entries{String(1, "Gone"), String(2, "Checked, gone")};
    entries[0].bmpUnchecked = gone;
    entries[1].checked = true;
    entries[1].bmpChecked = gone;
    KQtMenuLayout layout;
    layout.Build(entries);
    // With no picture to show, a checked entry shows the host's mark.
    EXPECT_EQ(Dump(layout), "0 children-display=submenu\n"
                            "  1 label=Gone\n"
                            "  2 label=Checked, gone toggle-state=1 toggle-type=checkmark\n");
}

// The same entry at the same place keeps its id, so a host changes nothing;
// any other gets a new one, so a click on an older layout never chooses
// another entry than the one it was on.
TEST_F(MenuLayoutTest, AnEntryKeepsItsIdOnlyWhereTheSameEntryStandsAgain) {
    KMenuEntryView sub;
    sub.kind = KMenuEntryView::Kind::kPopup;
    sub.text = "Sub";
    sub.children = {String(13, "Inner")};
    KQtMenuLayout layout;
    layout.Build({String(10, "One"), String(11, "Two"), Separator(), sub});
    // One 1, Two 2, separator 3, Sub 4, Inner 5
    ASSERT_EQ(layout.CommandOf(5), 13u);

    KMenuEntryView renamed = sub;
    renamed.text = "Renamed";
    KMenuEntryView disabled = String(10, "One");
    disabled.enabled = false;
    layout.Build({disabled, String(12, "Two"), Separator(), renamed});
    EXPECT_EQ(Dump(layout), "0 children-display=submenu\n"
                            "  1 enabled=false label=One\n" // the same entry, in another state
                            "  6 label=Two\n"               // another command
                            "  3 type=separator\n"
                            "  7 children-display=submenu label=Renamed\n"
                            "    8 label=Inner\n"); // below a submenu that is another
    EXPECT_EQ(layout.CommandOf(2), 0u);
    EXPECT_EQ(layout.CommandOf(5), 0u);
    EXPECT_EQ(layout.CommandOf(6), 12u);

    layout.Build({String(20, "Uno"), String(12, "Two")});
    EXPECT_FALSE(layout.Contains(1));
    EXPECT_EQ(layout.CommandOf(9), 20u);
    EXPECT_EQ(layout.CommandOf(6), 12u);
    EXPECT_FALSE(layout.Contains(3)) << "an entry that is no more";
}

TEST_F(MenuLayoutTest, AHostGetsTheSubtreeToTheDepthAndWithThePropertiesItAsksFor) {
    KMenuEntryView sub;
    sub.kind = KMenuEntryView::Kind::kPopup;
    sub.text = "Sub";
    sub.enabled = false;
    KMenuEntryView inner = sub;
    inner.text = "Inner";
    inner.children.push_back(String(3, "Leaf"));
    sub.children.push_back(String(2, "Child"));
    sub.children.push_back(inner);
    KQtMenuLayout layout;
    layout.Build({String(1, "Top"), sub});
    // ids: Top 1, Sub 2, Child 3, Inner 4, Leaf 5
    EXPECT_EQ(Dump(layout, 0, 0), "0 children-display=submenu\n");
    EXPECT_EQ(Dump(layout, 0, 1, {QStringLiteral("label")}), "0\n"
                                                             "  1 label=Top\n"
                                                             "  2 label=Sub\n");
    EXPECT_EQ(Dump(layout, 2, -1, {QStringLiteral("enabled"), QStringLiteral("nothing")}),
              "2 enabled=false\n  3\n  4 enabled=false\n    5\n");
    EXPECT_EQ(Dump(layout, 4, 1), "4 children-display=submenu enabled=false label=Inner\n"
                                  "  5 label=Leaf\n");
    EXPECT_EQ(Dump(layout, 99), "") << "an id not in the layout";
    ASSERT_TRUE(layout.Properties(5, {}));
    EXPECT_EQ(layout.Properties(5, {})->value(QStringLiteral("label")).toString(), "Leaf");
    EXPECT_FALSE(layout.Properties(99, {}));
}

TEST_F(MenuLayoutTest, AnEmptyPopupIsARootWithNoChildren) {
    KQtMenuLayout layout;
    EXPECT_EQ(Dump(layout), "0 children-display=submenu\n");
    layout.Build({String(1, "One")});
    layout.Build({});
    EXPECT_EQ(Dump(layout), "0 children-display=submenu\n");
}

} // namespace
