#include "platform/desktop/qt/qt_desktop.h"

#include "platform/desktop/qt/qt_dialog.h"
#include "platform/desktop/qt/qt_images.h"
#include "platform/desktop/qt/qt_long_popup.h"
#include "platform/desktop/qt/qt_menu.h"
#include "platform/desktop/qt/qt_modal_widgets.h"
#include "platform/desktop/qt/qt_stand_alone.h"
#include "platform/desktop/qt/qt_status_item.h"

#include <QAccessible>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "platform/desktop/desktop_input.h"
#include "platform/desktop/process_start.h"

#include <algorithm>
#include <cmath>
#include <functional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

int ScreenDpi(bool vertical) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return 96;
    }
    return static_cast<int>(
        std::lround(vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX()));
}

// A popup of at least this many entries gives the memory of its widgets back
// to the system once they are gone; the heap would keep it otherwise,
// scattered among what lives on.
constexpr std::size_t kReleaseAfterEntries = 4096;

std::size_t EntryCount(const std::vector<KMenuEntryView>& entries) {
    std::size_t count = entries.size();
    for (const KMenuEntryView& entry : entries) {
        count += EntryCount(entry.children);
    }
    return count;
}

QSystemTrayIcon::MessageIcon BalloonIcon(KBalloonIcon icon) {
    switch (icon) {
    case KBalloonIcon::kInformation:
        return QSystemTrayIcon::Information;
    case KBalloonIcon::kWarning:
        return QSystemTrayIcon::Warning;
    case KBalloonIcon::kError:
        return QSystemTrayIcon::Critical;
    case KBalloonIcon::kNone:
        break;
    }
    return QSystemTrayIcon::NoIcon;
}

// Where the menu's top left corner goes for the popup to stand against its
// point as asked. Its size is only measured when it matters: laying out a
// long menu is not free.
QPoint PlacedAt(const QMenu& menu, const KPopupRequest& request, POINT point) {
    const QPoint at(point.x, point.y);
    if (request.across == KPopupAlign::kFrom && request.down == KPopupAlign::kFrom) {
        return at;
    }
    const QSize size = menu.sizeHint();
    auto offset = [](KPopupAlign align, int extent) {
        switch (align) {
        case KPopupAlign::kCenter:
            return extent / 2;
        case KPopupAlign::kTo:
            return extent;
        case KPopupAlign::kFrom:
            break;
        }
        return 0;
    };
    return at - QPoint(offset(request.across, size.width()), offset(request.down, size.height()));
}

