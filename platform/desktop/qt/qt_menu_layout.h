// A popup snapshot as a menu that a host draws: the tree of entries with the
// properties of the menu interface. Labels carry the mnemonic as '_' (the
// program's '&'; a plain '_' doubled, "&&" a plain '&'); separators have the
// type "separator"; a submenu shows its children as a "submenu"; a disabled
// entry is "enabled" false; a checked entry without a picture is a checkmark
// that is on; an entry's picture (the one for its state) is "icon-data", a
// PNG. Properties at their default value are left out, as the interface
// allows. The root is id 0. An entry that stands where one of the layout
// before stood, of the same kind, with the same label and command, keeps its
// id (a host then changes nothing of what it shows); any other entry gets an
// id never given before, so that a click on an entry of an older layout
// never chooses another entry.
//
// What a host gets is bounded, whatever the popup: every reply made from the
// layout (the whole of it, a part, the properties of any entries) is at most
// kMaxBytes as it travels, well below what a session bus takes (a bus
// daemon drops a connection that sends more, and the item with it). So:
//  - a level of more than kLevelEntries entries is its first ones, one
//    disabled entry "… and N more" and its last kTailEntries (where a menu
//    keeps what it always has: the program's About, Options and Exit);
//  - a submenu more than kDeepestLevel levels below the root is the one
//    entry "… and N more" (the bus takes no message nested much deeper);
//  - a label is cut after kLabelBytes bytes of its text, a picture bigger
//    than kPictureBytes as a PNG is left out;
//  - should the whole still be too big (many long levels), the levels are
//    taken nearest the root first, each whole or not at all: a level left
//    out is the one entry "… and N more" below its submenu. Then the
//    pictures, level by level in the same order, as long as they fit.
// A host asking for the whole of a big menu so gets one it can show, its
// own entries at its end; the entries it shows are the program's, and a
// click on any of them chooses what the program's popup would.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt/qt_dbus_types.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class KQtMenuLayout {
public:
    // A quarter of the 32 MiB a bus daemon takes in a message unless its
    // configuration says otherwise (Debian's session bus says 1,000,000,000,
    // which the protocol's own 128 MiB caps; a bus started with a
    // configuration of its own, as the tests' private buses are, keeps
    // 32 MiB). Headers and the reply's own words come on top of it.
    static constexpr std::size_t kMaxBytes = 8u << 20;
    static constexpr std::size_t kLevelEntries = 1000;
    static constexpr std::size_t kTailEntries = 8;
    static constexpr std::size_t kDeepestLevel = 16; // the root's entries are level 1
    static constexpr std::size_t kLabelBytes = 1024;
    static constexpr qsizetype kPictureBytes = 64 << 10;

    KQtMenuLayout();

    // The program's menu text as a label: mnemonics as the interface marks
    // them; every other byte is UTF-8 text and stays as it is.
    static QString Label(const std::string& text);

    // Replaces the layout by the entries of `entries`.
    void Build(const std::vector<KMenuEntryView>& entries);

    // Entry `id` with its entries `depth` levels down (-1: all of them), each
    // with the properties named in `names` only (all when it is empty);
    // nothing for an id that is not in the layout.
    std::optional<KQtDbusMenuNode> Node(int id, int depth, const QStringList& names) const;
    std::optional<QVariantMap> Properties(int id, const QStringList& names) const;
    // The properties of each entry of `ids` that is in the layout, once
    // however often it is asked for, in the order first asked.
    KQtDbusMenuPropertiesList GroupProperties(const QList<int>& ids,
                                              const QStringList& names) const;
    // The whole layout, for comparing it with another.
    const KQtDbusMenuNode& Root() const { return m_root; }
    // At least what the whole layout takes as it travels.
    std::size_t Bytes() const { return m_bytes; }
    bool Contains(int id) const { return m_index.contains(id); }
    // The command a click on entry `id` chooses: 0 for the root, a
    // separator, a submenu or an id that is not in the layout.
    UINT CommandOf(int id) const;
    // An entry chooses `command` and shows `label`.
    bool Holds(UINT command, const QString& label) const;

private:
    struct Before {
        const KQtDbusMenuNode* node = nullptr; // at the same place in the layout before
        const std::unordered_map<int, UINT>* commands = nullptr;
    };
    // What one Build carries along: the pictures made so far, and how many
    // entries each submenu (by id) had in the popup.
    struct Making {
        std::unordered_map<std::uint32_t, QByteArray> pictures;
        std::unordered_map<int, std::size_t> levels;
        std::unordered_set<int> checkedPictured; // shown checked by their picture alone
    };
    // `level`: how far below the root the entry, or the level, is.
    KQtDbusMenuNode Make(const KMenuEntryView& entry, std::size_t level, Before before,
                         Making& making);
    void MakeLevel(KQtDbusMenuNode& parent, const std::vector<KMenuEntryView>& entries,
                   std::size_t level, Before before, Making& making);
    KQtDbusMenuNode LeftOut(std::size_t count, Before before);
    int IdFor(const KMenuEntryView& entry, const QString& label, Before before);
    static const KQtDbusMenuNode* ChildAt(const KQtDbusMenuNode* node, std::size_t at);
    QByteArray Picture(HBITMAP bitmap, Making& making);
    void Fit(Making& making);
    void Index(const KQtDbusMenuNode& node);
    static KQtDbusMenuNode Cut(const KQtDbusMenuNode& node, int depth, const QStringList& names);

    KQtDbusMenuNode m_root;
    std::size_t m_bytes = 0;
    int m_lastId = 0;
    std::unordered_map<int, const KQtDbusMenuNode*> m_index; // into m_root, which stays unchanged
    std::unordered_map<int, UINT> m_commands;
    // The PNG of every picture of the current layout, by bitmap handle: a
    // handle is never given again to another bitmap, and a bitmap does not
    // change once made.
    std::unordered_map<std::uint32_t, QByteArray> m_pictures;
};
