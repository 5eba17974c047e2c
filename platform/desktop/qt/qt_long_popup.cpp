#include "platform/desktop/qt/qt_long_popup.h"

#include "platform/desktop/qt/qt_menu.h"
#include "platform/desktop/qt/qt_menu_item_delegate.h"
#include "platform/desktop/qt/qt_menu_level.h"
#include "platform/desktop/qt/qt_menu_model.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <utility>

namespace {

QRect AvailableAt(QPoint at) {
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect(at, QSize(1, 1));
}

// Closes a chain of QMenus, from `widget` up to the first that is not one.
void CloseMenusFrom(QWidget* widget) {
    while (auto* menu = qobject_cast<QMenu*>(widget)) {
        menu->hide();
        widget = menu->parentWidget();
    }
}

// The first entry a menu opened by a key stands on, as a QMenu's submenu does.
void SelectFirst(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->isEnabled()) {
            menu.setActiveAction(action);
            return;
        }
    }
}

} // namespace

KQtLongPopup::KQtLongPopup(const std::vector<KMenuEntryView>& entries) {
    // The entries are read where they are, not copied: a level this long is
    // worth megabytes, and it would be held twice while the popup is open.
    std::shared_ptr<KQtMenuLevel> level = KQtMenuLevel::Borrowing(entries);
    m_borrowed = level.get();
    m_entries = std::move(level);
    m_level = m_entries.get();
    SetUp();
}

KQtLongPopup::KQtLongPopup(std::shared_ptr<const KQtMenuLevel> level, QMenu& from)
    : QListView(&from), m_entries(std::move(level)), m_level(m_entries.get()), m_from(&from) {
    SetUp();
}

void KQtLongPopup::StandIn(QMenu& placeholder, const std::vector<KMenuEntryView>& entries) {
    auto level = std::make_shared<const KQtMenuLevel>(entries);
    // The menu shows its submenu itself; the empty one goes once it has
    // shown, and the long popup stands where it was.
    QMenu* menu = &placeholder;
    connect(menu, &QMenu::aboutToShow, menu, [menu, level] {
        QMetaObject::invokeMethod(
            menu, [menu, level] { OpenInsteadOf(*menu, level); }, Qt::QueuedConnection);
    });
}

void KQtLongPopup::OpenInsteadOf(QMenu& placeholder, std::shared_ptr<const KQtMenuLevel> level) {
    auto* parent = qobject_cast<QMenu*>(placeholder.parentWidget());
    if (!parent || !placeholder.isVisible()) {
        return; // closed in the meantime
    }
    placeholder.hide();
    auto* popup = new KQtLongPopup(std::move(level), *parent);
    auto* carrier = new QAction(popup);
    popup->OnChosen([menu = QPointer<QMenu>(&placeholder), carrier](UINT command) {
        if (menu) {
            carrier->setData(QVariant::fromValue<uint>(command));
            emit menu->triggered(carrier);
            CloseMenusFrom(menu->parentWidget());
        }
    });
    const QRect row = parent->actionGeometry(placeholder.menuAction());
    const QRect global(parent->mapToGlobal(row.topLeft()), row.size());
    popup->PopupBeside(global, global.contains(QCursor::pos()) ? Opened::kByMouse : Opened::kByKey);
}

KQtLongPopup::KQtLongPopup(const KQtMenuLevel& level, KQtLongPopup* parent)
    : QListView(parent), m_level(&level), m_parent(parent), m_root(parent->m_root) {
    SetUp();
}

KQtLongPopup::~KQtLongPopup() {
    // A submenu's entries are the root's: it goes before they do.
    delete m_sub.data();
    setModel(nullptr);
}

void KQtLongPopup::SetUp() {
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("KQtLongPopup"));
    // A popup's own palette and font are a menu's, as the style gives them.
    setFont(QApplication::font("QMenu"));
    setPalette(QApplication::palette("QMenu"));
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(Inset());
    viewport()->setAutoFillBackground(false);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    m_model = new KQtMenuModel(*m_level, this);
    m_delegate = new KQtMenuItemDelegate(*m_level, this);
    m_delegate->Measure(*this);
    setItemDelegate(m_delegate);
    setModel(m_model);

    m_hover.setSingleShot(true);
    m_hover.setInterval(style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, this));
    connect(&m_hover, &QTimer::timeout, this, [this] { HoverSettled(); });
}

// --- where it stands -------------------------------------------------------

QMargins KQtLongPopup::Inset() const {
    // As a QMenu lays out its entries within its frame and margins.
    const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    const int h = frame + style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, this);
    const int v = frame + style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, this);
    return QMargins(h, v, h, v);
}

