// The host of the item benchmark: a StatusNotifierWatcher on the session bus
// it runs on that, once an item registers, does what a host does to show its
// menu (AboutToShow on the root, then GetLayout of the whole menu) RUNS
// times and prints, for each, the microseconds from AboutToShow sent to the
// layout received, one number a line; then the number of entries of the last
// layout ("entries N") and ends. Between two showings the menu is closed
// ("closed" on the root) and the host waits PAUSE milliseconds.
//
//   kestro-bench-item-host RUNS [PAUSE]
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kMenu = QStringLiteral("com.canonical.dbusmenu");

// Entries in a layout, read without building it: each node's id, its
// properties, and its children, counted.
int CountEntries(const QDBusArgument& in) {
    int count = 0;
    in.beginStructure();
    int id = 0;
    QVariantMap properties;
    in >> id >> properties;
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        count += 1 + CountEntries(qvariant_cast<QDBusArgument>(child.variant()));
    }
    in.endArray();
    in.endStructure();
    return count;
}

class Host : public QDBusVirtualObject {
public:
    Host(int runs, int pause) : m_runs(runs), m_pause(pause) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
            "direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        const QString member = message.member();
        if (member == QLatin1String("Get") || member == QLatin1String("GetAll")) {
            QVariantMap all{{QStringLiteral("RegisteredStatusNotifierItems"), QStringList()},
                            {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                            {QStringLiteral("ProtocolVersion"), 0}};
            bus.send(member == QLatin1String("Get")
                         ? message.createReply(QVariant::fromValue(
                               QDBusVariant(all.value(message.arguments().value(1).toString()))))
                         : message.createReply(QVariant::fromValue(all)));
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierItem")) {
            bus.send(message.createReply());
            QString item = message.arguments().value(0).toString();
            if (item.isEmpty() || item.startsWith(QLatin1Char('/'))) {
                item = message.service();
            }
            if (m_item.isEmpty()) {
                m_item = item;
                QTimer::singleShot(500, [this] { Next(); });
            }
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierHost")) {
            bus.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    QDBusMessage Menu(const QString& method) const {
        return QDBusMessage::createMethodCall(m_item, QStringLiteral("/MenuBar"), kMenu, method);
    }

    void Next() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (m_done == m_runs) {
            std::printf("entries %d\n", m_entries);
            QCoreApplication::exit(0);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const QDBusMessage shown =
            bus.call(Menu(QStringLiteral("AboutToShow")) << 0, QDBus::Block, 10000);
        const QDBusMessage layout = bus.call(
            Menu(QStringLiteral("GetLayout")) << 0 << -1 << QStringList(), QDBus::Block, 10000);
        const auto end = std::chrono::steady_clock::now();
        if (shown.type() == QDBusMessage::ErrorMessage ||
            layout.type() == QDBusMessage::ErrorMessage) {
            std::fprintf(stderr, "kestro-bench-item-host: %s\n",
                         (shown.errorMessage() + layout.errorMessage()).toUtf8().constData());
            QCoreApplication::exit(1);
            return;
        }
        std::printf(
            "%lld\n",
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::microseconds>(end - start).count()));
        std::fflush(stdout);
        m_entries = CountEntries(qvariant_cast<QDBusArgument>(layout.arguments().value(1)));
        bus.call(Menu(QStringLiteral("Event"))
                     << 0 << QStringLiteral("closed") << QVariant::fromValue(QDBusVariant(0)) << 0u,
                 QDBus::Block, 10000);
        ++m_done;
        QTimer::singleShot(m_pause, [this] { Next(); });
    }

    int m_runs;
    int m_pause;
    int m_done = 0;
    int m_entries = 0;
    QString m_item;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || std::atoi(argv[1]) < 1) {
        std::fputs("usage: kestro-bench-item-host RUNS [PAUSE]\n", stderr);
        return 2;
    }
    Host host(std::atoi(argv[1]), argc > 2 ? std::atoi(argv[2]) : 400);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &host) ||
        !bus.registerService(kWatcher)) {
        std::fputs("kestro-bench-item-host: cannot take the watcher's name\n", stderr);
        return 1;
    }
    return app.exec();
}
