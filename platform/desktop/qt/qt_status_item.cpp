/*
 * Puts one notification-area icon on the session bus as an object that answers its calls by hand,
 * with a menu object beside it, and shows balloons through the desktop's notification service.
 * Publish must succeed before hosts hear of changes; until then setters only store the new picture
 * or tip, and afterwards they also send a signal that makes hosts read the properties again.
 * Clicks come in through handleMessage and leave through Act as icon actions for the window and id
 * the item was made with. A popup the program then opens comes back through Present, which decides
 * whether the host draws it or the program does. Calls out to the bus are asynchronous, and their
 * replies finish the work later.
 */
#include "platform/desktop/qt/qt_status_item.h"

#include "platform/desktop/qt/qt_dbus_menu.h"
#include "platform/desktop/qt/qt_images.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QStyleHints>
#include <QtEndian>

#include "platform/desktop/desktop_input.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

const QString kInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A watcher that is given only a service name looks for the item at this path, and Publish gives
// it only the name, so the path is fixed by the protocol.
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// The property names of the interface, in the order GetAll gives them.
const char* const kPropertyNames[] = {
    "Category",
    "Id",
    "Title",
    "Status",
    "WindowId",
    "IconThemePath",
    "IconName",
    "IconPixmap",
    "OverlayIconName",
    "OverlayIconPixmap",
    "AttentionIconName",
    "AttentionIconPixmap",
    "AttentionMovieName",
    "ToolTip",
    "ItemIsMenu",
    "Menu",
};

// The sizes hosts draw an item at; each gets a picture of its own, so that
// no host has to scale one.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48};

// Gives one picture for each size in kIconSizes, skipping a size the icon yields nothing for. A
// null icon gives an empty list, which is still a valid property value.
KQtDbusPixmaps PixmapsOf(HICON handle) {
    KQtDbusPixmaps pixmaps;
    const QIcon icon = KQtIcon(handle);
    if (icon.isNull()) {
        return pixmaps;
    }
    for (const int size : kIconSizes) {
        QImage image = icon.pixmap(size, size).toImage();
        if (image.isNull()) {
            continue;
        }
        if (image.width() != size || image.height() != size) {
            // The aspect ratio is kept, so the result may not be square: a 32 by 16 picture for
            // the 24-pixel slot becomes 24 by 12. That is why the code below reads width and
            // height from the image and not from the size.
            image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        // The loop below reads each pixel as one 32-bit value with alpha on top, which holds only
        // in this format.
        image = image.convertToFormat(QImage::Format_ARGB32);
        KQtDbusPixmap pixmap{image.width(), image.height(), {}};
        // Four bytes a pixel with no padding between rows: a full 48 by 48 picture takes 9216
        // bytes. The size must be right before the loop, which writes through a raw pointer.
        pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<uchar*>(pixmap.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, out += 4) {
                // The protocol wants the bytes in network order, alpha first, whatever the
                // machine's own order: the pixel 0xFF102030 goes out as FF 10 20 30.
                qToBigEndian<quint32>(row[x], out);
            }
        }
        pixmaps.push_back(std::move(pixmap));
    }
    return pixmaps;
}

// The themed icon a notification shows, by the balloon's picture.
QString NotificationIcon(KBalloonIcon icon) {
    switch (icon) {
    case KBalloonIcon::kInformation:
        return QStringLiteral("dialog-information");
    case KBalloonIcon::kWarning:
        return QStringLiteral("dialog-warning");
    case KBalloonIcon::kError:
        return QStringLiteral("dialog-error");
    case KBalloonIcon::kNone:
        break;
    }
    // An empty name makes SendNotification leave the image hint out.
    return QString();
}

} // namespace

// Milliseconds, held between 10 and 30 seconds: 0 becomes 10000, 15000 stays, 60000 becomes 30000.
// The result is never 0, which a notification daemon would take as "do not expire".
int KQtBalloonTimeout(const KBalloonView& balloon) {
    return static_cast<int>(std::clamp<UINT>(balloon.timeoutMs, 10000, 30000));
}

