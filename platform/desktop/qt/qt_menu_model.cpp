#include "platform/desktop/qt/qt_menu_model.h"

#include "platform/desktop/qt/qt_menu.h"

KQtMenuModel::KQtMenuModel(const std::vector<KMenuEntryView>& entries, QObject* parent)
    : QAbstractListModel(parent), m_entries(entries) {}

bool KQtMenuModel::Choosable(int row) const {
    const KMenuEntryView& entry = Entry(row);
    return entry.enabled && entry.kind != KMenuEntryView::Kind::kSeparator;
}

int KQtMenuModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant KQtMenuModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    // Texts are made when asked for: only the rows in sight, and those an
    // assistive tool reads, ever are.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return KQtPlainMenuText(Entry(index.row()).text);
    case Qt::AccessibleDescriptionRole:
        return KQtShortcutText(Entry(index.row()).text);
    default:
        return {};
    }
}

Qt::ItemFlags KQtMenuModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return Qt::NoItemFlags;
    }
    if (Entry(index.row()).kind == KMenuEntryView::Kind::kSeparator) {
        return Qt::ItemNeverHasChildren;
    }
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return Choosable(index.row()) ? flags | Qt::ItemIsEnabled : flags;
}
