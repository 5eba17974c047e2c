// Draws the rows of a long popup as the style draws a QMenu's entries
// (CE_MenuItem): separators, submenu arrows, check marks and the entries'
// pictures, the bold default entry, greyed disabled entries and the shortcut
// text after a tab. Every row is as tall as the tallest would be in a QMenu
// and as wide as the widest, measured once for the whole level.
#pragma once

#include "platform/desktop/desktop.h"

#include <QAbstractItemDelegate>
#include <QFont>
#include <QSize>

#include <vector>

class KQtMenuModel;
class QStyleOptionMenuItem;

class KQtMenuItemDelegate final : public QAbstractItemDelegate {
public:
    KQtMenuItemDelegate(const KQtMenuModel& model, QObject* parent = nullptr);

    // Measures every entry with `view`'s style and font, as a QMenu does
    // when it lays out its actions.
    void Measure(const std::vector<KMenuEntryView>& entries, const QWidget& view);
    QSize RowSize() const { return m_rowSize; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void Describe(QStyleOptionMenuItem& item, const KMenuEntryView& entry,
                  const QWidget* view) const;

    const KQtMenuModel& m_model;
    QFont m_font;
    QFont m_bold; // the default entry's
    QSize m_rowSize;
    int m_maxIconWidth = 0;
    int m_shortcutWidth = 0;
    bool m_checkable = false;
};
