// A StatusNotifierWatcher of our own, for the end-to-end tests: it takes the
// name on the session bus it runs on, says that a host is there (and, as a
// panel whose watcher and host are one, that one registered, as soon as it
// has the name), and writes the bus name of every item that registers to
// the file it is given, one a line. It runs until it is ended.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// handleMessage picks a branch by name, and Property supplies the values for both Get and GetAll.
// m_items only grows, so an item that registers twice is listed twice.
class Watcher : public QDBusVirtualObject {
public:
    explicit Watcher(QString log) : m_log(std::move(log)) {}

    // Serves only callers that introspect; no call is dispatched from this text. A method or
    // property added here also needs its branch in handleMessage or Property.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
            "direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
            "direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "</interface>");
    }

    // True means the message was dealt with here; false leaves it to Qt. Qt sends no reply of its
    // own for a handled message, so each branch sends one before it returns true.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (message.interface() == kProperties && member == QLatin1String("Get")) {
            const QString name = message.arguments().value(1).toString();
            // Get answers with a D-Bus variant, hence the QDBusVariant; a bare QVariant would go
            // out as its inner type, such as a plain boolean.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(Property(name)))));
            return true;
        }
        if (message.interface() == kProperties && member == QLatin1String("GetAll")) {
            // A QVariantMap goes out as a{sv}, which wraps each value itself, so no QDBusVariant
            // is needed here.
            QVariantMap all;
            for (const char* name : {"RegisteredStatusNotifierItems",
                                     "IsStatusNotifierHostRegistered", "ProtocolVersion"}) {
                all.insert(QLatin1String(name), Property(QLatin1String(name)));
            }
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierItem")) {
            // An item names its bus name, or only its object path.
            QString item = message.arguments().value(0).toString();
            if (item.startsWith(QLatin1Char('/'))) {
                // For a received message service() is the sender's unique name: a caller :1.42
                // that passes /StatusNotifierItem is kept as :1.42.
                item = message.service();
            }
            m_items << item;
            QFile log(m_log);
            // Append keeps earlier lines. The line is flushed when log closes at the end of this
            // branch; if the file cannot be opened, the item is still registered.
            if (log.open(QIODevice::Append)) {
                log.write((item + QLatin1Char('\n')).toUtf8());
            }
            connection.send(message.createReply());
            // m_items already holds the item, so a host that asks for the list on this signal
            // finds it there.
            QDBusMessage registered =
                QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                           QStringLiteral("StatusNotifierItemRegistered"));
            registered << item;
            connection.send(registered);
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    // The QVariant's type decides the D-Bus type: a string list, a boolean, or the integer 0 for
    // ProtocolVersion and any other name.
    QVariant Property(const QString& name) const {
        if (name == QLatin1String("RegisteredStatusNotifierItems")) {
            return m_items;
        }
        if (name == QLatin1String("IsStatusNotifierHostRegistered")) {
            return true;
        }
        return 0;
    }

    QString m_log;
    QStringList m_items;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: kestro-e2e-item-watcher LOG\n", stderr);
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher(QString::fromLocal8Bit(argv[1]));
    // The object goes in before the name is requested, so a client that reacts to the name
    // appearing finds something to call.
    if (!bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher) ||
        !bus.registerService(kWatcher)) {
        std::fputs("kestro-e2e-item-watcher: cannot take the watcher's name\n", stderr);
        return 1;
    }
    bus.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                        QStringLiteral("StatusNotifierHostRegistered")));
    return app.exec();
}