// A level short enough to be a QMenu. A chosen entry is reported after the
// menu has begun to hide, and on the submenu as well as on the menu itself:
// the first report counts. The menu's signals reach `desktop` while it has them.
QMenu* NewMenuPopup(const std::vector<KMenuEntryView>& entries, QObject* desktop,
                    const std::function<void(UINT)>& chose, const std::function<void()>& hidden) {
    auto* menu = new QMenu();
    KQtFillMenu(*menu, entries);
    KQtOnMenuChosen(*menu, desktop, chose);
    QObject::connect(menu, &QMenu::aboutToHide, desktop, hidden);
    return menu;
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace

KQtDesktop::KQtDesktop() : m_opener(KQtOpener::RoadHere(), m_area.Bus(), &m_focus) {
    // Qt joins the accessibility bus when it is first asked about it, else
    // at the first window, too late for a screen reader to hear of that one
    // (an item's popup can be the program's first window).
    QAccessible::isActive();
    // A watcher that comes later (the panel started again, or one that takes
    // items started where icons were docked) has no items: to the program the
    // taskbar was made anew, and it adds its icon again.
    // A host that registers while the item's registration is unanswered
    // was there before the watcher took the item, and hears of it: the icon
    // registers once per watcher. The program's own popup, shown for a host
    // that is gone, goes with it: left open across a restart of the shell,
    // it would have lost the input it holds.
    if (KQtNotificationArea::CanHaveOne()) {
        m_area.OnWatcherCame(
            [this] {
                if (!m_icons.empty()) {
                    KInputTaskbarRecreated();
                }
            },
            [this] {
                const bool registering =
                    std::any_of(m_icons.begin(), m_icons.end(), [](const auto& icon) {
                        return icon->item && icon->item->Registering();
                    });
                if (!m_icons.empty() && !registering) {
                    KInputTaskbarRecreated();
                }
            },
            [this] {
                for (const auto& icon : m_icons) {
                    if (icon->item) {
                        icon->item->DismissOwnPopup();
                    }
                }
            });
    }
    m_area.EndWithTheBus();
}

KQtDesktop::~KQtDesktop() {
    for (auto& [token, widget] : m_modals) {
        delete widget.data();
    }
}

POINT KQtDesktop::CursorPos() {
    // The platform asks for the position with every message it posts, and
    // each asking is a round trip to the display server, a few of which
    // would make up most of the time a popup takes. It is read once a turn
    // of the loop: the position of the input that turn handles.
    if (!m_cursor) {
        m_cursor = QCursor::pos();
        QTimer::singleShot(0, this, [this] { m_cursor.reset(); });
    }
    return POINT{m_cursor->x(), m_cursor->y()};
}

int KQtDesktop::LogPixelsX() {
    return ScreenDpi(false);
}

int KQtDesktop::LogPixelsY() {
    return ScreenDpi(true);
}

// --- the notification area ---------------------------------------------

KQtDesktop::Icon::Icon() = default;

KQtDesktop::Icon::~Icon() = default;

bool KQtDesktop::IconAdded(const KIconView& view) {
    // A taskbar made anew forgets its icons without removing them: the icon
    // added again replaces the one this desktop still has.
    std::erase_if(m_icons, [&](const std::unique_ptr<Icon>& i) {
        return i->hwnd == view.hwnd && i->id == view.id;
    });
    std::unique_ptr<Icon> icon = m_area.HasWatcher() ? ShowAsItem(view) : nullptr;
    if (!icon) {
        icon = ShowDocked(view);
    }
    if (!icon) {
        KReportDiagnostic(KDiagnosticKind::kWarning,
                          "kestro: the desktop has no notification area to put the icon in");
        if (KQtNotificationArea::OnWayland()) {
            KReportDiagnostic(KDiagnosticKind::kWarning,
                              "kestro: on Wayland only a panel with a StatusNotifierWatcher on the "
                              "session bus shows it (docking over XEmbed needs X11)");
        }
        return false;
    }
    m_icons.push_back(std::move(icon));
    return true;
}

std::unique_ptr<KQtDesktop::Icon> KQtDesktop::NewIcon(const KIconView& view) {
    auto icon = std::make_unique<Icon>();
    icon->hwnd = view.hwnd;
    icon->id = view.id;
    icon->icon = view.icon;
    icon->tip = view.tip;
    return icon;
}

std::unique_ptr<KQtDesktop::Icon> KQtDesktop::ShowAsItem(const KIconView& view) {
    const auto display = KQtNotificationArea::OnWayland() ? KQtStatusItem::Display::kWayland
                                                          : KQtStatusItem::Display::kX11;
    std::unique_ptr<Icon> icon = NewIcon(view);
    icon->item = std::make_unique<KQtStatusItem>(
        m_area.Bus(), view, display,
        [this](KDesktopToken token, const KModalAnswer& answer) { Answer(token, answer); });
    if (!icon->item->Publish()) {
        return nullptr;
    }
    return icon;
}

std::unique_ptr<KQtDesktop::Icon> KQtDesktop::ShowDocked(const KIconView& view) {
    if (!KQtNotificationArea::HasTray()) {
        return nullptr;
    }
    std::unique_ptr<Icon> icon = NewIcon(view);
    icon->tray = std::make_unique<QSystemTrayIcon>(KQtIcon(view.icon));
    icon->tray->setToolTip(QString::fromUtf8(view.tip));
    const HWND hwnd = view.hwnd;
    const UINT id = view.id;
    connect(icon->tray.get(), &QSystemTrayIcon::activated, this,
            [hwnd, id](QSystemTrayIcon::ActivationReason reason) { Activated(hwnd, id, reason); });
    icon->tray->show();
    return icon;
}

void KQtDesktop::Activated(HWND hwnd, UINT id, QSystemTrayIcon::ActivationReason reason) {
    // Qt tells of a double click after the Trigger of its first click, as
    // the seam has one: a click, then the activation.
    switch (reason) {
    case QSystemTrayIcon::Context:
        KInputIconAction(hwnd, id, KIconAction::kContextMenu);
        break;
    case QSystemTrayIcon::DoubleClick:
        KInputIconAction(hwnd, id, KIconAction::kActivate);
        break;
    case QSystemTrayIcon::Trigger:
        KInputIconAction(hwnd, id, KIconAction::kClick);
        break;
    case QSystemTrayIcon::MiddleClick:
        KInputIconAction(hwnd, id, KIconAction::kSecondaryActivate);
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}

void KQtDesktop::IconModified(const KIconView& view) {
    Icon* icon = FindIcon(view.hwnd, view.id);
    if (!icon) {
        return;
    }
    if (icon->icon != view.icon) {
        icon->icon = view.icon;
        if (icon->item) {
            icon->item->SetIcon(view.icon);
        } else {
            icon->tray->setIcon(KQtIcon(view.icon));
        }
    }
    if (icon->tip != view.tip) {
        icon->tip = view.tip;
        if (icon->item) {
            icon->item->SetTip(view.tip);
        } else {
            icon->tray->setToolTip(QString::fromUtf8(view.tip));
        }
    }
}

void KQtDesktop::IconRemoved(HWND hwnd, UINT id) {
    std::erase_if(m_icons,
                  [&](const std::unique_ptr<Icon>& i) { return i->hwnd == hwnd && i->id == id; });
}

void KQtDesktop::IconBalloon(const KBalloonView& balloon) {
    Icon* icon = FindIcon(balloon.hwnd, balloon.id);
    if (!icon) {
        return;
    }
    if (icon->item) {
        icon->item->Notify(balloon);
    } else if (!balloon.text.empty()) {
        // A docked icon's balloon cannot be taken away early; it goes by itself.
        icon->tray->showMessage(QString::fromUtf8(balloon.title), QString::fromUtf8(balloon.text),
                                BalloonIcon(balloon.icon), KQtBalloonTimeout(balloon));
    }
}

KQtDesktop::Icon* KQtDesktop::FindIcon(HWND hwnd, UINT id) {
    for (auto& i : m_icons) {
        if (i->hwnd == hwnd && i->id == id) {
            return i.get();
        }
    }
    return nullptr;
}

// --- modal things --------------------------------------------------------

void KQtDesktop::Open(KDesktopToken token, QWidget* widget) {
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    m_modals[static_cast<std::uint32_t>(token)] = widget;
}

void KQtDesktop::Answer(KDesktopToken token, const KModalAnswer& answer) {
    ForgetOnItems(token);
    auto at = m_modals.find(static_cast<std::uint32_t>(token));
    if (at == m_modals.end()) {
        return; // answered already, or taken away by CloseModal
    }
    if (QWidget* widget = at->second.data()) {
        widget->disconnect(this);
        widget->deleteLater();
    }
    m_modals.erase(at);
    KInputAnswer(token, answer);
}

bool KQtDesktop::PresentOnItem(KDesktopToken token, const KPopupRequest& request, POINT& at) {
    for (const auto& icon : m_icons) {
        if (icon->item && icon->item->Present(token, request, at)) {
            return true;
        }
    }
    return false;
}

void KQtDesktop::ShowPopup(KDesktopToken token, const KPopupRequest& request) {
    POINT at = request.at;
    if (PresentOnItem(token, request, at)) {
        return;
    }
    auto chose = [this, token](UINT id) {
        if (id) {
            KModalAnswer answer;
            answer.code = static_cast<int>(id);
            Answer(token, answer);
        }
    };
    // A hide that no choice comes before is a dismissal, decided once the
    // events of that hiding are through.
    auto hidden = [this, token] {
        QMetaObject::invokeMethod(
            this, [this, token] { Answer(token, KModalAnswer{}); }, Qt::QueuedConnection);
    };
    QWidget* popup = nullptr;
    KQtLongPopup* list = nullptr;
    if (KQtIsLongLevel(request.entries)) {
        list = new KQtLongPopup(request.entries);
        list->OnChosen(chose);
        list->OnHidden(hidden);
        popup = list;
    } else {
        popup = NewMenuPopup(request.entries, this, chose, hidden);
    }
    Open(token, popup);
    if (EntryCount(request.entries) >= kReleaseAfterEntries) {
        // Not tied to this desktop, which lets go of the menu's signals when
        // it answers; its private parts go after the signal, so the release
        // waits for them.
        connect(popup, &QObject::destroyed, [] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), &ReleaseFreedMemory,
                                      Qt::QueuedConnection);
        });
    }
    if (list) {
        list->PopupAt(QPoint(at.x, at.y));
    } else {
        auto* menu = static_cast<QMenu*>(popup);
        menu->popup(PlacedAt(*menu, request, at));
    }
}

