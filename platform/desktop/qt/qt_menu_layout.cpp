/*
 * Turns a snapshot of menu entries into a tree of D-Bus menu nodes, kept within limits on depth,
 * entries to a level and bytes, and answers lookups by node id. Build makes the tree through
 * MakeLevel and Make, which call each other for submenus, then Fit trims it to the byte limit, and
 * Index maps the ids of what is left. IdFor compares each entry with the one at the same place in
 * the previous tree, so an unchanged entry keeps its id. The index points into the nodes of the
 * root, so the tree must not change after Index has run. The lookups read the result of the last
 * Build and answer unknown ids with an empty result or 0.
 */
#include "platform/desktop/qt/qt_menu_layout.h"

#include "platform/desktop/qt/qt_images.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <deque>
#include <limits>
#include <utility>

namespace {

// These keys are the property names of the D-Bus menu protocol. The menu's host reads them by
// their spelling, and Fit, IsSubmenu and IdFor tell entries apart by which of them are present.
const QString kLabel = QStringLiteral("label");
const QString kEnabled = QStringLiteral("enabled");
const QString kType = QStringLiteral("type");
const QString kChildrenDisplay = QStringLiteral("children-display");
const QString kToggleType = QStringLiteral("toggle-type");
const QString kToggleState = QStringLiteral("toggle-state");
const QString kIconData = QStringLiteral("icon-data");

// What travels besides the entries: the reply's revision, the root's
// words, and what the bus puts around a message's body.
constexpr std::size_t kReplyBytes = 64u << 10;
// An entry's own words as it travels, at most: its variant's signature,
// its id, the lengths of its two arrays and their padding.
constexpr std::size_t kEntryBytes = 64;

// At least what `text` takes as UTF-8, as it travels (a pair's four bytes
// are counted as six).
std::size_t Utf8Bytes(const QString& text) {
    // Counts UTF-16 units without converting the text: "é…" gives 2 + 3 = 5.
    std::size_t bytes = 0;
    for (const QChar c : text) {
        bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
    }
    return bytes;
}

// At most what one property takes in an a{sv}: the entry's padding, the
// key, the variant's signature and padding, and the value.
std::size_t PropertyBytes(const QString& key, const QVariant& value) {
    // The 32 covers padding and signature. For kEnabled the whole comes to 32 + 7 + 8 = 47; a
    // string also pays one byte for its closing null.
    std::size_t bytes = 32 + static_cast<std::size_t>(key.size());
    switch (value.typeId()) {
    case QMetaType::QString:
        return bytes + Utf8Bytes(value.toString()) + 1;
    case QMetaType::QByteArray:
        return bytes + static_cast<std::size_t>(value.toByteArray().size());
    default:
        return bytes + 8; // a bool or an int
    }
}

// An entry without its children, and without its picture unless asked.
std::size_t EntryBytes(const KQtDbusMenuNode& node, bool withPicture) {
    // A separator comes to 64 for the entry and 32 + 4 + 9 + 1 = 46 for its type, 110 in all.
    std::size_t bytes = kEntryBytes;
    for (auto at = node.properties.cbegin(); at != node.properties.cend(); ++at) {
        if (withPicture || at.key() != kIconData) {
            bytes += PropertyBytes(at.key(), at.value());
        }
    }
    return bytes;
}

// Counted apart from EntryBytes, because Fit places all the entries first and spends only what is
// left on pictures.
std::size_t PictureBytes(const KQtDbusMenuNode& node) {
    const auto at = node.properties.constFind(kIconData);
    return at == node.properties.cend() ? 0 : PropertyBytes(kIconData, *at);
}

// The host's check mark, for an entry that showed its state by its picture.
std::size_t CheckMarkBytes() {
    // 53 bytes for the type and 52 for the state, 105 in all.
    return PropertyBytes(kToggleType, QStringLiteral("checkmark")) + PropertyBytes(kToggleState, 1);
}

// The key alone marks a submenu, so one with no children counts as well.
bool IsSubmenu(const KQtDbusMenuNode& node) {
    return node.properties.contains(kChildrenDisplay);
}

// The label of the entry that stands for `count` entries left out.
std::string LeftOutText(std::size_t count) {
    // The bytes are the UTF-8 of an ellipsis: 5 gives "… and 5 more". The text has no '&' or '_',
    // so it can be used as a label without going through Label.
    return "\xE2\x80\xA6 and " + std::to_string(count) + " more";
}

// At most what that entry takes, whatever its count.
std::size_t LeftOutBytes() {
    // The largest count has the most digits, so this one figure holds for every level.
    return kEntryBytes +
           PropertyBytes(kLabel, QString::fromStdString(
                                     LeftOutText(std::numeric_limits<std::size_t>::max()))) +
           PropertyBytes(kEnabled, false);
}

// What an entry's text shows: cut after `bytes` on a character's first
// byte, with no '&' left at the end to mark the ellipsis after it.
std::string Shortened(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    // Reading text[end] is within range, as the text is longer than `bytes`. "aéb" cut at 2 would
    // split the é, so the cut goes back to 1 and gives "a…".
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    // Every trailing '&' goes, a whole "&&" too: "Save && Close" cut at 6 becomes "Save …". The
    // ellipsis comes on top of `bytes`, so the result can be up to three bytes longer than that.
    while (end > 0 && text[end - 1] == '&') {
        --end;
    }
    return text.substr(0, end) + "\xE2\x80\xA6";
}

// An empty list of names asks for all properties; a name the entry lacks is passed over.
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
    Index(m_root);
}

