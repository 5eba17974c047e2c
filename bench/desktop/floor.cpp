// The floor of the desktop benchmark: the least a Qt 6 tray program does to
// be what Kestro is on the desktop. It shows the style's information icon in
// the notification area and, on every right click, builds a fresh popup of N
// entries (N is its one argument, 10 when not given) and shows it at the
// cursor, as Kestro must; the popup is deleted once it hides. It does
// nothing else: no timers, no files, no settings.
//
// Below 4096 entries the popup is a QMenu shown with popup(). From 4096 on,
// where Kestro shows a list instead (a QMenu that long costs the square of
// its length to build), the floor does the least a bare Qt program does for
// such a list, so that the two stay alike: a QListView popup window over a
// QStringListModel of the N texts, rows of one size, as wide as the widest
// text, no taller than the screen, kept on it; Escape closes it.
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kListFrom = 4096; // the length from which Kestro shows a list

class ListPopup final : public QListView {
public:
    explicit ListPopup(const QStringList& texts) : m_model(texts) {
        setWindowFlags(Qt::Popup);
        setUniformItemSizes(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setModel(&m_model);
    }
    ~ListPopup() override { setModel(nullptr); }

    void PopupAt(QPoint at) {
        const QScreen* screen = QGuiApplication::screenAt(at);
        const QRect area =
            (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
        const QFontMetrics metrics(font());
        int widest = 0;
        for (const QString& text : m_model.stringList()) {
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
        const int row = sizeHintForRow(0);
        const int frame = 2 * frameWidth();
        const int height = std::min(m_model.rowCount() * row + frame, area.height());
        const int width = widest + 16 + frame + verticalScrollBar()->sizeHint().width();
        const QPoint corner(std::max(area.left(), std::min(at.x(), area.right() - width + 1)),
                            std::max(area.top(), std::min(at.y(), area.bottom() - height + 1)));
        setGeometry(QRect(corner, QSize(width, height)));
        show();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QListView::keyPressEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        QListView::hideEvent(event);
        deleteLater();
    }

private:
    QStringListModel m_model;
};

} // namespace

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
                         if (count >= kListFrom) {
                             QStringList texts;
                             texts.reserve(count);
                             for (int i = 0; i < count; ++i) {
                                 texts << QStringLiteral("Entry %1").arg(i + 1);
                             }
                             (new ListPopup(texts))->PopupAt(QCursor::pos());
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
