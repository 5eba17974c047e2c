// Opening the Qt desktop: a QApplication on the display the environment
// names, X11 or Wayland (or whatever QT_QPA_PLATFORM asks for). Without a
// display there is nothing to open, and the program is told why.
//
// A program started with the session (autostart) may come before the panel:
// with no notification area yet, it waits for one, for two minutes at most,
// before the program starts (so the settings store is not touched while it
// waits); it docks as soon as one comes. With none by then the program
// starts anyway and finds none, as before.
#include "platform/desktop/desktop.h"
#include "platform/desktop/qt/qt_desktop.h"
#include "platform/desktop/qt/qt_event_loop.h"
#include "platform/desktop/qt/qt_notification_area.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Qt ends the process with a fatal message when the display it was told
// about cannot be opened; the person hears why, in the program's words.
void ReportFatal(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "%s%s\n",
                 type == QtFatalMsg
                     ? "kestro: there is no desktop to show the notification-area icon on: "
                     : "",
                 message.toLocal8Bit().constData());
    if (type == QtFatalMsg) {
        std::_Exit(2);
    }
}

// How long a program started before the panel waits for one.
constexpr std::chrono::minutes kAreaWait{2};

void WaitForNotificationArea() {
    if (!KQtNotificationArea::CanHaveOne()) {
        return;
    }
    const KQtNotificationArea area;
    if (area.HasWatcher() || KQtNotificationArea::HasTray()) {
        return;
    }
    std::fputs("kestro: waiting for a notification area (a panel with a tray) to show the "
               "icon in\n",
               stderr);
    area.WaitForOne(kAreaWait);
}

} // namespace

bool KStartDesktop(int& argc, char** argv, std::string& reason) {
    if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !Named("QT_QPA_PLATFORM")) {
        reason = "there is no desktop to show the notification-area icon on: no display is named "
                 "(DISPLAY and WAYLAND_DISPLAY are unset)";
        return false;
    }
    KQtNotificationArea::KeepToTheSessionBusThereIs();
    const QtMessageHandler before = qInstallMessageHandler(ReportFatal);
    // They live as long as the process: the program's objects, which use
    // the desktop, are static and go after main returns.
    auto* app = new QApplication(argc, argv);
    qInstallMessageHandler(before);
    app->setQuitOnLastWindowClosed(false);
    static KQtEventLoop* loop = new KQtEventLoop();
    static KQtDesktop* desktop = new KQtDesktop();
    KInstallDesktop(desktop, loop);
    WaitForNotificationArea();
    return true;
}