QSize KQtLongPopup::SizeWithin(int maxHeight) const {
    const QMargins inset = Inset();
    const QSize row = m_delegate->RowSize();
    const qint64 content =
        qint64(Count()) * row.height() + inset.top() + inset.bottom(); // may pass int's range
    int width = row.width() + inset.left() + inset.right();
    int height = static_cast<int>(std::min<qint64>(content, maxHeight));
    if (content > maxHeight) {
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // Whole rows only, as a QMenu that scrolls shows them.
        const int rows =
            std::max(1, (maxHeight - inset.top() - inset.bottom()) / std::max(1, row.height()));
        height = rows * row.height() + inset.top() + inset.bottom();
    }
    return QSize(width, height);
}

void KQtLongPopup::PopupAt(QPoint at) {
    const QRect screen = AvailableAt(at);
    const QSize size = SizeWithin(screen.height());
    // Where it does not fit below and to the right of the point, it opens
    // to the left and above it, and it never leaves the screen.
    QPoint corner = at;
    if (corner.x() + size.width() - 1 > screen.right()) {
        corner.setX(at.x() - size.width());
    }
    if (corner.y() + size.height() - 1 > screen.bottom()) {
        corner.setY(std::min(at.y() - size.height(), screen.bottom() - size.height() + 1));
    }
    ShowAt(corner, size, screen);
}

void KQtLongPopup::ShowAt(QPoint corner, QSize size, const QRect& screen) {
    corner.setX(std::max(corner.x(), screen.left()));
    corner.setY(std::max(corner.y(), screen.top()));
    setGeometry(QRect(corner, size));
    setFocus(Qt::PopupFocusReason); // the popup's focus, so that accessibility follows its rows
    show();
}

void KQtLongPopup::PopupBeside(const QRect& row, Opened how) {
    const QRect screen = AvailableAt(row.topRight());
    const QSize size = SizeWithin(screen.height());
    // Beside its entry, its first row level with it; on the other side
    // where there is no room.
    QPoint corner(row.right() + 1, row.top() - Inset().top());
    if (corner.x() + size.width() - 1 > screen.right()) {
        corner.setX(row.left() - size.width());
    }
    if (corner.y() + size.height() - 1 > screen.bottom()) {
        corner.setY(screen.bottom() - size.height() + 1);
    }
    ShowAt(corner, size, screen);
    if (how == Opened::kByKey) {
        SetCurrent(Step(-1, 1));
    }
}

// --- rows ------------------------------------------------------------------

int KQtLongPopup::Count() const {
    return m_model->rowCount();
}

bool KQtLongPopup::Choosable(int row) const {
    return m_level->Choosable(row);
}

bool KQtLongPopup::IsSubmenu(int row) const {
    return row >= 0 && row < Count() && m_level->Kind(row) == KMenuEntryView::Kind::kPopup;
}

int KQtLongPopup::RowAt(QPoint viewportPos) const {
    return indexAt(viewportPos).row();
}

int KQtLongPopup::Step(int from, int by) const {
    const int count = Count();
    if (count == 0) {
        return -1;
    }
    int row = from < 0 ? (by > 0 ? -1 : count) : from;
    for (int seen = 0; seen < count; ++seen) {
        row = ((row + by) % count + count) % count;
        if (Choosable(row)) {
            return row;
        }
    }
    return -1;
}

int KQtLongPopup::Nearest(int row, int by) const {
    row = std::clamp(row, 0, std::max(0, Count() - 1));
    for (int r = row; r >= 0 && r < Count(); r += by) {
        if (Choosable(r)) {
            return r;
        }
    }
    for (int r = row - by; r >= 0 && r < Count(); r -= by) {
        if (Choosable(r)) {
            return r;
        }
    }
    return -1;
}

int KQtLongPopup::RowsInSight() const {
    return std::max(1, viewport()->height() / std::max(1, m_delegate->RowSize().height()));
}

void KQtLongPopup::SetCurrent(int row) {
    if (row == m_current) {
        return;
    }
    m_current = row;
    if (row < 0) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = m_model->index(row);
    // The view's current index is the row: accessibility reports the focus on it.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void KQtLongPopup::Move(int key) {
    switch (key) {
    case Qt::Key_Up:
        SetCurrent(Step(m_current, -1));
        break;
    case Qt::Key_Down:
        SetCurrent(Step(m_current, 1));
        break;
    case Qt::Key_Home:
        SetCurrent(Step(-1, 1));
        break;
    case Qt::Key_End:
        SetCurrent(Step(-1, -1));
        break;
    case Qt::Key_PageUp:
        SetCurrent(Nearest(std::max(0, m_current) - RowsInSight(), -1));
        break;
    case Qt::Key_PageDown:
        SetCurrent(Nearest(m_current + RowsInSight(), 1));
        break;
    default:
        break;
    }
}