// Rewrites '&' marks as the '_' marks of the D-Bus menu and doubles each plain '_': "&Save_as"
// becomes "_Save__as", and "A && B" becomes "A & B".
QString KQtMenuLayout::Label(const std::string& text) {
    std::string label;
    label.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&' && i + 1 < text.size()) {
            // "&&" is a plain '&'; '&' before anything else marks what follows.
            label += text[i + 1] == '&' ? '&' : '_';
            if (text[i + 1] == '&') {
                ++i;
            }
        } else if (c == '_') {
            label += "__";
        } else {
            // A '&' at the very end marks nothing and comes here too, staying as it is.
            label += c;
        }
    }
    return QString::fromUtf8(label);
}

void KQtMenuLayout::Build(const std::vector<KMenuEntryView>& entries) {
    Making making;
    // Holds the old nodes alive after m_root is replaced, since the Before pointers used while
    // making the new tree point into them.
    const KQtDbusMenuNode before = m_root; // shared, not copied
    std::unordered_map<int, UINT> commands;
    // Make fills m_commands anew, while IdFor still needs the old commands to compare with.
    commands.swap(m_commands);
    KQtDbusMenuNode root;
    root.properties.insert(kChildrenDisplay, QStringLiteral("submenu"));
    MakeLevel(root, entries, 1, {&before, &commands}, making);
    m_root = std::move(root);
    // Must come before Index: it replaces whole child lists, which would leave pointers in the
    // index to nodes that are gone.
    Fit(making);
    m_pictures = std::move(making.pictures); // only the pictures of this popup are kept
    m_index.clear();
    Index(m_root);
    // Entries the fitting left out choose nothing.
    std::erase_if(m_commands, [this](const auto& entry) { return !m_index.contains(entry.first); });
}

void KQtMenuLayout::MakeLevel(KQtDbusMenuNode& parent, const std::vector<KMenuEntryView>& entries,
                              std::size_t level, Before before, Making& making) {
    // The full count, before any shortening, so that Fit can name the right number if it drops the
    // level.
    making.levels[parent.id] = entries.size();
    const std::size_t count = entries.size();
    // Places are counted in the level as shown, not in `entries`; past the end of the old level
    // there is no node, and the entry gets a new id.
    auto place = [&](std::size_t at) { return Before{ChildAt(before.node, at), before.commands}; };
    if (level > kDeepestLevel) {
        if (count > 0) {
            parent.children.push_back(LeftOut(count, place(0)));
        }
        return;
    }
    const std::size_t head =
        count > kLevelEntries ? kLevelEntries - kTailEntries - 1 : count; // the rest: its tail
    parent.children.reserve(static_cast<qsizetype>(std::min(count, kLevelEntries)));
    for (std::size_t i = 0; i < head; ++i) {
        parent.children.push_back(Make(entries[i], level, place(i), making));
    }
    if (head == count) {
        return;
    }
    parent.children.push_back(LeftOut(count - head - kTailEntries, place(head)));
    for (std::size_t i = 0; i < kTailEntries; ++i) {
        parent.children.push_back(
            Make(entries[count - kTailEntries + i], level, place(head + 1 + i), making));
    }
}