// Only prepares the item; nothing is registered on the bus before Publish. The icon is turned into
// pictures here, so the properties are answered from these and not from the handle.
KQtStatusItem::KQtStatusItem(QDBusConnection bus, const KIconView& icon, Display display,
                             std::function<void(KDesktopToken, const KModalAnswer&)> answerOwn)
    : m_bus(std::move(bus)), m_hwnd(icon.hwnd), m_id(icon.id), m_display(display),
      m_pixmaps(PixmapsOf(icon.icon)), m_iconName(KQtIconName(icon.icon)),
      m_tip(QString::fromUtf8(icon.tip)) {
    // Property puts pixmap lists and a tooltip structure into variants, and QtDBus can send such
    // types only once they are registered.
    KQtRegisterDbusTypes();
    static int s_items = 0;
    // The process id and a running count keep the name unique on the bus: the second item made by
    // process 4321 is org.kde.StatusNotifierItem-4321-2. The count only goes up, so an item made
    // in place of another gets a new name.
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++s_items);
    // A request for the menu that comes through the menu object ends in the same icon action as a
    // ContextMenu call, but without setting m_ownPopupWanted, and Present tells the two apart by
    // that.
    m_menu = std::make_unique<KQtDbusMenu>(
        m_bus, kMenuPath, [this] { Act(KIconAction::kContextMenu); }, std::move(answerOwn));
}

KQtStatusItem::~KQtStatusItem() {
    // A Publish that failed has already undone its own registrations. The menu's path is released
    // here, while the menu object still exists, as members are destroyed only after this body.
    if (m_published) {
        m_bus.unregisterService(m_service);
        m_bus.unregisterObject(kItemPath);
        m_bus.unregisterObject(kMenuPath);
    }
}

// The order matters: both objects first, then the name, then the call to the watcher, so that
// whoever learns of the name finds the item and its menu already answering. True means the item is
// on the bus, not that the watcher took it; that answer comes later and a refusal is only
// reported.
bool KQtStatusItem::Publish() {
    if (!m_bus.registerVirtualObject(kItemPath, this) ||
        !m_bus.registerVirtualObject(kMenuPath, m_menu.get())) {
        KReportDiagnostic(KDiagnosticKind::kWarning,
                          "kestro: the notification item cannot be put on the session bus");
        // The menu's path needs no undoing: it is registered last, and not tried at all when the
        // item's fails.
        m_bus.unregisterObject(kItemPath);
        return false;
    }
    if (!m_bus.registerService(m_service)) {
        KReportDiagnostic(KDiagnosticKind::kWarning, "kestro: the session bus refuses the name " +
                                                         m_service.toStdString() + ": " +
                                                         m_bus.lastError().message().toStdString());
        m_bus.unregisterObject(kItemPath);
        m_bus.unregisterObject(kMenuPath);
        return false;
    }
    // From here on Emit sends its signals and the destructor has registrations to take back.
    m_published = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // Not waited for: the watcher may be slow, and a refusal only costs the
    // icon, which a new watcher brings back.
    m_registering = true;
    // The pending call is a child of the item, and the item is also the context of the connection,
    // so the callback cannot run on an item that has been destroyed meanwhile.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    QObject::connect(
        pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
            m_registering = false;
            if (done->isError()) {
                KReportDiagnostic(KDiagnosticKind::kWarning,
                                  "kestro: the notification area did not take the icon: " +
                                      done->error().message().toStdString());
            }
            done->deleteLater();
        });
    return true;
}

// The signal carries no picture: hosts answer it by reading the properties again, so both fields
// must be set before it is sent.
void KQtStatusItem::SetIcon(HICON icon) {
    m_pixmaps = PixmapsOf(icon);
    m_iconName = KQtIconName(icon);
    Emit("NewIcon");
}

void KQtStatusItem::SetTip(const std::string& tip) {
    m_tip = QString::fromUtf8(tip);
    Emit("NewToolTip");
}

