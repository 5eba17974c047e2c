// Opening the Qt desktop: a QApplication on the display the environment
// names, X11 or Wayland (or whatever QT_QPA_PLATFORM asks for). Without a
// display there is nothing to open, and the program is told why.
//
// A program started with the session (autostart) may come before the panel:
// with no notification area yet, it waits for one, as long as it is told
// (two minutes unless the command line says otherwise), before the program
// starts (so the settings store is not touched while it waits); it docks as
// soon as one comes. With none by then the program starts anyway and finds
// none, as before. Asked to end meanwhile (SIGTERM, SIGINT, SIGHUP), it ends
// at once, with status 0, as the program does.
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_images.h"
#include "platform/desktop/end_signals.h"
#include "platform/desktop/qt/qt_desktop.h"
#include "platform/desktop/qt/qt_event_loop.h"
#include "platform/desktop/qt/qt_images.h"
#include "platform/desktop/qt/qt_notification_area.h"
#include "platform/no_destructor.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Qt ends the process with a fatal message when the display it was told
// about cannot be opened; the person hears why, in the program's words.
void ReportFatal(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const std::string text = message.toLocal8Bit().constData();
    if (type != QtFatalMsg) {
        KReportDiagnostic(KDiagnosticKind::kWarning, text);
        return;
    }
    KReportDiagnostic(KDiagnosticKind::kFatal,
                      "kestro: there is no desktop to show the notification-area icon on: " + text);
    std::_Exit(2);
}

// The application lives until the process ends and is never destroyed:
// its clean-up buys nothing at exit, reaches Qt's own statics (some made
// only while the program ran, and gone before an exit handler of ours
// would run), and Qt's Wayland plugin drops the objects of its display
// connection without destroying them when it goes. The count of arguments
// it keeps a reference to lives as long.
QApplication& Application(int& argc, char** argv) {
    static int count = argc;
    static KNoDestructor<QApplication> app(count, argv);
    argc = count;
    return *app;
}

// Every window says whose it is, as the desktop entry the package installs
// names the program: its class (on X11 the program's name, which task
// managers match to the entry; on Wayland the entry's own name), and the
// program's icon in its title bar and task switcher, where it would have a
// generic one.
void NameTheProgram(QApplication& app) {
    app.setApplicationName(QStringLiteral("Kestro"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestro"));
    if (const HICON icon = kgdi::ProgramIcon()) {
        QApplication::setWindowIcon(KQtIcon(icon));
    }
}

// What the desktop is made of on top of the application, taken down by
// KEndDesktop once the program has ended, in the reverse order of its
// making: the desktop is taken away first (what lets go of a window or an
// icon later finds the null desktop, which shows nothing), then its
// widgets, those it had let go of among them, and its loop.
struct KQtSession {
    KQtSession() = default;
    KQtSession(const KQtSession&) = delete;
    KQtSession& operator=(const KQtSession&) = delete;
    ~KQtSession() {
        KInstallDesktop(nullptr, nullptr);
        desktop.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        loop.reset();
    }

    std::unique_ptr<KQtEventLoop> loop;
    std::unique_ptr<KQtDesktop> desktop;
};

// Made by KStartDesktop and ended by KEndDesktop; a process that ends some
// other way leaves it to the system.
KQtSession* g_session = nullptr;

void WaitForNotificationArea(std::chrono::seconds limit) {
    if (limit <= std::chrono::seconds::zero() || !KQtNotificationArea::CanHaveOne()) {
        return;
    }
    const KQtNotificationArea area;
    if (area.HasWatcher() || KQtNotificationArea::HasTray()) {
        return;
    }
    KReportDiagnostic(KDiagnosticKind::kNotice,
                      "kestro: waiting for a notification area (a panel with a tray) to show the "
                      "icon in");
    // The loop hears the end signals meanwhile, as it does once the program
    // runs. With no program yet there is nothing to end but the process,
    // and it ends as the program would: at once, with status 0.
    if (!area.WaitForOne(limit, &KEndSignals::Came) && KEndSignals::Came()) {
        KEndDesktop();
        std::exit(0);
    }
}

} // namespace

bool KStartDesktop(int& argc, char** argv, std::chrono::seconds panelWait, std::string& reason) {
    if (g_session) {
        return true; // opened already
    }
    if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !Named("QT_QPA_PLATFORM")) {
        reason = "there is no desktop to show the notification-area icon on: no display is named "
                 "(DISPLAY and WAYLAND_DISPLAY are unset)";
        return false;
    }
    KQtNotificationArea::KeepToTheSessionBusThereIs();
    const QtMessageHandler before = qInstallMessageHandler(ReportFatal);
    QApplication& app = Application(argc, argv);
    qInstallMessageHandler(before);
    app.setQuitOnLastWindowClosed(false);
    NameTheProgram(app);
    auto session = std::make_unique<KQtSession>();
    session->loop = std::make_unique<KQtEventLoop>();
    session->desktop = std::make_unique<KQtDesktop>();
    KInstallDesktop(session->desktop.get(), session->loop.get());
    g_session = session.release();
    WaitForNotificationArea(panelWait);
    return true;
}

void KEndDesktop() {
    std::unique_ptr<KQtSession> ended(g_session);
    g_session = nullptr;
}