KQtDbusMenuNode KQtMenuLayout::LeftOut(std::size_t count, Before before) {
    KMenuEntryView entry;
    entry.text = LeftOutText(count);
    entry.enabled = false;
    KQtDbusMenuNode node;
    const QString label = QString::fromStdString(entry.text);
    // The count is part of the label compared, so a different count is a different entry.
    node.id = IdFor(entry, label, before);
    node.properties.insert(kLabel, label);
    node.properties.insert(kEnabled, false);
    return node;
}

void KQtMenuLayout::Fit(Making& making) {
    // Every submenu is charged the entry that stands for its level, so a
    // level left out always has room for it.
    const std::size_t leftOut = LeftOutBytes();
    std::size_t spent = kReplyBytes + EntryBytes(m_root, true) + leftOut;
    std::vector<KQtDbusMenuNode*> kept;
    // Breadth first, so levels near the root get their bytes before deeper ones. The pointers stay
    // good because a level's list is replaced only before its own children are queued.
    std::deque<KQtDbusMenuNode*> next{&m_root};
    while (!next.empty()) {
        KQtDbusMenuNode* level = next.front();
        next.pop_front();
        std::size_t bytes = 0;
        for (const KQtDbusMenuNode& child : std::as_const(level->children)) {
            // A checked entry with a picture is charged for a check mark as well, so that the
            // picture can later be exchanged for the mark without going over the limit.
            bytes += EntryBytes(child, false) + (IsSubmenu(child) ? leftOut : 0) +
                     (making.checkedPictured.contains(child.id) ? CheckMarkBytes() : 0);
        }
        if (spent + bytes > kMaxBytes) {
            level->children = {LeftOut(making.levels[level->id], {})};
            // Only this level is given up; a smaller one later in the queue may still fit.
            continue;
        }
        spent += bytes;
        kept.push_back(level);
        for (KQtDbusMenuNode& child : level->children) {
            if (IsSubmenu(child)) {
                next.push_back(&child);
            }
        }
    }
    // Pictures are granted by whole levels, in the same order, so the entries of one level either
    // all keep theirs or all lose them.
    for (KQtDbusMenuNode* level : kept) {
        std::size_t bytes = 0;
        for (const KQtDbusMenuNode& child : std::as_const(level->children)) {
            bytes += PictureBytes(child);
        }
        if (spent + bytes <= kMaxBytes) {
            spent += bytes;
            continue;
        }
        for (KQtDbusMenuNode& child : level->children) {
            // remove() tells whether there was a picture; without the mark put in its place, a
            // checked entry would no longer show its state.
            if (child.properties.remove(kIconData) && making.checkedPictured.contains(child.id)) {
                child.properties.insert(kToggleType, QStringLiteral("checkmark"));
                child.properties.insert(kToggleState, 1);
            }
        }
    }
    m_bytes = spent;
}

const KQtDbusMenuNode* KQtMenuLayout::ChildAt(const KQtDbusMenuNode* node, std::size_t at) {
    return node && at < static_cast<std::size_t>(node->children.size())
               ? &node->children[static_cast<qsizetype>(at)]
               : nullptr;
}

