// Where the program's icon can go: to a StatusNotifierWatcher on the session
// bus (as an item of our own), or on X11 to a tray that docks windows over
// XEmbed. Wayland has only the first.
//
// With no session bus, nothing of the process uses D-Bus: the message-bus
// library would otherwise start a bus of its own at the first look for one
// (its autolaunch on X11), and that bus would outlive the program.
#pragma once

#include <QDBusConnection>

#include <chrono>
#include <functional>
#include <memory>

class QDBusServiceWatcher;
class QTimer;

class KQtNotificationArea {
public:
    // Before the application object, which looks for the bus as it starts:
    // with no session bus named and none at the user's runtime folder, the
    // bus address becomes one that no bus answers at, so no part of the
    // process (Qt's accessibility and tray code included) starts one.
    static void KeepToTheSessionBusThereIs();
    // False when there is no session bus to connect to.
    static bool HasSessionBus();

    KQtNotificationArea();
    ~KQtNotificationArea();
    KQtNotificationArea(const KQtNotificationArea&) = delete;
    KQtNotificationArea& operator=(const KQtNotificationArea&) = delete;

    // The session bus, connected; or a disconnected one when there is none.
    QDBusConnection Bus() const;
    // A watcher owns its name on the session bus.
    bool HasWatcher() const;
    // An XEmbed tray is on the X11 display.
    static bool HasTray();
    // The desktop can have a notification area at all (X11 or Wayland).
    static bool CanHaveOne();
    // The display is a Wayland compositor's, where only a watcher's hosts
    // show icons.
    static bool OnWayland();

    // Waits for a watcher or a tray, handling Qt's events, until `limit`
    // passes or `givenUp` (asked after every event) says so: true as soon
    // as one is there.
    bool WaitForOne(std::chrono::milliseconds limit, const std::function<bool()>& givenUp) const;
    // Calls `came` each time a watcher takes its name on the bus (a panel
    // that started, or started again, with no items), `hostCame` each time
    // a host registers with the watcher, and `gone` each time a watcher
    // lets go of the name (its panel ended, or another took its place).
    void OnWatcherCame(std::function<void()> came, std::function<void()> hostCame,
                       std::function<void()> gone);

    // From now on, the process ends with status 1, saying why, when its
    // connection to the session bus is lost (the bus ended, or dropped the
    // connection). A session bus goes with its session, at logout: a copy
    // that stayed would have no item to show, would be ended by no one, and
    // would keep every later start of the user's from running. The
    // connection cannot be made again in the process either: Qt keeps the
    // one it made, closed, for everything that uses the session bus.
    void EndWithTheBus();

private:
    std::unique_ptr<QDBusServiceWatcher> m_watch;
    std::unique_ptr<QTimer> m_hostCame;
    std::unique_ptr<QTimer> m_busGone;
};
