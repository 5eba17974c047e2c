// The floor of the item benchmark: the least a Qt 6 program does to have a
// StatusNotifierItem with a menu. Its QSystemTrayIcon has one fixed QMenu of
// N entries attached (N is its first argument, 10 when not given), each
// "Item i" with a 12x12 picture as Kestro's entries have, or "i. Item" with
// none when the second argument is "plain"; on a session bus with a watcher
// Qt exports that menu itself, and the host draws it. It does nothing else.
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    int count = 10;
    if (argc > 1) {
        count = std::atoi(argv[1]);
        if (count < 1) {
            std::fputs("usage: kestro-bench-item-floor [ENTRIES [plain]]\n", stderr);
            return 2;
        }
    }
    const bool plain = argc > 2 && std::string_view(argv[2]) == "plain";
    QPixmap ball(12, 12);
    ball.fill(Qt::transparent);
    {
        QPainter paint(&ball);
        paint.setRenderHint(QPainter::Antialiasing);
        paint.setBrush(QColor(230, 200, 0));
        paint.setPen(Qt::NoPen);
        paint.drawEllipse(0, 0, 12, 12);
    }
    const QIcon picture(ball);
    QMenu menu;
    for (int i = 0; i < count; ++i) {
        if (plain) {
            menu.addAction(QStringLiteral("%1. Item").arg(i + 1));
        } else {
            menu.addAction(picture, QStringLiteral("Item %1").arg(i + 1));
        }
    }
    QSystemTrayIcon tray(app.style()->standardIcon(QStyle::SP_MessageBoxInformation));
    tray.setToolTip(QStringLiteral("kestro-bench-item-floor"));
    tray.setContextMenu(&menu);
    tray.show();
    return app.exec();
}