// Gives the old id back when the entry at the same place is of the same kind with the same label
// and, for a string entry, the same command. State and picture are not compared: "Open" with
// command 7 keeps its id when it is disabled, but gets a new one when its command becomes 8. An
// entry inserted above shifts the places after it, so those entries usually get new ids.
int KQtMenuLayout::IdFor(const KMenuEntryView& entry, const QString& label, Before before) {
    if (const KQtDbusMenuNode* was = before.node) {
        const QVariantMap& p = was->properties;
        const auto command = before.commands->find(was->id);
        // An entry without a command is not in the map and reads as 0, which matches an entry
        // whose id is 0.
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

KQtDbusMenuNode KQtMenuLayout::Make(const KMenuEntryView& entry, std::size_t level, Before before,
                                    Making& making) {
    KQtDbusMenuNode node;
    QVariantMap& p = node.properties;
    if (entry.kind == KMenuEntryView::Kind::kSeparator) {
        node.id = IdFor(entry, QString(), before);
        p.insert(kType, QStringLiteral("separator"));
        return node;
    }
    // Shortened before the marks are rewritten, so the cut cannot fall inside a doubled '_'; the
    // label can therefore be longer than the cut text.
    const QString label = Label(Shortened(entry.text, kLabelBytes));
    node.id = IdFor(entry, label, before);
    p.insert(kLabel, label);
    if (!entry.enabled) {
        p.insert(kEnabled, false);
    }
    const HBITMAP picture = entry.checked ? entry.bmpChecked : entry.bmpUnchecked;
    const QByteArray png = picture ? Picture(picture, making) : QByteArray();
    // A picture that could not be made, or was too large, leaves the PNG empty, and a checked
    // entry then falls back to the check mark.
    if (!png.isEmpty()) {
        p.insert(kIconData, png);
        if (entry.checked) {
            // Noted by id for Fit, which can no longer tell from the node that the entry was
            // checked.
            making.checkedPictured.insert(node.id);
        }
    } else if (entry.checked) {
        p.insert(kToggleType, QStringLiteral("checkmark"));
        p.insert(kToggleState, 1);
    }
    if (entry.kind == KMenuEntryView::Kind::kPopup) {
        p.insert(kChildrenDisplay, QStringLiteral("submenu"));
        // Only a submenu that kept its id keeps the ids below it.
        const KQtDbusMenuNode* was =
            before.node && before.node->id == node.id ? before.node : nullptr;
        MakeLevel(node, entry.children, level + 1, {was, before.commands}, making);
    } else if (entry.id != 0) {
        // Submenus and entries with id 0 are not recorded, so CommandOf gives 0 for them.
        m_commands.emplace(node.id, entry.id);
    }
    return node;
}

QByteArray KQtMenuLayout::Picture(HBITMAP bitmap, Making& making) {
    auto& pictures = making.pictures;
    const std::uint32_t key = bitmap.Value();
    // Looks first among the pictures of this build, then among those of the last, and encodes only
    // when neither has the handle.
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
        if (png.size() > kPictureBytes) {
            png.clear(); // far more than a menu entry shows
        }
    }
    // An empty result is stored too, so a bitmap that gives no picture is not tried again for each
    // entry that uses it.
    pictures.emplace(key, png);
    return png;
}

void KQtMenuLayout::Index(const KQtDbusMenuNode& node) {
    // Stores the node's address, not a copy; it holds only while the tree under m_root is left as
    // it is.
    m_index.emplace(node.id, &node);
    for (const KQtDbusMenuNode& child : node.children) {
        Index(child);
    }
}

// A depth of 0 gives the node alone, 1 adds its children, and a negative depth the whole subtree.
// The names filter every node on the way down.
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
            // A negative depth is passed on unchanged, so it never reaches 0 and the descent ends
            // only at the leaves.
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

// Unknown ids are passed over and repeated ones answered once: 3, 3 and an unknown 99 give one
// result, for 3.
KQtDbusMenuPropertiesList KQtMenuLayout::GroupProperties(const QList<int>& ids,
                                                         const QStringList& names) const {
    KQtDbusMenuPropertiesList found;
    // Only ids of the layout are kept track of: as many as it has entries.
    std::unordered_set<int> given;
    for (const int id : ids) {
        const auto at = m_index.find(id);
        if (at != m_index.end() && given.insert(id).second) {
            found.push_back(KQtDbusMenuProperties{id, Only(at->second->properties, names)});
        }
    }
    return found;
}

UINT KQtMenuLayout::CommandOf(int id) const {
    const auto at = m_commands.find(id);
    return at == m_commands.end() ? 0 : at->second;
}

// `label` must be in the form Label gives, shortened and with '_' marks, as it is compared with
// the stored property. The at() relies on Build having erased the commands of entries that are not
// in the index; it would throw for one left behind.
bool KQtMenuLayout::Holds(UINT command, const QString& label) const {
    for (const auto& [id, chosen] : m_commands) {
        if (chosen == command &&
            m_index.at(id)->properties.value(QStringLiteral("label")).toString() == label) {
            return true;
        }
    }
    return false;
}