bool KQtLongPopup::Mnemonic(QChar key) {
    // As a QMenu: the one entry with that mnemonic is chosen; where several
    // have it, each press goes on to the next of them.
    int count = 0, first = -1, next = -1;
    bool passedCurrent = false;
    for (int row = 0; row < Count(); ++row) {
        if (!Choosable(row) || KQtMnemonicOf(m_level->Text(row)) != key) {
            continue;
        }
        ++count;
        if (first < 0) {
            first = row;
        }
        if (row == m_current) {
            passedCurrent = true;
        } else if (passedCurrent && next < 0) {
            next = row;
        }
    }
    if (count == 0) {
        return false;
    }
    const int target = (count > 1 && next >= 0) ? next : first;
    SetCurrent(target);
    if (count == 1 || IsSubmenu(target)) {
        Activate(target, Opened::kByKey);
    }
    return true;
}

// --- choosing and submenus -------------------------------------------------

void KQtLongPopup::Activate(int row, Opened how) {
    if (!Choosable(row)) {
        return;
    }
    if (IsSubmenu(row)) {
        OpenSubmenu(row, how);
    } else {
        Choose(m_level->Id(row));
    }
}

void KQtLongPopup::OpenSubmenu(int row, Opened how) {
    if (m_sub && m_subRow == row && m_sub->isVisible()) {
        return;
    }
    CloseSubmenu();
    m_hover.stop();
    const QRect rect = visualRect(m_model->index(row));
    const QRect global(viewport()->mapToGlobal(QPoint(0, rect.top())),
                       mapToGlobal(QPoint(width() - 1, rect.bottom())));
    const KQtMenuLevel& children = m_level->Children(row);
    m_subRow = row;
    if (static_cast<std::size_t>(children.Count()) >= kQtLongPopupEntries) {
        auto* sub = new KQtLongPopup(children, this);
        m_sub = sub;
        sub->PopupBeside(global, how);
    } else {
        m_sub = OpenMenu(children, global, how);
    }
}

QWidget* KQtLongPopup::OpenMenu(const KQtMenuLevel& level, QRect row, Opened how) {
    auto* menu = new QMenu(this);
    KQtFillMenu(*menu, level.Views());
    KQtOnMenuChosen(*menu, this, [this](UINT command) {
        if (command) {
            Choose(command);
        }
    });
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->installEventFilter(this); // Left closes it; a press outside it comes back here
    const QSize size = menu->sizeHint();
    QPoint corner(row.right() + 1, row.top());
    if (corner.x() + size.width() - 1 > AvailableAt(row.topRight()).right()) {
        corner.setX(row.left() - size.width());
    }
    menu->popup(corner);
    if (how == Opened::kByKey) {
        SelectFirst(*menu);
    }
    return menu;
}

void KQtLongPopup::CloseSubmenu() {
    if (QWidget* sub = m_sub.data()) {
        m_sub = nullptr;
        sub->removeEventFilter(this);
        sub->close();
        sub->deleteLater();
    }
    m_subRow = -1;
}

void KQtLongPopup::Choose(UINT command) {
    KQtLongPopup* root = m_root;
    if (auto chosen = std::exchange(root->m_onChosen, nullptr)) {
        chosen(command);
    }
    root->Dismiss();
}

void KQtLongPopup::Dismiss() {
    // From the top of the chain down, each popup handing the input back to
    // the one below as it goes.
    m_root->CloseSubmenu();
    m_root->close();
}

void KQtLongPopup::PressElsewhere(QPoint global) {
    for (KQtLongPopup* popup = this; popup; popup = popup->m_parent) {
        if (popup->isVisible() && popup->geometry().contains(global)) {
            popup->CloseSubmenu();
            const QPoint at = popup->viewport()->mapFromGlobal(global);
            popup->m_pressed = popup->viewport()->rect().contains(at);
            popup->Hovered(popup->RowAt(at));
            return;
        }
    }
    // Off the QMenu a long popup stands in the submenu of, its menus close
    // as well; on it, the press goes no further.
    if (QMenu* from = m_root->m_from; from && !from->geometry().contains(global)) {
        CloseMenusFrom(from);
    }
    Dismiss();
}

void KQtLongPopup::Hovered(int row) {
    if (row < 0 || m_level->Kind(row) == KMenuEntryView::Kind::kSeparator) {
        return; // as over a QMenu's separator: nothing changes
    }
    SetCurrent(Choosable(row) ? row : -1);
    // The open submenu closes, or another opens, once the pointer rests.
    if (row != m_subRow || !m_sub) {
        m_hover.start();
    }
}

