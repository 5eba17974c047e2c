/*
 * Turns a menu snapshot into a tree of nodes with ids and properties, and answers lookups by id
 * from it. Build() makes a whole new tree while the one before is still at hand, so that entries
 * which did not change can take over their ids and pictures already encoded as PNG are used again.
 * Once the new tree is in place, an index of pointers into it is made. Lookups go through that
 * index or the table of commands and return values, so what a caller holds stays good after the
 * next Build().
 */
#include "platform/desktop/qt/qt_menu_layout.h"

#include "platform/desktop/qt/qt_images.h"

#include <QBuffer>
#include <QImage>

#include <limits>

namespace {

const QString kLabel = QStringLiteral("label");
const QString kEnabled = QStringLiteral("enabled");
const QString kType = QStringLiteral("type");
const QString kChildrenDisplay = QStringLiteral("children-display");
const QString kToggleType = QStringLiteral("toggle-type");
const QString kToggleState = QStringLiteral("toggle-state");
const QString kIconData = QStringLiteral("icon-data");

// An empty list of names means all properties; a name the node does not have is left out of the
// result.
QVariantMap Only(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) {
        return properties;
    }
    QVariantMap kept;
    for (const QString& name : names) {
        const auto at = properties.constFind(name);
        if (at != properties.cend()) {
            kept.insert(name, *at);
        }
    }
    return kept;
}

} // namespace

KQtMenuLayout::KQtMenuLayout() {
    m_root.properties.insert(kChildrenDisplay, QStringLiteral("submenu"));
    // Indexed at once, so that the root can be looked up before the first Build().
    Index(m_root);
}

// "&File" becomes "_File", "a_b" becomes "a__b" and "A&&B" becomes "A&B". An '&' at the very end
// marks nothing and stays as it is.
QString KQtMenuLayout::Label(const std::string& text) {
    std::string label;
    label.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&' && i + 1 < text.size()) {
            // "&&" is a plain '&'; '&' before anything else marks what follows.
            label += text[i + 1] == '&' ? '&' : '_';
            // The second '&' is used up here. Any other character is left for the next round, so
            // that a '_' after a mark is still doubled: "&_x" gives "___x".
            if (text[i + 1] == '&') {
                ++i;
            }
        } else if (c == '_') {
            label += "__";
        } else {
            label += c;
        }
    }
    return QString::fromUtf8(label);
}

void KQtMenuLayout::Build(const std::vector<KMenuEntryView>& entries) {
    std::unordered_map<std::uint32_t, QByteArray> pictures;
    // This copy keeps the old nodes alive after m_root is replaced, for the pointers ChildAt()
    // gives out.
    const KQtDbusMenuNode before = m_root; // shared, not copied
    std::unordered_map<int, UINT> commands;
    // Leaves m_commands empty for Make() to fill, while IdFor() compares with the old commands.
    commands.swap(m_commands);
    KQtDbusMenuNode root;
    root.properties.insert(kChildrenDisplay, QStringLiteral("submenu"));
    root.children.reserve(static_cast<qsizetype>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        root.children.push_back(Make(entries[i], {ChildAt(&before, i), &commands}, pictures));
    }
    // The root moves to its final place before it is indexed: an index made from the local one
    // would point to a node that is gone on return.
    m_root = std::move(root);
    m_pictures = std::move(pictures); // only the pictures still shown are kept
    m_index.clear();
    Index(m_root);
}

const KQtDbusMenuNode* KQtMenuLayout::ChildAt(const KQtDbusMenuNode* node, std::size_t at) {
    return node && at < static_cast<std::size_t>(node->children.size())
               ? &node->children[static_cast<qsizetype>(at)]
               : nullptr;
}

// Entries are compared by place only. If A and B become X, A, B, then X is held against A, A
// against B, and B against nothing, so all three get new ids. Whether an entry is enabled, checked
// or has another picture is not compared, so such a change keeps the id.
int KQtMenuLayout::IdFor(const KMenuEntryView& entry, const QString& label, Before before) {
    if (const KQtDbusMenuNode* was = before.node) {
        const QVariantMap& p = was->properties;
        const auto command = before.commands->find(was->id);
        // A string with command 0 is never put in the table, so a missing entry reads as 0 and
        // still matches.
        const UINT wasCommand = command == before.commands->end() ? 0 : command->second;
        bool same = false;
        switch (entry.kind) {
        case KMenuEntryView::Kind::kSeparator:
            same = p.contains(kType);
            break;
        case KMenuEntryView::Kind::kPopup:
            same = p.contains(kChildrenDisplay) && p.value(kLabel).toString() == label;
            break;
        case KMenuEntryView::Kind::kString:
            same = !p.contains(kType) && !p.contains(kChildrenDisplay) &&
                   p.value(kLabel).toString() == label && wasCommand == entry.id;
            break;
        }
        if (same) {
            return was->id;
        }
    }
    // Ids go round long before they could meet one still shown.
    m_lastId = m_lastId == std::numeric_limits<int>::max() ? 1 : m_lastId + 1;
    return m_lastId;
}

