// Opening the Qt desktop: a QApplication on the display the environment
// names, X11 or Wayland (or whatever QT_QPA_PLATFORM asks for). Without a
// display there is nothing to open, and the program is told why.
#include "platform/desktop/desktop.h"
#include "platform/desktop/qt/qt_desktop.h"
#include "platform/desktop/qt/qt_event_loop.h"

#include <QApplication>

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

} // namespace

bool KStartDesktop(int& argc, char** argv, std::string& reason) {
    if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !Named("QT_QPA_PLATFORM")) {
        reason = "there is no desktop to show the notification-area icon on: no display is named "
                 "(DISPLAY and WAYLAND_DISPLAY are unset)";
        return false;
    }
    const QtMessageHandler before = qInstallMessageHandler(ReportFatal);
    // They live as long as the process: the program's objects, which use
    // the desktop, are static and go after main returns.
    auto* app = new QApplication(argc, argv);
    qInstallMessageHandler(before);
    app->setQuitOnLastWindowClosed(false);
    static KQtEventLoop* loop = new KQtEventLoop();
    static KQtDesktop* desktop = new KQtDesktop();
    KInstallDesktop(desktop, loop);
    return true;
}
