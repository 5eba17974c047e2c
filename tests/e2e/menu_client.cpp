// A host of our own for the end-to-end tests: it does to an item and its
// menu what a panel does, one step per argument, and prints what it got
// back, one line a step, so that a test compares texts:
//
//   kestro-e2e-menu-client SERVICE STEP...
//
//   props           the item's properties: Title, Id, Category, Status,
//                   ItemIsMenu, Menu, IconName, the sizes of IconPixmap,
//                   ToolTip's title
//   show            AboutToShow on the root          -> "show true|false"
//   layout          GetLayout of the whole menu      -> "revision N", then
//                   one line an entry, indented two spaces a level: its
//                   label, or "-" for a separator, then [disabled],
//                   [submenu], [icon WxH] (a PNG of that size), [checked]
//   show+layout     both sent at once, before either is answered, as a host
//                   that does not wait for the first -> as the two above
//   click LABEL     Event "clicked" on the entry of the last layout with
//                   that label, or on the entry with id N for "#N"
//                                                    -> "clicked ID"
//   ids             the last layout's entries        -> "id N LABEL" each
//   group LABEL N   GetGroupProperties with N copies of the id of the
//                   entry of the last layout with that label
//                                                    -> "group K" (the
//                   entries in the reply), then "LABEL" each
//   closed|opened   Event "closed" / "opened" on the root
//   updated         waits for a LayoutUpdated since the last one waited
//                   for                              -> "updated"
//   quiet MS        waits MS, and says whether a LayoutUpdated came since
//                   the last one waited for          -> "quiet" or "updated"
//   activate        Activate(0, 0); context: ContextMenu(0, 0), or at X Y
//                   with "context X Y"   -> "context ok" or "context error NAME"
//   touch PATH      makes the file PATH, for the test to know how far the
//                   steps came; await PATH: waits for the file PATH to be
//                   there (up to 10 s), for the test to say it may go on
//   sleep MS
//
// A call that fails prints "error NAME: MESSAGE" and ends the client with 1.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

// Plays the panel's side of the D-Bus conversation, driven by the command line. main walks the
// arguments and Client::Step takes one step at a time, sending a call whose reply Print either
// reports as an error or passes on to be printed. The structs here receive the nested replies
// through the >> operators. A layout step fills the table of labels that click and ids read, so it
// has to come before them; LayoutUpdated signals are remembered between steps in a timer.
struct Node {
    int id = 0;
    QVariantMap properties;
    QList<Node> children;
};

struct Properties {
    int id = 0;
    QVariantMap properties;
};

struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

// The >> operator reads the fields in this order, which is their order in the D-Bus structure.
struct ToolTip {
    QString icon;
    QList<Pixmap> pixmaps;
    QString title;
    QString text;
};

} // namespace

Q_DECLARE_METATYPE(Node)
Q_DECLARE_METATYPE(Properties)
Q_DECLARE_METATYPE(Pixmap)
Q_DECLARE_METATYPE(ToolTip)

namespace {

// Reads must follow the wire order: id, properties, children. Each child comes wrapped in a
// variant, and qdbus_cast on its content calls this operator again, so the whole tree is read
// depth first; an entry with an empty array ends the recursion.
const QDBusArgument& operator>>(const QDBusArgument& in, Node& node) {
    in.beginStructure();
    in >> node.id >> node.properties;
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        node.children.push_back(qdbus_cast<Node>(child.variant()));
    }
    in.endArray();
    in.endStructure();
    return in;
}

// qDBusRegisterMetaType needs an operator in both directions to compile, even for a type that is
// just read.
QDBusArgument& operator<<(QDBusArgument& out, const Node&) {
    return out; // never sent
}

const QDBusArgument& operator>>(const QDBusArgument& in, Properties& entry) {
    in.beginStructure();
    in >> entry.id >> entry.properties;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const Properties&) {
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Pixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.bytes;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const Pixmap&) {
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& tip) {
    in.beginStructure();
    in >> tip.icon >> tip.pixmaps >> tip.title >> tip.text;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const ToolTip&) {
    return out;
}

const QString kMenu = QStringLiteral("com.canonical.dbusmenu");
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");

class Client {
public:
    explicit Client(QString service) : m_service(std::move(service)) {
        // A LayoutUpdated starts the timer; "updated" waits for it to run.
        m_updated.setSingleShot(true);
        // An hour, so that the timer does not run out during a test and isActive() can serve as
        // the flag "a signal has come". Further signals restart it, so several before one
        // "updated" step count as one.
        m_updated.setInterval(3600000);
        // Connected before the first step, so a signal caused by an earlier step is not missed.
        // The empty path matches any object of the service, and start() takes none of the signal's
        // arguments.
        m_bus.connect(m_service, QString(), kMenu, QStringLiteral("LayoutUpdated"), &m_updated,
                      SLOT(start()));
    }