KQtDbusMenuNode KQtMenuLayout::Make(const KMenuEntryView& entry, Before before,
                                    std::unordered_map<std::uint32_t, QByteArray>& pictures) {
    KQtDbusMenuNode node;
    QVariantMap& p = node.properties;
    if (entry.kind == KMenuEntryView::Kind::kSeparator) {
        node.id = IdFor(entry, QString(), before);
        p.insert(kType, QStringLiteral("separator"));
        return node;
    }
    const QString label = Label(entry.text);
    // The id is taken before the children are made, as they need to know whether it was kept.
    node.id = IdFor(entry, label, before);
    p.insert(kLabel, label);
    if (!entry.enabled) {
        p.insert(kEnabled, false);
    }
    const HBITMAP picture = entry.checked ? entry.bmpChecked : entry.bmpUnchecked;
    const QByteArray png = picture ? Picture(picture, pictures) : QByteArray();
    // A picture that could not be made into a PNG counts as none, so a checked entry then falls
    // back to the check mark.
    if (!png.isEmpty()) {
        p.insert(kIconData, png);
    } else if (entry.checked) {
        p.insert(kToggleType, QStringLiteral("checkmark"));
        p.insert(kToggleState, 1);
    }
    if (entry.kind == KMenuEntryView::Kind::kPopup) {
        p.insert(kChildrenDisplay, QStringLiteral("submenu"));
        node.children.reserve(static_cast<qsizetype>(entry.children.size()));
        // Only a submenu that kept its id keeps the ids below it.
        const KQtDbusMenuNode* was =
            before.node && before.node->id == node.id ? before.node : nullptr;
        for (std::size_t i = 0; i < entry.children.size(); ++i) {
            node.children.push_back(
                Make(entry.children[i], {ChildAt(was, i), before.commands}, pictures));
        }
    } else if (entry.id != 0) {
        m_commands.emplace(node.id, entry.id);
    }
    return node;
}

// Looks first among the pictures of the layout being built, then among those of the one before,
// and encodes only when both lack the handle.
QByteArray KQtMenuLayout::Picture(HBITMAP bitmap,
                                  std::unordered_map<std::uint32_t, QByteArray>& pictures) {
    const std::uint32_t key = bitmap.Value();
    if (const auto done = pictures.find(key); done != pictures.end()) {
        return done->second;
    }
    QByteArray png;
    if (const auto kept = m_pictures.find(key); kept != m_pictures.end()) {
        png = kept->second;
    } else if (const KImage* image = kgdi::BitmapImage(bitmap)) {
        const QImage pixels = KQtImage(*image);
        if (!pixels.isNull()) {
            QBuffer out(&png);
            out.open(QIODevice::WriteOnly);
            pixels.save(&out, "PNG");
        }
    }
    // An empty result is stored too, so a bitmap that gave no PNG is not tried again while layouts
    // go on showing it.
    pictures.emplace(key, png);
    return png;
}

// The pointers hold only as long as no node of the tree is moved or changed.
void KQtMenuLayout::Index(const KQtDbusMenuNode& node) {
    m_index.emplace(node.id, &node);
    for (const KQtDbusMenuNode& child : node.children) {
        Index(child);
    }
}

// Depth 0 gives the node alone and 1 adds its children, each cut at depth 0. A negative depth is
// passed down as it is and so never runs out.
KQtDbusMenuNode KQtMenuLayout::Cut(const KQtDbusMenuNode& node, int depth,
                                   const QStringList& names) {
    if (depth < 0 && names.isEmpty()) {
        return node; // the whole tree, shared rather than copied
    }
    KQtDbusMenuNode cut;
    cut.id = node.id;
    cut.properties = Only(node.properties, names);
    if (depth != 0) {
        cut.children.reserve(node.children.size());
        for (const KQtDbusMenuNode& child : node.children) {
            cut.children.push_back(Cut(child, depth < 0 ? depth : depth - 1, names));
        }
    }
    return cut;
}

std::optional<KQtDbusMenuNode> KQtMenuLayout::Node(int id, int depth,
                                                   const QStringList& names) const {
    const auto at = m_index.find(id);
    if (at == m_index.end()) {
        return std::nullopt;
    }
    return Cut(*at->second, depth, names);
}

std::optional<QVariantMap> KQtMenuLayout::Properties(int id, const QStringList& names) const {
    const auto at = m_index.find(id);
    if (at == m_index.end()) {
        return std::nullopt;
    }
    return Only(at->second->properties, names);
}

UINT KQtMenuLayout::CommandOf(int id) const {
    const auto at = m_commands.find(id);
    return at == m_commands.end() ? 0 : at->second;
}

// `label` is compared in its converted form, as Label() returns it. Command 0 is never found, as
// it is not in the table.
bool KQtMenuLayout::Holds(UINT command, const QString& label) const {
    for (const auto& [id, chosen] : m_commands) {
        // Ids in m_commands come from nodes of the current tree, so at() finds each of them in the
        // index.
        if (chosen == command &&
            m_index.at(id)->properties.value(QStringLiteral("label")).toString() == label) {
            return true;
        }
    }
    return false;
}
