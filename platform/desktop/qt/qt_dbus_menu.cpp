/*
 * Exports the program's popup as a D-Bus menu and turns the host's calls back into that popup's
 * answer. handleMessage sorts the calls; one that needs a fresh popup goes through Want, which
 * records who asks and calls the callback, and its message is queued until Show has built the
 * layout and AnswerWaiting replies. m_open holds the token of a popup still owed an answer: Choose
 * and Dismiss clear it and answer, Forget only clears it. Two single-shot timers end what the
 * other side leaves hanging, a "closed" without a click and a request without a popup.
 */
#include "platform/desktop/qt/qt_dbus_menu.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

#include "platform/desktop/desktop_input.h"

#include <algorithm>

namespace {

const QString kInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A host sends "closed" for its menu as it hides, which is before the
// "clicked" of the entry that hid it: the menu counts as closed with nothing
// chosen only when no click follows within this time.
constexpr int kClosingGraceMs = 300;
// A host's request the program answers with no popup (its menu could not be
// made) must not leave the host waiting: it gets the last layout then.
constexpr int kNoPopupMs = 3000;

// The 3u matters: it makes the variant unsigned, the type u that introspect declares, where a
// plain 3 would travel as i.
QVariantMap MenuProperties() {
    return {
        {QStringLiteral("Version"), 3u},
        {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
        {QStringLiteral("Status"), QStringLiteral("normal")},
        {QStringLiteral("IconThemePath"), QStringList()},
    };
}

} // namespace

KQtDbusMenu::KQtDbusMenu(QDBusConnection bus, QString path, std::function<void()> wanted)
    : m_bus(std::move(bus)), m_path(std::move(path)), m_onWanted(std::move(wanted)) {
    KQtRegisterDbusTypes();
    m_closing.setSingleShot(true);
    m_closing.setInterval(kClosingGraceMs);
    QObject::connect(&m_closing, &QTimer::timeout, this, [this] { Dismiss(); });
    m_noPopup.setSingleShot(true);
    m_noPopup.setInterval(kNoPopupMs);
    // Dropping the request lets the next call start a new one; the queued calls get the layout and
    // revision of the last Show.
    QObject::connect(&m_noPopup, &QTimer::timeout, this, [this] {
        m_wanted.reset();
        AnswerWaiting();
    });
}

KQtDbusMenu::~KQtDbusMenu() {
    Dismiss();
}

// Starts a request for a fresh popup or joins the one under way. Joining keeps the higher asker: a
// fetch followed by AboutToShow becomes kHost, so the popup stays open instead of being closed
// once fetched. The time limit still runs from the first request.
void KQtDbusMenu::Want(Asker asker) {
    if (m_wanted) {
        // One popup answers every call that waits for it; it is open to the
        // program if any of them was the host showing its menu.
        m_wanted = std::max(*m_wanted, asker);
        return;
    }
    // The popup open until now gets its empty answer before the program is asked for another.
    Dismiss();
    m_wanted = asker;
    // A "closed" noted during an earlier request says nothing about this one.
    m_closedBeforeShown = false;
    // Started before the callback, so that even a Show made from inside the callback would stop
    // it.
    m_noPopup.start();
    m_onWanted();
}

void KQtDbusMenu::Show(KDesktopToken token, const std::vector<KMenuEntryView>& entries) {
    // The same token shown again stays open and only gets a new layout; a different one ends the
    // old popup with nothing chosen.
    if (m_open && *m_open != token) {
        Dismiss();
    }
    m_closing.stop();
    m_noPopup.stop();
    m_layout.Build(entries);
    // Raised before AnswerWaiting, so the queued GetLayout replies already carry the number of the
    // layout they hold.
    ++m_revision;
    // A popup nobody asked for (the program opens one itself) is open until
    // the host does something with it, as one a host asked for.
    const Asker asker = m_wanted.value_or(Asker::kHost);
    m_wanted.reset();
    AnswerWaiting();
    switch (asker) {
    case Asker::kFetch:
        KInputAnswer(token, KModalAnswer{});
        return;
    case Asker::kClick:
        // m_open stays unset here, since the popup is answered within this call. The host still
        // gets the signal below, because the layout it clicked in has been replaced.
        ChooseInFresh(token);
        break;
    case Asker::kHost:
        m_open = token;
        // The host hid its menu before the snapshot came. The popup still gets the grace time, so
        // a late click can choose in it.
        if (m_closedBeforeShown) {
            m_closing.start();
        }
        break;
    }
    QDBusMessage updated =
        QDBusMessage::createSignal(m_path, kInterface, QStringLiteral("LayoutUpdated"));
    // The parent 0 is the root: the host is told that the whole menu has changed.
    updated << m_revision << 0;
    m_bus.send(updated);
}

// Looks for the remembered click in the layout Show has just built. Command and label must both
// match: if command 40 was clicked as "Mute" and is now "Unmute", nothing is chosen.
void KQtDbusMenu::ChooseInFresh(KDesktopToken token) {
    KModalAnswer answer;
    if (m_layout.Holds(m_clickedCommand, m_clickedLabel)) {
        answer.code = static_cast<int>(m_clickedCommand);
    }
    m_clickedCommand = 0;
    m_clickedLabel.clear();
    KInputAnswer(token, answer);
}

// Clears m_open before answering, so a call that comes back in from the answer finds no open popup
// and the token is not answered twice.
void KQtDbusMenu::Dismiss() {
    m_closing.stop();
    if (m_open) {
        const KDesktopToken token = *m_open;
        m_open.reset();
        KInputAnswer(token, KModalAnswer{});
    }
}

void KQtDbusMenu::Forget(KDesktopToken token) {
    // An empty m_open equals no token, so a call for some other popup changes nothing here.
    if (m_open == token) {
        m_open.reset();
        m_closing.stop();
    }
}

void KQtDbusMenu::Choose(int id) {
    const UINT command = m_layout.CommandOf(id);
    if (command == 0) {
        return; // a submenu, a separator, or an entry of an older layout
    }
    // With no popup open the id belongs to a layout that Show is about to replace, so the click is
    // kept as command and label. If a host's show is already pending, Want raises it to kClick,
    // and the popup is answered at once instead of staying open.
    if (!m_open) {
        m_clickedCommand = command;
        m_clickedLabel = m_layout.Properties(id, {})->value(QStringLiteral("label")).toString();
        Want(Asker::kClick);
        return;
    }
    // This makes the usual order work: "closed" starts the 300 ms, "clicked" comes 120 ms later,
    // stops the timer and chooses. Without the stop, the timer could later dismiss a popup opened
    // since.
    m_closing.stop();
    const KDesktopToken token = *m_open;
    m_open.reset();
    KModalAnswer answer;
    answer.code = static_cast<int>(command);
    KInputAnswer(token, answer);
}

void KQtDbusMenu::AnswerWaiting() {
    std::vector<QDBusMessage> waiting;
    // The list is emptied first, so a call queued from now on waits for the next popup.
    waiting.swap(m_waiting);
    for (const QDBusMessage& call : waiting) {
        const QString member = call.member();
        if (member == QLatin1String("GetLayout")) {
            m_bus.send(LayoutReply(call));
        } else if (member == QLatin1String("AboutToShow")) {
            // True tells the host that its layout is out of date and has to be fetched.
            m_bus.send(call.createReply(QVariant(true)));
        } else { // AboutToShowGroup, for the root
            m_bus.send(call.createReply(
                {QVariant::fromValue(QList<int>{0}), QVariant::fromValue(QList<int>())}));
        }
    }
}

// QList::value gives an invalid QVariant past the end, which converts to 0 or an empty list, so a
// call without arguments asks for the root.
QDBusMessage KQtDbusMenu::LayoutReply(const QDBusMessage& call) const {
    const QList<QVariant> args = call.arguments();
    const int parent = args.value(0).toInt();
    const int depth = args.value(1).toInt();
    const QStringList names = args.value(2).toStringList();
    const std::optional<KQtDbusMenuNode> node = m_layout.Node(parent, depth, names);
    if (!node) {
        return call.createErrorReply(QDBusError::InvalidArgs,
                                     QStringLiteral("no menu entry has the id %1").arg(parent));
    }
    return call.createReply({QVariant(m_revision), QVariant::fromValue(*node)});
}

// Applies one host event; kinds other than the three compared here have no effect.
void KQtDbusMenu::HandleEvent(int id, const QString& kind) {
    if (kind == QLatin1String("clicked")) {
        Choose(id);
    } else if (id == 0 && kind == QLatin1String("closed")) {
        if (m_open) {
            // Not dismissed yet, since the click that hid the menu may still follow; Choose stops
            // this timer.
            m_closing.start();
        } else if (m_wanted == Asker::kHost) {
            // Noted for kHost alone: Show answers a popup made for a fetch or a click by itself
            // and leaves none open to close.
            m_closedBeforeShown = true;
        }
    } else if (id == 0 && kind == QLatin1String("opened")) {
        // A host that shows a layout it holds says so only now: it gets the
        // popup of this moment, unless it has just asked for one.
        if (!m_open) {
            Want(Asker::kHost);
        }
    }
}

bool KQtDbusMenu::HandleProperties(const QDBusMessage& message) {
    const QString member = message.member();
    const QVariantMap all = MenuProperties();
    if (member == QLatin1String("Get")) {
        // Argument 0 is the interface name, the property name comes second.
        const QString name = message.arguments().value(1).toString();
        if (!all.contains(name)) {
            m_bus.send(message.createErrorReply(QDBusError::UnknownProperty, name));
        } else {
            // Get returns type v, hence the QDBusVariant; a bare value would travel under its own
            // type. GetAll needs no wrapping, as a QVariantMap goes out as a{sv}.
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
        }
        return true;
    }
    if (member == QLatin1String("GetAll")) {
        m_bus.send(message.createReply(QVariant::fromValue(all)));
        return true;
    }
    if (member == QLatin1String("Set")) {
        m_bus.send(message.createErrorReply(QDBusError::PropertyReadOnly,
                                            QStringLiteral("the menu's properties are read-only")));
        return true;
    }
    return false;
}

// Returns true for a call that is answered here or queued for later, and false for an unknown
// member, which leaves the error reply to Qt.
bool KQtDbusMenu::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.interface() == kProperties) {
        return HandleProperties(message);
    }
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (member == QLatin1String("GetLayout")) {
        // The whole menu fetched with no popup open: the popup as it is now.
        // Below the root, a host walks a layout it has.
        if (!m_open && args.value(0).toInt() == 0) {
            Want(Asker::kFetch);
        }
        // Tested for every parent id: while a popup is on its way, even a submenu's layout waits,
        // so that it comes from the new snapshot and not the old one.
        if (m_wanted) {
            message.setDelayedReply(true);
            m_waiting.push_back(message);
        } else {
            m_bus.send(LayoutReply(message));
        }
        return true;
    }
    if (member == QLatin1String("AboutToShow")) {
        if (args.value(0).toInt() != 0) {
            m_bus.send(message.createReply(QVariant(false))); // a submenu of the popup shown
            return true;
        }
        // Also ends a popup still open. The call joins the queue after Want, so the Show that
        // answers it has to come after that.
        Want(Asker::kHost);
        message.setDelayedReply(true);
        m_waiting.push_back(message);
        return true;
    }
    if (member == QLatin1String("AboutToShowGroup")) {
        const QList<int> ids = qdbus_cast<QList<int>>(args.value(0));
        // Without the root nothing needs an update, and only ids missing from the layout are
        // reported: {3, 99} with 3 present gives an empty list and {99}.
        if (!ids.contains(0)) {
            QList<int> unknown;
            std::copy_if(ids.begin(), ids.end(), std::back_inserter(unknown),
                         [this](int id) { return !m_layout.Contains(id); });
            m_bus.send(message.createReply(
                {QVariant::fromValue(QList<int>()), QVariant::fromValue(unknown)}));
            return true;
        }
        Want(Asker::kHost);
        message.setDelayedReply(true);
        m_waiting.push_back(message);
        return true;
    }
    if (member == QLatin1String("Event")) {
        // Replied to before the event is handled, so the host does not wait for what the program
        // does with the choice.
        m_bus.send(message.createReply());
        HandleEvent(args.value(0).toInt(), args.value(1).toString());
        return true;
    }
    if (member == QLatin1String("EventGroup")) {
        const KQtDbusMenuEvents events = qdbus_cast<KQtDbusMenuEvents>(args.value(0));
        QList<int> unknown;
        for (const KQtDbusMenuEvent& event : events) {
            if (!m_layout.Contains(event.id)) {
                unknown.push_back(event.id);
            }
        }
        // The ids are checked and the reply is sent before any event runs, because an event can
        // lead to another layout. Events with unknown ids are still passed on; Choose ignores an
        // id without a command.
        m_bus.send(message.createReply(QVariant::fromValue(unknown)));
        for (const KQtDbusMenuEvent& event : events) {
            HandleEvent(event.id, event.kind);
        }
        return true;
    }
    if (member == QLatin1String("GetGroupProperties")) {
        const QList<int> ids = qdbus_cast<QList<int>>(args.value(0));
        const QStringList names = args.value(1).toStringList();
        KQtDbusMenuPropertiesList found;
        for (const int id : ids) {
            // An unknown id is left out of the answer without an error, unlike in GetProperty.
            if (std::optional<QVariantMap> properties = m_layout.Properties(id, names)) {
                found.push_back(KQtDbusMenuProperties{id, std::move(*properties)});
            }
        }
        m_bus.send(message.createReply(QVariant::fromValue(found)));
        return true;
    }
    if (member == QLatin1String("GetProperty")) {
        const int id = args.value(0).toInt();
        const QString name = args.value(1).toString();
        const std::optional<QVariantMap> properties = m_layout.Properties(id, {name});
        if (!properties || !properties->contains(name)) {
            m_bus.send(message.createErrorReply(
                QDBusError::InvalidArgs, QStringLiteral("entry %1 has no %2").arg(id).arg(name)));
        } else {
            m_bus.send(
                message.createReply(QVariant::fromValue(QDBusVariant(properties->value(name)))));
        }
        return true;
    }
    return false;
}

