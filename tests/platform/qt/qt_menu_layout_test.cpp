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

// Feeds hand-built trees of menu entries to a KQtMenuLayout and compares what it gives back with
// expected text, ids and commands. Build takes the whole tree; Node, Properties and
// GroupProperties then read nodes by id, and CommandOf turns an id back into the program's
// command. Build can be called again on the same layout, and ids carry over from one call to the
// next, so several tests depend on the order of their builds. Dump writes a subtree as indented
// lines for comparison. The later tests push levels, labels, pictures, depth and total size past
// their limits and check what is shown instead.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// One row of the label table: the program's text, with '&' before a mnemonic, and the label
// expected for the host, with '_' in its place. Both are UTF-8.
struct LabelCase {
    const char* text;
    const char* label;
};

// "text -> label", each byte that is no printable ASCII as \xHH: the row's
// name stays the same from build to build, and readable.
void PrintTo(const LabelCase& c, std::ostream* os) {
    const auto bytes = [os](const char* text) {
        for (const char* at = text; *at; ++at) {
            // Where char is signed, a byte such as 0xC3 would be negative, would pass for less
            // than a space, and would index before the digit table below.
            const auto byte = static_cast<unsigned char>(*at);
            if (byte >= ' ' && byte < 0x7f) {
                *os << *at;
            } else {
                // The high four bits choose the first digit and the low four the second: 0xC3
                // gives 12 and 3, printed as \xC3.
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

// A literal underscore is doubled, since a single one marks the mnemonic. Pairs of '&' are taken
// from the left: in "&&&Both" the first two give one '&' and the third marks the B. "a_&b" gets
// two underscores for the literal one and a third for the mark. An '&' with nothing after it stays
// as it is.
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
            // Qt reads this variable while the application object is being made, so it has to be
            // set first. With the offscreen platform the tests need no display.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "qt_menu_layout_test";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv); // lives as long as the process
        }
    }
    void SetUp() override { KTestingResetPlatform(); }

    // Leaves kind, enabled and the other fields at their defaults, which the layout shows as a
    // plain entry with nothing but a label.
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
        // The property map is ordered by key, so the line comes out the same whatever order the
        // layout filled it in.
        for (auto at = node.properties.cbegin(); at != node.properties.cend(); ++at) {
            out += " " + at.key().toStdString() + "=";
            // PNG bytes would be unreadable in a failure message, so the picture is decoded and
            // reduced to its size and the colour of its first pixel. 0xFF00FF00 is opaque green.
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
    // With the defaults this asks for the root, to any depth, with all its properties. An id that
    // is not in the layout gives an empty string, which no existing node can, as each writes at
    // least its id.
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
    // Both pictures are set, but the entry is not checked, so the unchecked one applies. Entry 103
    // below is checked and has only the checked one, which then replaces the host's checkmark.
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
    // A first build numbers entries from 1 as they are met, going into a submenu before the entry
    // after it: More is 6, its children are 7 and 8, and the default entry is 9. The root is 0.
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
    // Only an entry that can be chosen has a command. The root 0, the separator 5, the submenu 6
    // and the unknown id 42 all give 0.
    for (const auto& [id, command] : std::vector<std::pair<int, UINT>>{
             {1, 100}, {2, 101}, {3, 102}, {7, 104}, {9, 105}, {0, 0}, {5, 0}, {6, 0}, {42, 0}}) {
        EXPECT_EQ(layout.CommandOf(id), command) << "entry " << id;
    }
}

TEST_F(MenuLayoutTest, ABitmapThatIsGoneOrEmptyGivesNoPicture) {
    const HBITMAP gone = kgdi::CreateBitmap(KImage{1, 1, {0xFFFFFFFF}});
    // The entries below keep the value of a handle whose bitmap no longer exists, so Build meets a
    // handle it cannot turn into a picture.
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

    // Only the submenu's text changes. Its child is the same as before and still gets a new id,
    // because the submenu above it counts as another entry.
    KMenuEntryView renamed = sub;
    renamed.text = "Renamed";
    KMenuEntryView disabled = String(10, "One");
    disabled.enabled = false;
    // Ids 1 to 5 are used up, so new entries go on from 6, even though 2, 4 and 5 have become
    // free.
    layout.Build({disabled, String(12, "Two"), Separator(), renamed});
    EXPECT_EQ(Dump(layout), "0 children-display=submenu\n"
                            "  1 enabled=false label=One\n" // the same entry, in another state
                            "  6 label=Two\n"               // another command
                            "  3 type=separator\n"
                            "  7 children-display=submenu label=Renamed\n"
                            "    8 label=Inner\n"); // below a submenu that is another
    // Clicks on the entries that were replaced arrive with their old ids and must choose nothing,
    // not the entry now in that place.
    EXPECT_EQ(layout.CommandOf(2), 0u);
    EXPECT_EQ(layout.CommandOf(5), 0u);
    EXPECT_EQ(layout.CommandOf(6), 12u);

    // Another command and text at the first place take the next number, 9, while Two stands where
    // it stood and keeps 6. The ids of entries that have gone are not handed out again.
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
    // Copied while sub has no children yet, so inner takes over its kind and disabled state only.
    // Inner's leaf is added before inner is itself copied into sub; added later, it would not be
    // seen.
    KMenuEntryView inner = sub;
    inner.text = "Inner";
    inner.children.push_back(String(3, "Leaf"));
    sub.children.push_back(String(2, "Child"));
    sub.children.push_back(inner);
    KQtMenuLayout layout;
    layout.Build({String(1, "Top"), sub});
    // ids: Top 1, Sub 2, Child 3, Inner 4, Leaf 5
    EXPECT_EQ(Dump(layout, 0, 0), "0 children-display=submenu\n");
    // A depth of 1 gives the root's children but not theirs, and the list of names drops
    // everything but labels, even the mark that an entry has a submenu.
    EXPECT_EQ(Dump(layout, 0, 1, {QStringLiteral("label")}), "0\n"
                                                             "  1 label=Top\n"
                                                             "  2 label=Sub\n");
    // An unknown name is passed over. Child and Leaf are enabled, which is the default and is not
    // written, so they appear with their ids alone.
    EXPECT_EQ(Dump(layout, 2, -1, {QStringLiteral("enabled"), QStringLiteral("nothing")}),
              "2 enabled=false\n  3\n  4 enabled=false\n    5\n");
    EXPECT_EQ(Dump(layout, 4, 1), "4 children-display=submenu enabled=false label=Inner\n"
                                  "  5 label=Leaf\n");
    EXPECT_EQ(Dump(layout, 99), "") << "an id not in the layout";
    ASSERT_TRUE(layout.Properties(5, {}));
    EXPECT_EQ(layout.Properties(5, {})->value(QStringLiteral("label")).toString(), "Leaf");
    EXPECT_FALSE(layout.Properties(99, {}));
}

// A level longer than a host can show is its first entries, one entry for
// the rest, and its last ones, where a menu keeps what it always has; its
// entries choose as in the popup, and keep their ids as any other.
TEST_F(MenuLayoutTest, ALongLevelIsItsHeadAnEntryForTheRestAndItsTail) {
    // Command and number in the label are the same for each item, so a label in the result tells
    // which command to expect.
    const auto items = [](UINT count) {
        std::vector<KMenuEntryView> entries;
        for (UINT i = 1; i <= count; ++i) {
            entries.push_back(String(i, ("Item " + std::to_string(i)).c_str()));
        }
        return entries;
    };
    std::vector<KMenuEntryView> entries = items(200000);
    KMenuEntryView sub;
    sub.kind = KMenuEntryView::Kind::kPopup;
    sub.text = "Sub";
    sub.children = items(3000);
    // The submenu takes index 0, so that Item n stands at index n of the root's level. The checks
    // below rely on this.
    entries.insert(entries.begin(), sub);

    KQtMenuLayout layout;
    layout.Build(entries);
    const std::optional<KQtDbusMenuNode> root = layout.Node(0, -1, {});
    ASSERT_TRUE(root);
    constexpr qsizetype kShown = KQtMenuLayout::kLevelEntries;
    // A long level is kHead entries, one for the rest, then the tail. The labels below fix the
    // numbers: Item 990 is the last of 991 in the head, and Items 199993 to 200000 are the 8 of
    // the tail. That makes 1000 shown, and 200001 - 991 - 8 = 199002 left out.
    constexpr qsizetype kHead = kShown - KQtMenuLayout::kTailEntries - 1;
    ASSERT_EQ(root->children.size(), kShown);
    ASSERT_EQ(root->children[0].children.size(), kShown) << "a submenu's level too";
    const auto label = [](const KQtDbusMenuNode& node) {
        return node.properties.value(QStringLiteral("label")).toString().toStdString();
    };
    const KQtDbusMenuNode& rest = root->children[kHead];
    EXPECT_EQ(label(rest), "\xE2\x80\xA6 and 199002 more"); // of the 200,001 entries
    // The entry for the rest is only information: it is disabled, and its id gives no command
    // should a click on it come back all the same.
    EXPECT_EQ(rest.properties.value(QStringLiteral("enabled")), QVariant(false));
    EXPECT_EQ(layout.CommandOf(rest.id), 0u);
    EXPECT_EQ(label(root->children[kHead - 1]), "Item 990");
    EXPECT_EQ(label(root->children[kHead + 1]), "Item 199993");
    EXPECT_EQ(label(root->children.back()), "Item 200000");
    EXPECT_EQ(layout.CommandOf(root->children.back().id), 200000u);
    EXPECT_EQ(label(root->children[0].children[kHead]), "\xE2\x80\xA6 and 2001 more");
    EXPECT_FALSE(layout.Holds(5000, QStringLiteral("Item 5000"))) << "an entry left out";
    EXPECT_LE(layout.Bytes(), KQtMenuLayout::kMaxBytes);

    // One more item: the head and the end stay where they stood.
    const int firstId = root->children[1].id;
    const int exitId = root->children.back().id;
    // Goes in just before the last item, which stays last and keeps its id. The new one therefore
    // shows as the last but one, and the number left out grows by one to 199003.
    entries.insert(entries.end() - 1, String(7, "Inserted"));
    layout.Build(entries);
    const std::optional<KQtDbusMenuNode> again = layout.Node(0, 1, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->children[1].id, firstId);
    EXPECT_EQ(label(again->children[kHead]), "\xE2\x80\xA6 and 199003 more");
    EXPECT_EQ(again->children.back().id, exitId);
    EXPECT_EQ(label(again->children[kShown - 2]), "Inserted");
}

TEST_F(MenuLayoutTest, ALongLabelIsCutOnACharacterAndAHugePictureIsLeftOut) {
    std::string umlauts;
    for (int i = 0; i < 3000; ++i) {
        umlauts += "\xC3\xBC"; // two bytes each
    }
    // Noise hardly compresses, so the PNG stays large. A picture of one colour with the same
    // dimensions would shrink to very little and might be kept.
    std::vector<std::uint32_t> noise(400 * 400);
    std::uint32_t seed = 1;
    for (std::uint32_t& pixel : noise) {
        // Unsigned arithmetic wraps round, so the same noise comes out on each run and platform.
        seed = seed * 1664525u + 1013904223u;
        pixel = seed | 0xFF000000u;
    }
    std::vector<KMenuEntryView> entries{String(1, ("x" + umlauts).c_str()),
                                        String(2, (std::string(1023, 'a') + "&b").c_str()),
                                        String(3, "Checked, pictured hugely")};
    entries[2].checked = true;
    entries[2].bmpChecked = kgdi::CreateBitmap(KImage{400, 400, noise});
    KQtMenuLayout layout;
    layout.Build(entries);
    const QString cut = layout.Properties(1, {})->value(QStringLiteral("label")).toString();
    // The label has 6001 bytes and is cut at 1024. That would split the 512th umlaut, since x and
    // 511 umlauts take 1 + 1022 = 1023 bytes, so the cut falls back to 1023 before the ellipsis is
    // added.
    EXPECT_EQ(cut, QString::fromUtf8("x" + umlauts.substr(0, 1022) + "\xE2\x80\xA6"));
    // Cut after the '&', which would mark the ellipsis.
    EXPECT_EQ(layout.Properties(2, {})->value(QStringLiteral("label")).toString(),
              QString::fromUtf8(std::string(1023, 'a') + "\xE2\x80\xA6"));
    // The checked picture is too large to send, so the entry falls back to the host's checkmark
    // instead of losing its state.
    EXPECT_EQ(Dump(layout, 3), "3 label=Checked, pictured hugely toggle-state=1 "
                               "toggle-type=checkmark\n");
}

// Many long levels, each within what a level may show, and all of them far
// over what a reply may be: the levels nearest the root come first, each
// whole or as one entry for it, then the pictures level by level.
TEST_F(MenuLayoutTest, TheWholeStaysWithinTheBoundTheLevelsNearestTheRootFirst) {
    const HBITMAP ball =
        kgdi::CreateBitmap(KImage{3, 2, std::vector<std::uint32_t>(6, 0xFF00FF00)});
    std::vector<KMenuEntryView> entries;
    UINT command = 1;
    for (int s = 0; s < 40; ++s) {
        KMenuEntryView sub;
        sub.kind = KMenuEntryView::Kind::kPopup;
        sub.text = "Sub " + std::to_string(s);
        sub.bmpUnchecked = ball;
        // 990 entries stay under the 1000 a level may show, so none is shortened for its length.
        // With 1000 bytes of text each, one submenu holds about 990,000 bytes of labels and all
        // forty about 39.6 million.
        for (int i = 0; i < 990; ++i) {
            sub.children.push_back(String(command++, std::string(1000, 'x').c_str()));
            sub.children.back().bmpUnchecked = ball;
            // The first entry of each submenu is checked, so that a missing picture shows itself
            // there as a checkmark.
            sub.children.back().checked = i == 0;
            sub.children.back().bmpChecked = ball;
        }
        entries.push_back(sub);
    }
    KQtMenuLayout layout;
    layout.Build(entries);
    EXPECT_LE(layout.Bytes(), KQtMenuLayout::kMaxBytes);
    const std::optional<KQtDbusMenuNode> root = layout.Node(0, -1, {});
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 40);
    const QString iconData = QStringLiteral("icon-data");
    std::size_t whole = 0;
    for (const KQtDbusMenuNode& sub : root->children) {
        EXPECT_TRUE(sub.properties.contains(iconData)) << "the root's pictures go first";
        if (sub.children.size() == 990) {
            // The index of this submenu has to equal the number of whole ones before it. The whole
            // levels thus form one unbroken run from the first submenu on.
            EXPECT_EQ(whole, static_cast<std::size_t>(&sub - &root->children[0]))
                << "a level after one left out";
            ++whole;
            continue;
        }
        ASSERT_EQ(sub.children.size(), 1);
        EXPECT_EQ(sub.children[0].properties.value(QStringLiteral("label")).toString(),
                  QString::fromUtf8("\xE2\x80\xA6 and 990 more"));
    }
    // At least one level kept and at least one left out: otherwise the loop above would have
    // tested only one of its two branches.
    EXPECT_GT(whole, 0u);
    EXPECT_LT(whole, 40u);
    // The first submenu's pictures fit, the last whole one's did not: its
    // checked entry shows the host's mark instead.
    EXPECT_TRUE(root->children[0].children[1].properties.contains(iconData));
    // The last whole submenu is at index whole - 1, and its child 0 is the checked one.
    const QVariantMap& lastChecked = root->children[qsizetype(whole - 1)].children[0].properties;
    EXPECT_FALSE(lastChecked.contains(iconData));
    EXPECT_EQ(lastChecked.value(QStringLiteral("toggle-state")), QVariant(1));
    // What was left out chooses nothing.
    EXPECT_EQ(layout.CommandOf(root->children.back().children[0].id), 0u);
    // The counter stands one past the last command given out, so this asks for the final entry of
    // the last submenu, which was left out.
    EXPECT_FALSE(layout.Holds(command - 1, QString::fromStdString(std::string(1000, 'x'))));
}

// The bus takes no message nested much more than twenty levels deep.
TEST_F(MenuLayoutTest, ASubmenuTooDeepIsOneEntryForWhatItHolds) {
    KMenuEntryView deep;
    deep.kind = KMenuEntryView::Kind::kPopup;
    deep.text = "Deepest";
    deep.children = {String(1, "One"), String(2, "Two")};
    // Wraps the menu forty times, each time copying the tree so far into a new outer submenu,
    // which gives 41 submenus one inside the other.
    for (int i = 0; i < 40; ++i) {
        KMenuEntryView outer;
        outer.kind = KMenuEntryView::Kind::kPopup;
        outer.text = "Level";
        outer.children = {deep};
        deep = outer;
    }
    KQtMenuLayout layout;
    layout.Build({deep});
    std::optional<KQtDbusMenuNode> node = layout.Node(0, -1, {});
    ASSERT_TRUE(node);
    std::size_t level = 0;
    for (; !node->children.isEmpty(); ++level) {
        ASSERT_EQ(node->children.size(), 1);
        node = node->children[0];
    }
    // The entry that stands for the rest lies one step below the deepest level allowed, hence the
    // 1 added. Its count covers only the entries directly in the level it replaces: one submenu,
    // not what is inside that.
    EXPECT_EQ(level, KQtMenuLayout::kDeepestLevel + 1);
    EXPECT_EQ(node->properties.value(QStringLiteral("label")).toString(),
              QString::fromUtf8("\xE2\x80\xA6 and 1 more"));
}

TEST_F(MenuLayoutTest, GroupPropertiesGiveEachEntryOnceInTheOrderAsked) {
    KQtMenuLayout layout;
    layout.Build({String(10, "One"), String(11, "Two")});
    // After the two inserts the list reads 2, 99, 1 and then 2 over and over. The unknown 99 is
    // skipped and the repeats add nothing, so the answer is 2 and then 1, in the order each was
    // first asked for.
    QList<int> ids(100000, 2);
    ids.insert(1, 99);
    ids.insert(2, 1);
    const KQtDbusMenuPropertiesList found = layout.GroupProperties(ids, {QStringLiteral("label")});
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].id, 2);
    EXPECT_EQ(found[0].properties.value(QStringLiteral("label")).toString(), "Two");
    EXPECT_EQ(found[1].id, 1);
}

TEST_F(MenuLayoutTest, AnEmptyPopupIsARootWithNoChildren) {
    KQtMenuLayout layout;
    // The root is there before the first Build, so a host that asks early gets a valid empty menu.
    EXPECT_EQ(Dump(layout), "0 children-display=submenu\n");
    layout.Build({String(1, "One")});
    // Building from an empty list has to drop the entry of the build before it, not leave the old
    // menu standing.
    layout.Build({});
    EXPECT_EQ(Dump(layout), "0 children-display=submenu\n");
}

} // namespace
