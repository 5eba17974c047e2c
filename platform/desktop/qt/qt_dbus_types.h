// The structures of the notification-item and menu interfaces as they
// travel on the bus, with their marshalling. Register them once before the
// first message that carries them.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// A picture as the item interface sends it: (iiay), pixels 32-bit ARGB in
// network byte order, rows top-down.
struct KQtDbusPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using KQtDbusPixmaps = QList<KQtDbusPixmap>;

// An item's tooltip: (sa(iiay)ss), an icon name, pictures, title and text.
struct KQtDbusToolTip {
    QString iconName;
    KQtDbusPixmaps pixmaps;
    QString title;
    QString text;
};

// One entry of an exported menu and the entries below it: (ia{sv}av), each
// child a variant holding another node.
struct KQtDbusMenuNode {
    int id = 0;
    QVariantMap properties;
    QList<KQtDbusMenuNode> children;
};

// An entry's properties by id, as GetGroupProperties answers: a(ia{sv}).
struct KQtDbusMenuProperties {
    int id = 0;
    QVariantMap properties;
};
using KQtDbusMenuPropertiesList = QList<KQtDbusMenuProperties>;

// One event of a group: (isvu).
struct KQtDbusMenuEvent {
    int id = 0;
    QString kind;
    QDBusVariant data;
    uint timestamp = 0;
};
using KQtDbusMenuEvents = QList<KQtDbusMenuEvent>;

Q_DECLARE_METATYPE(KQtDbusPixmap)
Q_DECLARE_METATYPE(KQtDbusToolTip)
Q_DECLARE_METATYPE(KQtDbusMenuNode)
Q_DECLARE_METATYPE(KQtDbusMenuProperties)
Q_DECLARE_METATYPE(KQtDbusMenuEvent)

QDBusArgument& operator<<(QDBusArgument& out, const KQtDbusPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& in, KQtDbusPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& out, const KQtDbusToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& in, KQtDbusToolTip& tip);
QDBusArgument& operator<<(QDBusArgument& out, const KQtDbusMenuNode& node);
const QDBusArgument& operator>>(const QDBusArgument& in, KQtDbusMenuNode& node);
QDBusArgument& operator<<(QDBusArgument& out, const KQtDbusMenuProperties& entry);
const QDBusArgument& operator>>(const QDBusArgument& in, KQtDbusMenuProperties& entry);
QDBusArgument& operator<<(QDBusArgument& out, const KQtDbusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& in, KQtDbusMenuEvent& event);

// Registers the structures above with Qt's type system and its bus layer;
// calling it again does nothing.
void KQtRegisterDbusTypes();

// Answers a call of a method that an object of ours does not have as the
// bus says to (UnknownMethod), where Qt would answer UnknownInterface;
// hosts try a method and fall back to another on that answer. False for
// what Qt answers itself (introspection, the peer interface, signals):
// the caller of a virtual object's handler returns it.
bool KQtAnswerUnknownMethod(const QDBusConnection& bus, const QDBusMessage& message);