    bool Step(const QStringList& args, int& at) {
        const QString step = args[at++];
        if (step == QLatin1String("props")) {
            return Props();
        }
        if (step == QLatin1String("show")) {
            QDBusMessage reply = Call(Menu(QStringLiteral("AboutToShow")) << 0);
            return Print(reply, [&] {
                Out("show " + QString(reply.arguments().value(0).toBool() ? "true" : "false"));
            });
        }
        if (step == QLatin1String("layout")) {
            return Layout(Call(GetLayout()));
        }
        if (step == QLatin1String("show+layout")) {
            QDBusPendingCall show = m_bus.asyncCall(Menu(QStringLiteral("AboutToShow")) << 0);
            QDBusPendingCall layout = m_bus.asyncCall(GetLayout());
            show.waitForFinished();
            layout.waitForFinished();
            const QDBusMessage shown = show.reply();
            if (!Print(shown, [&] {
                    Out("show " + QString(shown.arguments().value(0).toBool() ? "true" : "false"));
                })) {
                return false;
            }
            return Layout(layout.reply());
        }
        if (step == QLatin1String("click")) {
            const QString label = args.value(at++);
            const auto found = m_ids.find(label);
            const int id = label.startsWith(QLatin1Char('#')) ? label.mid(1).toInt()
                           : found == m_ids.end()             ? -1
                                                              : found->second;
            return Print(Call(Event(id, QStringLiteral("clicked"))),
                         [&] { Out(QStringLiteral("clicked %1").arg(id)); });
        }
        if (step == QLatin1String("group")) {
            const QString label = args.value(at++);
            const int copies = args.value(at++).toInt();
            const auto found = m_ids.find(label);
            const QList<int> ids(copies, found == m_ids.end() ? -1 : found->second);
            const QDBusMessage reply = Call(Menu(QStringLiteral("GetGroupProperties"))
                                            << QVariant::fromValue(ids) << QStringList());
            return Print(reply, [&] {
                const auto entries = qdbus_cast<QList<Properties>>(reply.arguments().value(0));
                Out(QStringLiteral("group %1").arg(entries.size()));
                for (const Properties& entry : entries) {
                    Out(entry.properties.value(QStringLiteral("label")).toString());
                }
            });
        }
        if (step == QLatin1String("ids")) {
            for (const auto& [label, id] : m_ids) {
                Out(QStringLiteral("id %1 %2").arg(id).arg(label));
            }
            return true;
        }
        if (step == QLatin1String("closed") || step == QLatin1String("opened")) {
            return Print(Call(Event(0, step)), [] {});
        }
        if (step == QLatin1String("updated")) {
            QTimer limit;
            limit.setSingleShot(true);
            limit.start(5000);
            while (!m_updated.isActive() && limit.isActive()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            Out(m_updated.isActive() ? QStringLiteral("updated")
                                     : QStringLiteral("no LayoutUpdated"));
            m_updated.stop();
            return true;
        }
        if (step == QLatin1String("quiet")) {
            Pause(args.value(at++).toInt());
            Out(m_updated.isActive() ? QStringLiteral("updated") : QStringLiteral("quiet"));
            m_updated.stop();
            return true;
        }
        if (step == QLatin1String("touch")) {
            QFile file(args.value(at++));
            return file.open(QIODevice::WriteOnly);
        }
        if (step == QLatin1String("await")) {
            const QString path = args.value(at++);
            for (int waited = 0; !QFile::exists(path) && waited < 10000; waited += 20) {
                Pause(20);
            }
            return QFile::exists(path);
        }
        if (step == QLatin1String("activate")) {
            return Print(Call(Item(QStringLiteral("Activate")) << 0 << 0), [] {});
        }
        if (step == QLatin1String("context")) {
            int x = 0, y = 0;
            if (at + 1 < args.size() && !args[at].isEmpty() && args[at][0].isDigit()) {
                x = args[at++].toInt();
                y = args[at++].toInt();
            }
            const QDBusMessage reply = Call(Item(QStringLiteral("ContextMenu")) << x << y);
            Out(reply.type() == QDBusMessage::ErrorMessage ? "context error " + reply.errorName()
                                                           : QStringLiteral("context ok"));
            return true;
        }
        if (step == QLatin1String("sleep")) {
            Pause(args.value(at++).toInt());
            return true;
        }
        Out("unknown step " + step);
        return false;
    }

private:
    static void Pause(int ms) {
        QEventLoop pause;
        QTimer::singleShot(ms, &pause, &QEventLoop::quit);
        pause.exec();
    }

    QDBusMessage Menu(const QString& method) const {
        return QDBusMessage::createMethodCall(m_service, QStringLiteral("/MenuBar"), kMenu, method);
    }
    QDBusMessage Item(const QString& method) const {
        return QDBusMessage::createMethodCall(m_service, QStringLiteral("/StatusNotifierItem"),
                                              kItem, method);
    }
    // From the root (0), to any depth (-1), and with no property names, which asks for all of
    // them.
    QDBusMessage GetLayout() const {
        return Menu(QStringLiteral("GetLayout")) << 0 << -1 << QStringList();
    }
    // The argument types must fit the method's signature: the data goes as a variant and the
    // timestamp as unsigned, hence 0u.
    QDBusMessage Event(int id, const QString& kind) const {
        return Menu(QStringLiteral("Event"))
               << id << kind << QVariant::fromValue(QDBusVariant(0)) << 0u;
    }
    // Blocks without running the event loop. No answer within ten seconds comes back as an error
    // message, so Print reports it like any other failure.
    QDBusMessage Call(const QDBusMessage& message) {
        return m_bus.call(message, QDBus::Block, 10000);
    }

    // Runs `then` on a good reply alone, so the callers' lambdas can read the arguments without
    // checking for an error.
    template <class Then> bool Print(const QDBusMessage& reply, Then then) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            Out("error " + reply.errorName() + ": " + reply.errorMessage());
            return false;
        }
        then();
        return true;
    }

    static void Out(const QString& line) {
        std::printf("%s\n", line.toUtf8().constData());
        // Output to a pipe is buffered in blocks; flushing lets a reader see each line while later
        // steps still run.
        std::fflush(stdout);
    }

    bool Layout(const QDBusMessage& reply) {
        return Print(reply, [&] {
            Out(QStringLiteral("revision %1").arg(reply.arguments().value(0).toUInt()));
            const Node root = qdbus_cast<Node>(reply.arguments().value(1));
            // Ids belong to one layout, so the old ones go first. A failed call does not get here
            // and leaves the earlier table in place.
            m_ids.clear();
            for (const Node& child : root.children) {
                Dump(child, 0);
            }
        });
    }

    // Prints an entry before its children, each level two spaces further in: "Tools [submenu]",
    // then "  Colours".
    void Dump(const Node& node, int depth) {
        const QVariantMap& p = node.properties;
        QString line(depth * 2, QLatin1Char(' '));
        if (p.value(QStringLiteral("type")).toString() == QLatin1String("separator")) {
            line += QLatin1Char('-');
        } else {
            const QString label = p.value(QStringLiteral("label")).toString();
            // emplace keeps the first of two equal labels, so click reaches the one higher up in
            // the menu.
            m_ids.emplace(label, node.id);
            line += label;
        }
        // A missing property means enabled, so its absence must not be read as false.
        if (p.contains(QStringLiteral("enabled")) && !p.value(QStringLiteral("enabled")).toBool()) {
            line += QStringLiteral(" [disabled]");
        }
        if (p.value(QStringLiteral("children-display")).toString() == QLatin1String("submenu")) {
            line += QStringLiteral(" [submenu]");
        }
        if (p.contains(QStringLiteral("icon-data"))) {
            // Bytes that are not a PNG give a null image, shown as 0x0.
            const QImage image =
                QImage::fromData(p.value(QStringLiteral("icon-data")).toByteArray(), "PNG");
            line += QStringLiteral(" [icon %1x%2]").arg(image.width()).arg(image.height());
        }
        if (p.value(QStringLiteral("toggle-type")).toString() == QLatin1String("checkmark") &&
            p.value(QStringLiteral("toggle-state")).toInt() == 1) {
            line += QStringLiteral(" [checked]");
        }
        Out(line);
        for (const Node& child : node.children) {
            Dump(child, depth + 1);
        }
    }

    bool Props() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            m_service, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        get << kItem;
        const QDBusMessage reply = Call(get);
        return Print(reply, [&] {
            const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
            for (const char* name : {"Title", "Id", "Category", "Status"}) {
                Out(QString::fromLatin1(name) + "=" + all.value(QLatin1String(name)).toString());
            }
            Out(QStringLiteral("ItemIsMenu=") +
                (all.value(QStringLiteral("ItemIsMenu")).toBool() ? "true" : "false"));
            Out("Menu=" + qdbus_cast<QDBusObjectPath>(all.value(QStringLiteral("Menu"))).path());
            Out("IconName=" + all.value(QStringLiteral("IconName")).toString());
            QStringList sizes;
            for (const Pixmap& pixmap :
                 qdbus_cast<QList<Pixmap>>(all.value(QStringLiteral("IconPixmap")))) {
                const bool whole = pixmap.bytes.size() == pixmap.width * pixmap.height * 4;
                sizes << QStringLiteral("%1x%2%3")
                             .arg(pixmap.width)
                             .arg(pixmap.height)
                             .arg(whole ? "" : "(short)");
            }
            Out("IconPixmap=" + sizes.join(QLatin1Char(',')));
            Out("ToolTip=" + qdbus_cast<ToolTip>(all.value(QStringLiteral("ToolTip"))).title);
        });
    }

    QDBusConnection m_bus = QDBusConnection::sessionBus();
    QString m_service;
    QTimer m_updated;
    std::map<QString, int> m_ids;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Node>();
    qDBusRegisterMetaType<Properties>();
    qDBusRegisterMetaType<QList<Properties>>();
    qDBusRegisterMetaType<QList<int>>();
    qDBusRegisterMetaType<Pixmap>();
    qDBusRegisterMetaType<QList<Pixmap>>();
    qDBusRegisterMetaType<ToolTip>();
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: kestro-e2e-menu-client SERVICE STEP...\n", stderr);
        return 2;
    }
    Client client(args[1]);
    for (int at = 2; at < args.size();) {
        if (!client.Step(args, at)) {
            return 1;
        }
    }
    return 0;
}