// Shows a balloon in two steps, first asking the daemon what it can do, then sending the
// notification from the reply. A balloon with empty text instead withdraws the one last shown, if
// its id is known.
void KQtStatusItem::Notify(const KBalloonView& balloon) {
    if (balloon.text.empty()) {
        if (m_notification != 0) {
            QDBusMessage close =
                QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kNotifications,
                                               QStringLiteral("CloseNotification"));
            close << m_notification;
            m_bus.send(close);
            // With the id at 0, the next balloon opens a new notification and does not try to
            // replace the closed one.
            m_notification = 0;
        }
        return;
    }
    // The body is markup to a daemon that says it reads markup, and plain
    // text to one that does not: asked each time, as the daemon may change.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        kNotifications, kNotificationsPath, kNotifications, QStringLiteral("GetCapabilities"));
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    // The balloon is captured by value, since the reply comes after Notify has returned and the
    // caller's object may be gone.
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, this,
                     [this, balloon](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         // The typed reply also counts as an error when the daemon answers with
                         // something other than a list of strings.
                         const QDBusPendingReply<QStringList> reply = *done;
                         if (reply.isError()) {
                             NotificationFailed(reply.error());
                             return;
                         }
                         SendNotification(balloon,
                                          reply.value().contains(QLatin1String("body-markup")));
                     });
}

void KQtStatusItem::SendNotification(const KBalloonView& balloon, bool bMarkup) {
    QString body = QString::fromUtf8(balloon.text);
    if (bMarkup) {
        // Without this, a daemon that reads markup would take a "<" or "&" in the text for the
        // start of a tag or an entity. The title is sent as it is, because the protocol's summary
        // is plain text.
        body = body.toHtmlEscaped();
    }
    // Who sends it goes with it: the program's name, its icon and its
    // desktop entry by the names the package installs them under. The
    // balloon's own picture is the notification's image, which daemons
    // show before the program's icon.
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kestro"));
    // The protocol wants a byte here; a plain 1 would travel as a 32-bit integer.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    if (const QString picture = NotificationIcon(balloon.icon); !picture.isEmpty()) {
        hints.insert(QStringLiteral("image-path"), picture);
    }
    if (balloon.silent) {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath,
                                                       kNotifications, QStringLiteral("Notify"));
    // The order and types of these values form the call's signature, so none can be left out.
    // m_notification is the id to replace: 0 asks for a new notification, any other value updates
    // the one already shown. The empty list means no action buttons.
    call << QStringLiteral("Kestro") << m_notification << QStringLiteral("kestro")
         << QString::fromUtf8(balloon.title) << body << QStringList() << hints
         << KQtBalloonTimeout(balloon);
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, this,
                     [this](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         const QDBusPendingReply<uint> reply = *done;
                         if (reply.isError()) {
                             NotificationFailed(reply.error());
                             return;
                         }
                         // Kept so that the next balloon replaces this one, and so that a balloon
                         // with no text can close it.
                         m_notification = reply.value();
                     });
}

// Reports only the first failure in the item's life, so a desktop with no notification daemon does
// not cause a warning for each balloon. Both steps of Notify end here when they fail.
void KQtStatusItem::NotificationFailed(const QDBusError& error) {
    if (!m_notificationFailed) {
        m_notificationFailed = true;
        KReportDiagnostic(KDiagnosticKind::kWarning, "kestro: no notification could be shown: " +
                                                         error.message().toStdString());
    }
}

