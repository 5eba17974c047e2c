/*
 * Turns the rows of a menu level into style menu items, first to find one size that fits them all
 * and then to paint them one at a time. Measure() has to run before the rest: it sets the fonts,
 * column widths and row size that painting and size hints read. Measuring and painting both fill
 * the style's option through Describe(), so a row is drawn with the same fonts, icon and check
 * column it was measured with. Texts, pictures and states are read from the level at each paint,
 * not copied here.
 */
#include "platform/desktop/qt/qt_menu_item_delegate.h"

#include "platform/desktop/qt/qt_images.h"
#include "platform/desktop/qt/qt_menu.h"
#include "platform/desktop/qt/qt_menu_level.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <array>
#include <string_view>

KQtMenuItemDelegate::KQtMenuItemDelegate(const KQtMenuLevel& level, QObject* parent)
    : QAbstractItemDelegate(parent), m_level(level) {}

// Goes through the rows once for the widths, then has the style size at most four of them, or a
// lone separator.
void KQtMenuItemDelegate::Measure(const QWidget& view) {
    m_font = view.font();
    m_bold = m_font;
    m_bold.setBold(true);
    const QFontMetrics metrics(m_font);
    const QFontMetrics boldMetrics(m_bold);
    const int iconSize = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);

    // The style adds its margins, check column and arrow by the kind of
    // entry and whether it has a shortcut: the widest text of each such
    // class is all it needs to see, which keeps the style's work to a few
    // calls however long the level is.
    struct Widest {
        int row = -1;
        int width = 0;
    };
    std::array<Widest, 4> widest{}; // [submenu][has a shortcut]
    int separator = -1;
    bool pictured = false;
    for (int row = 0; row < m_level.Count(); ++row) {
        const KMenuEntryView::Kind kind = m_level.Kind(row);
        if (kind == KMenuEntryView::Kind::kSeparator) {
            separator = row;
            continue;
        }
        const bool picture = static_cast<bool>(m_level.Picture(row));
        pictured = pictured || picture;
        // A checked entry with a picture needs no check column, as the picture takes the mark's
        // place.
        m_checkable = m_checkable || (m_level.Checked(row) && !picture);
        const std::string_view bytes = m_level.Text(row);
        QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const qsizetype tab = text.indexOf(u'\t');
        if (tab >= 0) {
            // Shortcuts are measured apart from the texts and in the normal font, even for the
            // default entry, because the style is given their width as a separate column.
            m_shortcutWidth =
                std::max(m_shortcutWidth, metrics.horizontalAdvance(text.mid(tab + 1)));
            text.truncate(tab);
        }
        // Marks take no room when drawn, so "&Open" is measured as "Open". The plain text also
        // ends at the tab, like the truncated one it replaces.
        if (bytes.find('&') != std::string_view::npos) {
            text = KQtPlainMenuText(bytes);
        }
        const int width = (m_level.IsDefault(row) ? boldMetrics : metrics).horizontalAdvance(text);
        // 2 for a submenu plus 1 for a tab: a plain string goes to slot 0, a string with a
        // shortcut to 1, a submenu with a shortcut to 3.
        Widest& slot = widest[(kind == KMenuEntryView::Kind::kPopup ? 2 : 0) + (tab >= 0)];
        // The test on the row lets an entry with an empty text, of width 0, still claim its slot.
        if (slot.row < 0 || width > slot.width) {
            slot = {row, width};
        }
    }
    m_maxIconWidth = pictured ? iconSize + 4 : 0;

    const int textHeight = std::max(metrics.height(), boldMetrics.height());
    const int contentHeight = pictured ? std::max(textHeight, iconSize) : textHeight;
    // A default QSize is invalid (-1 by -1), so the first size fitted replaces it whole, and it is
    // still invalid below if no slot was filled.
    m_rowSize = QSize();
    auto fit = [&](int row, int width) {
        QStyleOptionMenuItem item;
        // Describe() reads the icon width, shortcut width and check column found above, so no row
        // can be fitted before the loop has ended.
        Describe(item, row, &view);
        const QSize size = view.style()->sizeFromContents(QStyle::CT_MenuItem, &item,
                                                          QSize(width, contentHeight), &view);
        m_rowSize = m_rowSize.expandedTo(size);
    };
    for (const Widest& slot : widest) {
        if (slot.row >= 0) {
            fit(slot.row, slot.width);
        }
    }
    // A separator has no text and sets the size only in a level that holds nothing else.
    if (separator >= 0 && !m_rowSize.isValid()) {
        fit(separator, 0);
    }
}

void KQtMenuItemDelegate::Describe(QStyleOptionMenuItem& item, int row, const QWidget* view) const {
    const KMenuEntryView::Kind kind = m_level.Kind(row);
    if (view) {
        item.initFrom(view);
    }
    // initFrom() copies the state of the whole widget, which says nothing about this row, so the
    // state is cleared after it and built up again from the level.
    item.state = QStyle::State_None;
    if (view && view->isActiveWindow()) {
        item.state |= QStyle::State_Active;
    }
    if (m_level.Enabled(row)) {
        item.state |= QStyle::State_Enabled;
    } else {
        item.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    item.font = m_level.IsDefault(row) ? m_bold : m_font;
    item.fontMetrics = QFontMetrics(item.font);
    item.menuHasCheckableItems = m_checkable;
    item.maxIconWidth = m_maxIconWidth;
    item.reservedShortcutWidth = m_shortcutWidth;
    // A picture stands where the check mark would; without one, a checked
    // entry shows the style's mark (as KQtFillMenu does).
    if (const HBITMAP picture = m_level.Picture(row)) {
        item.icon = KQtBitmapIcon(picture);
    } else if (m_level.Checked(row)) {
        item.checkType = QStyleOptionMenuItem::NonExclusive;
        item.checked = true;
    }
    switch (kind) {
    case KMenuEntryView::Kind::kSeparator:
        item.menuItemType = QStyleOptionMenuItem::Separator;
        break;
    case KMenuEntryView::Kind::kPopup:
        item.menuItemType = QStyleOptionMenuItem::SubMenu;
        break;
    case KMenuEntryView::Kind::kString:
        item.menuItemType = QStyleOptionMenuItem::Normal;
        break;
    }
    if (kind != KMenuEntryView::Kind::kSeparator) {
        // Marks and tab as a QMenu's action has them.
        const std::string_view text = m_level.Text(row);
        item.text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
}

void KQtMenuItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionMenuItem item;
    Describe(item, index.row(), option.widget);
    // A row spans the whole list, as an entry spans the whole menu.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const QRect area = view ? view->viewport()->rect() : option.rect;
    // Left edge and width come from the viewport, top and height from the row.
    item.rect = QRect(area.left(), option.rect.top(), area.width(), option.rect.height());
    item.menuRect = area;
    // A separator or disabled row may be selected in the view, but it is drawn without the
    // highlight.
    if ((option.state & QStyle::State_Selected) && m_level.Choosable(index.row())) {
        item.state |= QStyle::State_Selected;
    }
    // The style comes from the widget; without one nothing is drawn.
    const QStyle* style = option.widget ? option.widget->style() : nullptr;
    if (style) {
        style->drawControl(QStyle::CE_MenuItem, &item, painter, option.widget);
    }
}

// The same size for each row, and an invalid one until Measure() has run.
QSize KQtMenuItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return m_rowSize;
}
