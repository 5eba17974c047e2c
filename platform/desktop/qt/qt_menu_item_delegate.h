// Draws the rows of a long popup as the style draws a QMenu's entries
// (CE_MenuItem): separators, submenu arrows, check marks and the entries'
// pictures, the bold default entry, greyed disabled entries and the shortcut
// text after a tab. Every row is as tall as the tallest would be in a QMenu
// and as wide as the widest, measured once for the whole level.
#pragma once

#include <QAbstractItemDelegate>
#include <QFont>
#include <QSize>

class KQtMenuLevel;
class QStyleOptionMenuItem;

class KQtMenuItemDelegate final : public QAbstractItemDelegate {
public:
    // `level` outlives the delegate.
    explicit KQtMenuItemDelegate(const KQtMenuLevel& level, QObject* parent = nullptr);

    // Measures every entry with `view`'s style and font, as a QMenu does
    // when it lays out its actions.
    void Measure(const QWidget& view);
    QSize RowSize() const { return m_rowSize; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void Describe(QStyleOptionMenuItem& item, int row, const QWidget* view) const;

    const KQtMenuLevel& m_level;
    QFont m_font;
    QFont m_bold; // the default entry's
    QSize m_rowSize;
    int m_maxIconWidth = 0;
    int m_shortcutWidth = 0;
    bool m_checkable = false;
};