// Decides who shows a popup. False leaves it to the program, with `at` moved to the place the host
// named if a ContextMenu call asked for it, and otherwise untouched; true means it was handed to
// the host through the menu object.
bool KQtStatusItem::Present(KDesktopToken token, const KPopupRequest& request, POINT& at) {
    // On Wayland every popup goes to the host, even one no host asked for:
    // shown by the program itself it would be a window of its own.
    const bool asked = std::exchange(m_ownPopupWanted, false);
    // On X11 the program shows the popup if a ContextMenu call asked for it, or if the menu object
    // reports none wanted; only a menu wanted there and not asked for by that call goes to the
    // host. The request was cleared as it was read, so it counts for one popup and a later one
    // cannot inherit its position.
    const bool own = m_display == Display::kX11 && (asked || !m_menu->Wanted());
    if (own) {
        if (asked) {
            at = m_ownPopupAt;
        }
        // The menu object is told of the popup and its token even though it is not the one to show
        // it.
        m_menu->ShownByDesktop(token, request.entries);
        return false;
    }
    m_menu->Show(token, request.entries);
    return true;
}

void KQtStatusItem::MenusChanged() {
    m_menu->ContentMayHaveChanged();
}

void KQtStatusItem::DismissOwnPopup() {
    m_menu->DismissOwn();
}

void KQtStatusItem::Forget(KDesktopToken token) {
    m_menu->Forget(token);
}

void KQtStatusItem::Act(KIconAction action) const {
    KInputIconAction(m_hwnd, m_id, action);
}

// Does nothing before Publish, which loses nothing: a host that finds the item later reads the
// current values anyway.
void KQtStatusItem::Emit(const char* signal) const {
    if (m_published) {
        m_bus.send(QDBusMessage::createSignal(kItemPath, kInterface, QLatin1String(signal)));
    }
}

// Some hosts send one Activate for each press of a double click; the presses after the first are
// dropped here, so the program sees one activation.
void KQtStatusItem::Activate() {
    const qint64 interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const bool sameClick = m_lastActivate.isValid() && m_lastActivate.elapsed() < interval;
    // Restarted even for a call that is then dropped, so the time is measured from the last call
    // and not from the last one acted on. With an interval of 400 ms, calls at 0, 300 and 600 ms
    // give one activation, as the third comes only 300 ms after the second.
    m_lastActivate.start();
    if (sameClick) {
        return;
    }
    // A click on the icon closes a menu the host still had open.
    m_menu->Dismiss();
    Act(KIconAction::kActivate);
}

// A host asks the program to show its menu at a point on the screen. On X11 this notes the point
// and raises the icon action; the popup the program opens in answer picks the point up in Present.
void KQtStatusItem::ContextMenu(const QDBusMessage& message) {
    if (m_display == Display::kWayland) {
        m_bus.send(message.createErrorReply(
            QDBusError::NotSupported,
            QStringLiteral("a Wayland client cannot place a menu by the icon: draw the item's "
                           "menu, at its Menu path")));
        return;
    }
    // Answered before the action is raised, so the host does not wait on whatever the program does
    // with it.
    m_bus.send(message.createReply());
    m_menu->Dismiss();
    // The flag and the point must both be set before Act, because Present may be reached from
    // within it. Arguments that are missing read as 0.
    m_ownPopupWanted = true;
    m_ownPopupAt =
        POINT{message.arguments().value(0).toInt(), message.arguments().value(1).toInt()};
    Act(KIconAction::kContextMenu);
}