// The signatures must agree with the stream operators of the D-Bus types: (ia{sv}av) is a
// KQtDbusMenuNode, (isvu) a KQtDbusMenuEvent. A field added there has to be added here.
QString KQtDbusMenu::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"com.canonical.dbusmenu\">"
        "<property name=\"Version\" type=\"u\" access=\"read\"/>"
        "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
        "<method name=\"GetLayout\"><arg type=\"i\" name=\"parentId\" direction=\"in\"/>"
        "<arg type=\"i\" name=\"recursionDepth\" direction=\"in\"/>"
        "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
        "<arg type=\"u\" name=\"revision\" direction=\"out\"/>"
        "<arg type=\"(ia{sv}av)\" name=\"layout\" direction=\"out\"/></method>"
        "<method name=\"GetGroupProperties\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
        "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
        "<arg type=\"a(ia{sv})\" name=\"properties\" direction=\"out\"/></method>"
        "<method name=\"GetProperty\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
        "<arg type=\"s\" name=\"name\" direction=\"in\"/>"
        "<arg type=\"v\" name=\"value\" direction=\"out\"/></method>"
        "<method name=\"Event\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
        "<arg type=\"s\" name=\"eventId\" direction=\"in\"/>"
        "<arg type=\"v\" name=\"data\" direction=\"in\"/>"
        "<arg type=\"u\" name=\"timestamp\" direction=\"in\"/></method>"
        "<method name=\"EventGroup\"><arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/>"
        "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
        "<method name=\"AboutToShow\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
        "<arg type=\"b\" name=\"needUpdate\" direction=\"out\"/></method>"
        "<method name=\"AboutToShowGroup\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
        "<arg type=\"ai\" name=\"updatesNeeded\" direction=\"out\"/>"
        "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
        "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\" name=\"updatedProps\"/>"
        "<arg type=\"a(ia{sv})\" name=\"removedProps\"/></signal>"
        "<signal name=\"LayoutUpdated\"><arg type=\"u\" name=\"revision\"/>"
        "<arg type=\"i\" name=\"parent\"/></signal>"
        "<signal name=\"ItemActivationRequested\"><arg type=\"i\" name=\"id\"/>"
        "<arg type=\"u\" name=\"timestamp\"/></signal>"
        "</interface>");
}