void KQtDesktop::ShowMessageBox(KDesktopToken token, const KMessageBoxRequest& request) {
    QMessageBox* box = KQtMakeMessageBox(request, ParentFor(request.owner));
    KQtStandAlone(*box);
    Open(token, box);
    connect(box, &QDialog::finished, this, [this, token, box](int) {
        KModalAnswer answer;
        answer.code = KQtMessageBoxAnswer(*box);
        Answer(token, answer);
    });
    box->open();
}

void KQtDesktop::ShowCommonDialog(KDesktopToken token, const KCommonDialogRequest& request) {
    const int dpi = LogPixelsY();
    QDialog* dialog = KQtMakeCommonDialog(request, ParentFor(request.owner), dpi);
    if (!dialog) {
        KModalAnswer cancel;
        cancel.code = static_cast<int>(KAnswerButton::kCancel);
        KInputAnswer(token, cancel);
        return;
    }
    KQtStandAlone(*dialog);
    Open(token, dialog);
    connect(dialog, &QDialog::finished, this, [this, token, dialog, request, dpi](int result) {
        Answer(token, KQtCommonDialogAnswer(request, *dialog, result, dpi));
    });
    dialog->open();
}

KStartResult KQtDesktop::StartProcess(const KProcessRequest& request) {
    KProcessRequest start = request;
    const std::string startupId = m_focus.Hand(start);
    const KStartResult result = KStartDetached(start);
    if (result.outcome != KStartOutcome::kStarted) {
        m_focus.Failed(startupId);
    }
    return result;
}

