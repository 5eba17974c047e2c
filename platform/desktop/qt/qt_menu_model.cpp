/*
 * Answers a Qt view's questions about one menu level by asking the level on each call, so the
 * model keeps no copy of a row. The row count bounds the other two queries: an invalid or
 * past-the-end index gets an empty value or no flags.
 */
#include "platform/desktop/qt/qt_menu_model.h"

#include "platform/desktop/qt/qt_menu.h"
#include "platform/desktop/qt/qt_menu_level.h"

KQtMenuModel::KQtMenuModel(const KQtMenuLevel& level, QObject* parent)
    : QAbstractListModel(parent), m_level(level) {}

int KQtMenuModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : m_level.Count();
}

QVariant KQtMenuModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return KQtPlainMenuText(m_level.Text(index.row()));
    case Qt::AccessibleDescriptionRole:
        return KQtShortcutText(m_level.Text(index.row()));
    default:
        return {};
    }
}

Qt::ItemFlags KQtMenuModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return Qt::NoItemFlags;
    }
    if (m_level.Kind(index.row()) == KMenuEntryView::Kind::kSeparator) {
        return Qt::ItemNeverHasChildren;
    }
    // Without ItemIsEnabled a view does not let a person pick the row.
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return m_level.Choosable(index.row()) ? flags | Qt::ItemIsEnabled : flags;
}