// The one source of values for both Get and GetAll. An invalid variant means that there is no such
// property; each name in kPropertyNames gives a valid one. The type of each value must match what
// introspect declares for it.
QVariant KQtStatusItem::Property(const QString& name) const {
    if (name == QLatin1String("Category")) {
        return QStringLiteral("ApplicationStatus");
    }
    if (name == QLatin1String("Id")) {
        return QStringLiteral("kestro");
    }
    if (name == QLatin1String("Title")) {
        return QStringLiteral("Kestro");
    }
    if (name == QLatin1String("Status")) {
        return QStringLiteral("Active");
    }
    if (name == QLatin1String("WindowId")) {
        return 0;
    }
    if (name == QLatin1String("IconName")) {
        return m_iconName;
    }
    if (name == QLatin1String("IconPixmap")) {
        return QVariant::fromValue(m_pixmaps);
    }
    if (name == QLatin1String("OverlayIconPixmap") ||
        name == QLatin1String("AttentionIconPixmap")) {
        return QVariant::fromValue(KQtDbusPixmaps());
    }
    if (name == QLatin1String("ToolTip")) {
        // The fields are icon name, pictures, title and text. The tip goes in as the title, and
        // the rest stay empty.
        return QVariant::fromValue(KQtDbusToolTip{QString(), KQtDbusPixmaps(), m_tip, QString()});
    }
    if (name == QLatin1String("ItemIsMenu")) {
        // False tells hosts that a plain click is to be sent as Activate and not to open the menu.
        return false;
    }
    if (name == QLatin1String("Menu")) {
        return QVariant::fromValue(QDBusObjectPath(kMenuPath));
    }
    for (const char* known : kPropertyNames) {
        if (name == QLatin1String(known)) {
            // A variant holding an empty string is still valid, so Get answers with it and does
            // not report an unknown property.
            return QString(); // the names of icons and themes: none
        }
    }
    return QVariant();
}

// Takes every call made to the item's path and answers it by hand. Only the properties interface
// is told apart; any other call is matched by its member name alone. True tells QtDBus that the
// call has been dealt with.
bool KQtStatusItem::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (message.interface() == kProperties) {
        if (member == QLatin1String("Get")) {
            // The arguments are the interface, which is not checked, and then the property's name.
            // A missing name reads as an empty string and gets the unknown-property error.
            const QVariant value = Property(args.value(1).toString());
            // Get is declared to return a variant, so the value is wrapped in one; without that it
            // would go out as its bare type. GetAll needs no wrapping, since a QVariantMap is sent
            // with variants as its values.
            m_bus.send(value.isValid()
                           ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                           : message.createErrorReply(QDBusError::UnknownProperty,
                                                      args.value(1).toString()));
            return true;
        }
        if (member == QLatin1String("GetAll")) {
            QVariantMap all;
            for (const char* name : kPropertyNames) {
                all.insert(QLatin1String(name), Property(QLatin1String(name)));
            }
            m_bus.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        if (member == QLatin1String("Set")) {
            m_bus.send(message.createErrorReply(QDBusError::PropertyReadOnly,
                                                QStringLiteral("the item's properties are "
                                                               "read-only")));
            return true;
        }
        return KQtAnswerUnknownMethod(m_bus, message);
    }
    if (member == QLatin1String("ContextMenu")) {
        ContextMenu(message);
        return true;
    }
    if (member == QLatin1String("Activate")) {
        // As in ContextMenu, the reply goes first.
        m_bus.send(message.createReply());
        Activate();
        return true;
    }
    if (member == QLatin1String("SecondaryActivate") ||
        member == QLatin1String("XAyatanaSecondaryActivate")) {
        m_bus.send(message.createReply());
        Act(KIconAction::kSecondaryActivate);
        return true;
    }
    // Accepted and ignored: the host gets a success and not an unknown-method error, and nothing
    // reaches the program.
    if (member == QLatin1String("Scroll") || member == QLatin1String("ProvideXdgActivationToken")) {
        m_bus.send(message.createReply());
        return true;
    }
    return KQtAnswerUnknownMethod(m_bus, message);
}

// Written by hand, as a virtual object has no meta-object to derive it from. A change to a
// property's type in Property, or to the methods in handleMessage, must be made here too, because
// hosts may rely on these signatures to read the values.
QString KQtStatusItem::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierItem\">"
        "<property name=\"Category\" type=\"s\" access=\"read\"/>"
        "<property name=\"Id\" type=\"s\" access=\"read\"/>"
        "<property name=\"Title\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
        "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
        "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
        "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
        "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
        "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"XAyatanaSecondaryActivate\"><arg name=\"timestamp\" type=\"u\" "
        "direction=\"in\"/></method>"
        "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
        "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewAttentionIcon\"/>"
        "<signal name=\"NewOverlayIcon\"/><signal name=\"NewToolTip\"/>"
        "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
        "</interface>");
}
