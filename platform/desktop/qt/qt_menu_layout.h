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
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt/qt_dbus_types.h"

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class KQtMenuLayout {
public:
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
    KQtDbusMenuNode Make(const KMenuEntryView& entry, Before before,
                         std::unordered_map<std::uint32_t, QByteArray>& pictures);
    int IdFor(const KMenuEntryView& entry, const QString& label, Before before);
    static const KQtDbusMenuNode* ChildAt(const KQtDbusMenuNode* node, std::size_t at);
    QByteArray Picture(HBITMAP bitmap, std::unordered_map<std::uint32_t, QByteArray>& pictures);
    void Index(const KQtDbusMenuNode& node);
    static KQtDbusMenuNode Cut(const KQtDbusMenuNode& node, int depth, const QStringList& names);

    KQtDbusMenuNode m_root;
    int m_lastId = 0;
    std::unordered_map<int, const KQtDbusMenuNode*> m_index; // into m_root, which stays unchanged
    std::unordered_map<int, UINT> m_commands;
    // The PNG of every picture of the current layout, by bitmap handle: a
    // handle is never given again to another bitmap, and a bitmap does not
    // change once made.
    std::unordered_map<std::uint32_t, QByteArray> m_pictures;
};
