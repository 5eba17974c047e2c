#include "platform/desktop/qt/qt_notification_area.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/desktop/desktop.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Decided once, before anything looks for the bus.
std::optional<bool> g_hasSessionBus;

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// The bus the message-bus library finds at the user's runtime folder when
// no address is named.
bool UserBusSocket() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        return false;
    }
    struct stat status {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &status) == 0 &&
           S_ISSOCK(status.st_mode);
}

} // namespace

void KQtNotificationArea::KeepToTheSessionBusThereIs() {
    if (HasSessionBus()) {
        return;
    }
    // Of no transport the library knows: it fails at once, starting nothing.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool KQtNotificationArea::HasSessionBus() {
    if (!g_hasSessionBus) {
        g_hasSessionBus = Named("DBUS_SESSION_BUS_ADDRESS") || UserBusSocket();
    }
    return *g_hasSessionBus;
}

KQtNotificationArea::KQtNotificationArea() = default;

KQtNotificationArea::~KQtNotificationArea() = default;

QDBusConnection KQtNotificationArea::Bus() const {
    return HasSessionBus() ? QDBusConnection::sessionBus()
                           : QDBusConnection(QStringLiteral("kestro-no-bus"));
}

bool KQtNotificationArea::HasWatcher() const {
    if (!HasSessionBus()) {
        return false;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(kWatcher).value();
}

bool KQtNotificationArea::HasTray() {
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           QSystemTrayIcon::isSystemTrayAvailable();
}

bool KQtNotificationArea::CanHaveOne() {
    return QGuiApplication::platformName() == QLatin1String("xcb") || OnWayland();
}

bool KQtNotificationArea::OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool KQtNotificationArea::WaitForOne(std::chrono::milliseconds limit,
                                     const std::function<bool()>& givenUp) const {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (givenUp()) {
            return false;
        }
        if (HasWatcher() || HasTray()) {
            return true;
        }
        if (waited.elapsed() >= limit.count()) {
            return false;
        }
        // Looked at again a few times a second; Qt's events go on meanwhile.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(200);
        while (pause.isActive() && !givenUp()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
}

void KQtNotificationArea::OnWatcherCame(std::function<void()> came, std::function<void()> hostCame,
                                        std::function<void()> gone) {
    if (!HasSessionBus() || !QDBusConnection::sessionBus().isConnected()) {
        return;
    }
    m_watch = std::make_unique<QDBusServiceWatcher>(kWatcher, QDBusConnection::sessionBus(),
                                                    QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(m_watch.get(), &QDBusServiceWatcher::serviceOwnerChanged, m_watch.get(),
                     [came, gone](const QString&, const QString& before, const QString& owner) {
                         if (!before.isEmpty()) {
                             gone();
                         }
                         if (!owner.isEmpty()) {
                             came();
                         }
                     });
    // A host that registers with the watcher after our item did may have
    // read the watcher's items before, and never hear of ours: waybar's
    // tray, started again, loses an item that registers in that gap (its
    // watcher and host start one after the other). So a host that comes is
    // a new notification area too, and the icon is added again, under a new
    // name, which every host hears of. The signal has no arguments: it
    // starts a timer whose timeout calls `hostCame` (no slot of our own
    // needed).
    m_hostCame = std::make_unique<QTimer>();
    m_hostCame->setSingleShot(true);
    m_hostCame->setInterval(0);
    QObject::connect(m_hostCame.get(), &QTimer::timeout, m_hostCame.get(), std::move(hostCame));
    QDBusConnection::sessionBus().connect(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                                          kWatcher, QStringLiteral("StatusNotifierHostRegistered"),
                                          m_hostCame.get(), SLOT(start()));
}

void KQtNotificationArea::EndWithTheBus() {
    if (!HasSessionBus() || !QDBusConnection::sessionBus().isConnected() || m_busGone) {
        return;
    }
    // The message-bus library tells a connection that is lost with a signal
    // of its own, from no sender; like the host's, it starts a timer.
    m_busGone = std::make_unique<QTimer>();
    m_busGone->setSingleShot(true);
    m_busGone->setInterval(0);
    QObject::connect(m_busGone.get(), &QTimer::timeout, m_busGone.get(), [] {
        KReportDiagnostic(KDiagnosticKind::kFatal,
                          "kestro: the session bus is gone (the session ended, or the bus dropped "
                          "the connection), and the icon with it: ending");
        // Ended where it stands, as a process whose display went away is:
        // the settings are written as they change, and the lock goes with
        // the process.
        std::_Exit(1);
    });
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                                          QStringLiteral("org.freedesktop.DBus.Local"),
                                          QStringLiteral("Disconnected"), m_busGone.get(),
                                          SLOT(start()));
}