void KQtLongPopup::HoverSettled() {
    if (m_sub && m_subRow != m_current) {
        CloseSubmenu();
    }
    if (Choosable(m_current) && IsSubmenu(m_current)) {
        OpenSubmenu(m_current, Opened::kByMouse);
    }
}

// --- input -----------------------------------------------------------------

bool KQtLongPopup::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The popup's own widget gets the presses off its list: on its
        // frame, or anywhere else on the screen while it holds the pointer.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!rect().contains(mouse->position().toPoint())) {
            (m_parent ? m_parent : this)->PressElsewhere(mouse->globalPosition().toPoint());
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return true;
    case QEvent::Paint: {
        // The frame around the list, as a QMenu draws its own.
        QPainter painter(this);
        QStyleOption panel;
        panel.initFrom(this);
        panel.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_PanelMenu, &panel, &painter, this);
        QStyleOptionFrame frame;
        frame.rect = rect();
        frame.palette = palette();
        frame.state = QStyle::State_None;
        frame.lineWidth = style()->pixelMetric(QStyle::PM_MenuPanelWidth, &frame, this);
        frame.midLineWidth = 0;
        style()->drawPrimitive(QStyle::PE_FrameMenu, &frame, &painter, this);
        return true;
    }
    default:
        return QListView::event(event);
    }
}

bool KQtLongPopup::eventFilter(QObject* watched, QEvent* event) {
    // Only the QMenu open as this popup's submenu is watched.
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || menu != m_sub.data()) {
        return QListView::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Left &&
        QApplication::activePopupWidget() == menu) {
        CloseSubmenu();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!menu->rect().contains(mouse->position().toPoint())) {
            PressElsewhere(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QListView::eventFilter(watched, event);
}

void KQtLongPopup::focusInEvent(QFocusEvent* event) {
    // Not the view's own: it would make the first row current, where a menu
    // opened by the mouse stands on none.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void KQtLongPopup::hideEvent(QHideEvent* event) {
    m_hover.stop();
    CloseSubmenu();
    m_pressed = false;
    QListView::hideEvent(event);
    if (m_parent || m_from) {
        deleteLater(); // a submenu is made anew each time it opens
    }
    if (m_parent || m_borrowed) {
        // Hidden, the chain has answered or been taken away, or this submenu
        // is done with; the entries a root reads in place may go at any
        // moment now, so no view asks for one of them again.
        setModel(nullptr);
    }
    if (m_borrowed) {
        m_borrowed->Release();
        m_borrowed = nullptr;
    }
    if (m_onHidden) {
        m_onHidden();
    }
}

void KQtLongPopup::keyPressEvent(QKeyEvent* event) {
    m_hover.stop();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        Move(event->key());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Activate(m_current, Opened::kByKey);
        return;
    case Qt::Key_Right:
        if (Choosable(m_current) && IsSubmenu(m_current)) {
            OpenSubmenu(m_current, Opened::kByKey);
        }
        return;
    case Qt::Key_Left:
        if (m_parent || m_from) {
            close();
        }
        return;
    case Qt::Key_Escape:
        if (m_parent || m_from) {
            close(); // back to the menu below
        } else {
            Dismiss();
        }
        return;
    default:
        break;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers == Qt::NoModifier || modifiers == Qt::AltModifier ||
         modifiers == Qt::ShiftModifier) &&
        event->text().size() == 1 && Mnemonic(event->text().at(0).toUpper())) {
        return;
    }
    event->ignore();
}

void KQtLongPopup::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void KQtLongPopup::mouseMoveEvent(QMouseEvent* event) {
    Hovered(RowAt(event->position().toPoint()));
}

void KQtLongPopup::mousePressEvent(QMouseEvent* event) {
    m_pressed = true;
    const int row = RowAt(event->position().toPoint());
    Hovered(row);
    if (Choosable(row) && IsSubmenu(row)) {
        OpenSubmenu(row, Opened::kByMouse);
    }
}

void KQtLongPopup::mouseReleaseEvent(QMouseEvent* event) {
    // The release of the click that opened the popup is no choice.
    if (!std::exchange(m_pressed, false)) {
        return;
    }
    Activate(RowAt(event->position().toPoint()), Opened::kByMouse);
}

void KQtLongPopup::paintEvent(QPaintEvent* event) {
    {
        // The menu's panel behind the rows, continuing the frame's.
        QPainter painter(viewport());
        QStyleOption panel;
        panel.initFrom(this);
        panel.state = QStyle::State_None;
        panel.rect = QRect(viewport()->mapFrom(this, QPoint(0, 0)), size());
        style()->drawPrimitive(QStyle::PE_PanelMenu, &panel, &painter, this);
    }
    QListView::paintEvent(event);
}