void KQtDesktop::OpenDocument(KDesktopToken token, const KOpenRequest& request) {
    m_opener.Open(token, request);
}

void KQtDesktop::ForgetOnItems(KDesktopToken token) {
    for (const auto& icon : m_icons) {
        if (icon->item) {
            icon->item->Forget(token);
        }
    }
}

void KQtDesktop::CloseModal(KDesktopToken token) {
    m_opener.Forget(token);
    ForgetOnItems(token);
    auto at = m_modals.find(static_cast<std::uint32_t>(token));
    if (at == m_modals.end()) {
        return;
    }
    if (QWidget* widget = at->second.data()) {
        widget->disconnect(this);
        widget->hide();
        widget->deleteLater();
    }
    m_modals.erase(at);
}

// --- dialogs and windows -------------------------------------------------

void KQtDesktop::DialogShown(const KDialogView& view) {
    DialogHidden(view.hwnd); // a dialog shown again is built from its new view
    auto dialog = std::make_unique<KQtDialog>(view, ParentFor(HWND()));
    KQtStandAlone(*dialog->Window());
    dialog->Window()->show();
    dialog->Window()->raise();
    dialog->Window()->activateWindow();
    if (view.focus) {
        dialog->SetFocusTo(view.focus);
    }
    m_dialogs.push_back(std::move(dialog));
}

void KQtDesktop::DialogHidden(HWND hwnd) {
    std::erase_if(m_dialogs,
                  [&](const std::unique_ptr<KQtDialog>& d) { return d->Hwnd() == hwnd; });
}

void KQtDesktop::WindowTextChanged(HWND hwnd, const std::string& text) {
    for (auto& d : m_dialogs) {
        if (d->SetText(hwnd, text)) {
            return;
        }
    }
}

void KQtDesktop::WindowEnabledChanged(HWND hwnd, bool enabled) {
    if (QWidget* widget = WidgetOf(hwnd)) {
        widget->setEnabled(enabled);
    }
}

void KQtDesktop::WindowVisibleChanged(HWND hwnd, bool visible) {
    // A dialog's own showing comes through DialogShown and DialogHidden.
    for (auto& d : m_dialogs) {
        if (d->Hwnd() != hwnd) {
            if (QWidget* widget = d->WidgetOf(hwnd)) {
                widget->setVisible(visible);
                return;
            }
        }
    }
}

void KQtDesktop::FocusChanged(HWND focus) {
    for (auto& d : m_dialogs) {
        if (d->SetFocusTo(focus)) {
            return;
        }
    }
}

void KQtDesktop::WindowDestroyed(HWND hwnd) {
    DialogHidden(hwnd);
    for (auto& d : m_dialogs) {
        d->Forget(hwnd);
    }
}

void KQtDesktop::MenusChanged(HWND) {
    for (const auto& icon : m_icons) {
        if (icon->item) {
            icon->item->MenusChanged();
        }
    }
}

QWidget* KQtDesktop::WidgetOf(HWND hwnd) const {
    for (const auto& d : m_dialogs) {
        if (QWidget* widget = d->WidgetOf(hwnd)) {
            return widget;
        }
    }
    return nullptr;
}

KQtDialog* KQtDesktop::FindDialog(HWND hwnd) const {
    for (const auto& d : m_dialogs) {
        if (d->Hwnd() == hwnd) {
            return d.get();
        }
    }
    return nullptr;
}

QWidget* KQtDesktop::ParentFor(HWND owner) const {
    // A box over a shown dialog stands over its window; anything else (the
    // program's hidden frame owns most things) is a window of its own.
    if (KQtDialog* dialog = FindDialog(owner)) {
        return dialog->Window();
    }
    return nullptr;
}
