#include "platform/desktop/qt/qt_dbus_types.h"

#include <QDBusMetaType>

QDBusArgument& operator<<(QDBusArgument& out, const KQtDbusPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, KQtDbusPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const KQtDbusToolTip& tip) {
    out.beginStructure();
    out << tip.iconName << tip.pixmaps << tip.title << tip.text;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, KQtDbusToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const KQtDbusMenuNode& node) {
    out.beginStructure();
    out << node.id << node.properties;
    // The element type is named up front, so a node without children still writes an empty array
    // of variants.
    out.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const KQtDbusMenuNode& child : node.children) {
        // fromValue wraps the child under its registered type, and marshalling that variant runs
        // this operator again one level down.
        out << QDBusVariant(QVariant::fromValue(child));
    }
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, KQtDbusMenuNode& node) {
    in.beginStructure();
    in >> node.id >> node.properties;
    // Children are appended below, so those of a reused node would otherwise remain.
    node.children.clear();
    in.beginArray();
    // Inside the array, atEnd tells of the array's end, not the message's.
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        // The variant holds the child still marshalled; the cast reads it with this same operator.
        node.children.push_back(qdbus_cast<KQtDbusMenuNode>(child.variant()));
    }
    in.endArray();
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const KQtDbusMenuProperties& entry) {
    out.beginStructure();
    out << entry.id << entry.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, KQtDbusMenuProperties& entry) {
    in.beginStructure();
    in >> entry.id >> entry.properties;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const KQtDbusMenuEvent& event) {
    out.beginStructure();
    out << event.id << event.kind << event.data << event.timestamp;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, KQtDbusMenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.kind >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}

void KQtRegisterDbusTypes() {
    // The static's initializer runs on the first call only, and the language makes concurrent
    // first calls wait for it.
    static const bool registered = [] {
        qDBusRegisterMetaType<KQtDbusPixmap>();
        qDBusRegisterMetaType<KQtDbusPixmaps>();
        qDBusRegisterMetaType<KQtDbusToolTip>();
        qDBusRegisterMetaType<KQtDbusMenuNode>();
        qDBusRegisterMetaType<KQtDbusMenuProperties>();
        qDBusRegisterMetaType<KQtDbusMenuPropertiesList>();
        qDBusRegisterMetaType<KQtDbusMenuEvent>();
        qDBusRegisterMetaType<KQtDbusMenuEvents>();
        qDBusRegisterMetaType<QList<int>>();
        return true;
    }();
    (void)registered;
}

bool KQtAnswerUnknownMethod(const QDBusConnection& bus, const QDBusMessage& message) {
    const QString interface = message.interface();
    if (message.type() != QDBusMessage::MethodCallMessage ||
        interface == QLatin1String("org.freedesktop.DBus.Introspectable") ||
        interface == QLatin1String("org.freedesktop.DBus.Peer")) {
        return false;
    }
    bus.send(message.createErrorReply(
        QDBusError::UnknownMethod,
        QStringLiteral("no method %1 on %2 here").arg(message.member(), interface)));
    return true;
}
