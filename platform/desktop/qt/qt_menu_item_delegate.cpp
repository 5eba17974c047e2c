#include "platform/desktop/qt/qt_menu_item_delegate.h"

#include "platform/desktop/qt/qt_images.h"
#include "platform/desktop/qt/qt_menu.h"
#include "platform/desktop/qt/qt_menu_model.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <array>
#include <string>

namespace {

HBITMAP PictureOf(const KMenuEntryView& entry) {
    return entry.checked ? entry.bmpChecked : entry.bmpUnchecked;
}

} // namespace

KQtMenuItemDelegate::KQtMenuItemDelegate(const KQtMenuModel& model, QObject* parent)
    : QAbstractItemDelegate(parent), m_model(model) {}

void KQtMenuItemDelegate::Measure(const std::vector<KMenuEntryView>& entries, const QWidget& view) {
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
        const KMenuEntryView* entry = nullptr;
        int width = 0;
    };
    std::array<Widest, 4> widest{}; // [submenu][has a shortcut]
    const KMenuEntryView* separator = nullptr;
    bool pictured = false;
    for (const KMenuEntryView& entry : entries) {
        if (entry.kind == KMenuEntryView::Kind::kSeparator) {
            separator = &entry;
            continue;
        }
        pictured = pictured || PictureOf(entry);
        m_checkable = m_checkable || (entry.checked && !PictureOf(entry));
        QString text = QString::fromUtf8(entry.text);
        const qsizetype tab = text.indexOf(u'\t');
        if (tab >= 0) {
            m_shortcutWidth =
                std::max(m_shortcutWidth, metrics.horizontalAdvance(text.mid(tab + 1)));
            text.truncate(tab);
        }
        if (entry.text.find('&') != std::string::npos) {
            text = KQtPlainMenuText(entry.text);
        }
        const int width = (entry.isDefault ? boldMetrics : metrics).horizontalAdvance(text);
        Widest& slot = widest[(entry.kind == KMenuEntryView::Kind::kPopup ? 2 : 0) + (tab >= 0)];
        if (!slot.entry || width > slot.width) {
            slot = {&entry, width};
        }
    }
    m_maxIconWidth = pictured ? iconSize + 4 : 0;

    const int textHeight = std::max(metrics.height(), boldMetrics.height());
    const int contentHeight = pictured ? std::max(textHeight, iconSize) : textHeight;
    m_rowSize = QSize();
    auto fit = [&](const KMenuEntryView& entry, int width) {
        QStyleOptionMenuItem item;
        Describe(item, entry, &view);
        const QSize size = view.style()->sizeFromContents(QStyle::CT_MenuItem, &item,
                                                          QSize(width, contentHeight), &view);
        m_rowSize = m_rowSize.expandedTo(size);
    };
    for (const Widest& slot : widest) {
        if (slot.entry) {
            fit(*slot.entry, slot.width);
        }
    }
    if (separator && !m_rowSize.isValid()) {
        fit(*separator, 0);
    }
}

void KQtMenuItemDelegate::Describe(QStyleOptionMenuItem& item, const KMenuEntryView& entry,
                                   const QWidget* view) const {
    if (view) {
        item.initFrom(view);
    }
    item.state = QStyle::State_None;
    if (view && view->isActiveWindow()) {
        item.state |= QStyle::State_Active;
    }
    if (entry.enabled) {
        item.state |= QStyle::State_Enabled;
    } else {
        item.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    item.font = entry.isDefault ? m_bold : m_font;
    item.fontMetrics = QFontMetrics(item.font);
    item.menuHasCheckableItems = m_checkable;
    item.maxIconWidth = m_maxIconWidth;
    item.reservedShortcutWidth = m_shortcutWidth;
    // A picture stands where the check mark would; without one, a checked
    // entry shows the style's mark (as KQtFillMenu does).
    if (const HBITMAP picture = PictureOf(entry)) {
        item.icon = KQtBitmapIcon(picture);
    } else if (entry.checked) {
        item.checkType = QStyleOptionMenuItem::NonExclusive;
        item.checked = true;
    }
    switch (entry.kind) {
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
    if (entry.kind != KMenuEntryView::Kind::kSeparator) {
        item.text = QString::fromUtf8(entry.text); // marks and tab as a QMenu's action has them
    }
}

void KQtMenuItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const KMenuEntryView& entry = m_model.Entry(index.row());
    QStyleOptionMenuItem item;
    Describe(item, entry, option.widget);
    // A row spans the whole list, as an entry spans the whole menu.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const QRect area = view ? view->viewport()->rect() : option.rect;
    item.rect = QRect(area.left(), option.rect.top(), area.width(), option.rect.height());
    item.menuRect = area;
    if ((option.state & QStyle::State_Selected) && m_model.Choosable(index.row())) {
        item.state |= QStyle::State_Selected;
    }
    const QStyle* style = option.widget ? option.widget->style() : nullptr;
    if (style) {
        style->drawControl(QStyle::CE_MenuItem, &item, painter, option.widget);
    }
}

QSize KQtMenuItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return m_rowSize;
}
