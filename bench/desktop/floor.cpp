// The floor of the desktop benchmark: the least a Qt 6 tray program does to
// be what Kestro is on the desktop. It shows the style's information icon in
// the notification area and, on every right click, builds a fresh QMenu of N
// entries (N is its one argument, 10 when not given) and shows it with
// popup() at the cursor, as Kestro must; the menu is deleted once it hides.
// It does nothing else: no timers, no files, no settings.
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    int count = 10;
    if (argc > 1) {
        count = std::atoi(argv[1]);
        if (count < 1) {
            std::fputs("usage: kestro-bench-floor [ENTRIES]\n", stderr);
            return 2;
        }
    }

    QSystemTrayIcon tray(app.style()->standardIcon(QStyle::SP_MessageBoxInformation));
    tray.setToolTip(QStringLiteral("kestro-bench-floor"));
    QObject::connect(&tray, &QSystemTrayIcon::activated,
                     [count](QSystemTrayIcon::ActivationReason reason) {
                         if (reason != QSystemTrayIcon::Context) {
                             return;
                         }
                         auto* menu = new QMenu();
                         for (int i = 0; i < count; ++i) {
                             menu->addAction(QStringLiteral("Entry %1").arg(i + 1));
                         }
                         QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
                         menu->popup(QCursor::pos());
                     });
    tray.show();
    return app.exec();
}
