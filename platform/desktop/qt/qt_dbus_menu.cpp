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
// A change of the menus while a popup is open, or being made, is looked at
// again so much later.
constexpr int kProbeAgainMs = 250;
// A host hears of the ids it got wrong, up to so many: a list of all of a
// flood of them would make a reply as big as the flood.
constexpr qsizetype kMaxIdErrors = 1000;

// The ids of `items` (each its id by `idOf`) that are not in `layout`, up
// to kMaxIdErrors of them.
template <class Items, class IdOf>
QList<int> IdErrors(const Items& items, IdOf idOf, const KQtMenuLayout& layout) {
    QList<int> errors;
    for (const auto& item : items) {
        if (errors.size() == kMaxIdErrors) {
            break;
        }
        if (const int id = idOf(item); !layout.Contains(id)) {
            errors.push_back(id);
        }
    }
    return errors;
}

// What a host sees of two layouts is the same: the same entries with the
// same ids and properties. Shared data is the same without a look inside.
bool SameLayout(const KQtDbusMenuNode& a, const KQtDbusMenuNode& b) {
    if (a.id != b.id || a.children.size() != b.children.size() || (a.properties != b.properties)) {
        return false;
    }
    for (qsizetype i = 0; i < a.children.size(); ++i) {
        if (!SameLayout(a.children[i], b.children[i])) {
            return false;
        }
    }
    return true;
}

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

KQtDbusMenu::KQtDbusMenu(QDBusConnection bus, QString path, std::function<void()> wanted,
                         AnswerOwn answerOwn)
    : m_bus(std::move(bus)), m_path(std::move(path)), m_onWanted(std::move(wanted)),
      m_answerOwn(std::move(answerOwn)) {
    KQtRegisterDbusTypes();
    m_closing.setSingleShot(true);
    m_closing.setInterval(kClosingGraceMs);
    QObject::connect(&m_closing, &QTimer::timeout, this, [this] { Dismiss(); });
    m_noPopup.setSingleShot(true);
    m_noPopup.setInterval(kNoPopupMs);
    QObject::connect(&m_noPopup, &QTimer::timeout, this, [this] {
        m_wanted.reset();
        m_probing = false;
        AnswerWaiting(false);
    });
    m_probe.setSingleShot(true);
    QObject::connect(&m_probe, &QTimer::timeout, this, [this] { Probe(); });
}

KQtDbusMenu::~KQtDbusMenu() {
    Dismiss();
}

void KQtDbusMenu::Want(Asker asker) {
    if (m_own) {
        // The program's popup is open on the desktop, and the program makes
        // no other meanwhile: it is the popup every asker gets.
        if (asker == Asker::kClick) {
            ChooseInOwn();
        }
        return;
    }
    if (m_wanted) {
        // One popup answers every call that waits for it; it is open to the
        // program if any of them was the host showing its menu.
        m_wanted = std::max(*m_wanted, asker);
        return;
    }
    Dismiss();
    m_wanted = asker;
    m_closedBeforeShown = false;
    m_noPopup.start();
    m_onWanted();
}

void KQtDbusMenu::ContentMayHaveChanged() {
    // Before any host had a layout there is none to tell of.
    if (m_revision != 0) {
        m_probe.start(0);
    }
}

void KQtDbusMenu::Probe() {
    // An open popup stays as it was shown; the layout is compared once it
    // is over.
    if (m_open || m_own || m_wanted) {
        m_probe.start(kProbeAgainMs);
        return;
    }
    m_probing = true;
    Want(Asker::kFetch);
}

void KQtDbusMenu::Show(KDesktopToken token, const std::vector<KMenuEntryView>& entries) {
    if (m_open && *m_open != token) {
        Dismiss();
    }
    m_closing.stop();
    m_noPopup.stop();
    const bool changed = Built(entries);
    // A popup nobody asked for (the program opens one itself) is open until
    // the host does something with it, as one a host asked for.
    const Asker asker = m_wanted.value_or(Asker::kHost);
    const bool probed = std::exchange(m_probing, false);
    m_wanted.reset();
    AnswerWaiting(changed);
    switch (asker) {
    case Asker::kFetch:
        KInputAnswer(token, KModalAnswer{});
        // A host that fetched has the layout; one that holds an older one
        // hears of it.
        if (changed && probed) {
            SendLayoutUpdated();
        }
        return;
    case Asker::kClick:
        ChooseInFresh(token);
        break;
    case Asker::kHost:
        m_open = token;
        if (m_closedBeforeShown) {
            m_closing.start();
        }
        break;
    }
    if (changed) {
        SendLayoutUpdated();
    }
}

void KQtDbusMenu::ShownByDesktop(KDesktopToken token, const std::vector<KMenuEntryView>& entries) {
    Dismiss();
    m_noPopup.stop();
    const bool changed = Built(entries);
    m_own = token;
    // A click that waited for a popup chooses in this one.
    const bool clicked = m_wanted == Asker::kClick;
    m_wanted.reset();
    m_probing = false;
    AnswerWaiting(changed);
    if (clicked) {
        Want(Asker::kClick);
    }
    if (changed) {
        SendLayoutUpdated();
    }
}

bool KQtDbusMenu::Built(const std::vector<KMenuEntryView>& entries) {
    const KQtDbusMenuNode before = m_layout.Root(); // shared, not copied
    m_layout.Build(entries);
    if (m_revision != 0 && SameLayout(before, m_layout.Root())) {
        return false;
    }
    ++m_revision;
    return true;
}

void KQtDbusMenu::SendLayoutUpdated() {
    QDBusMessage updated =
        QDBusMessage::createSignal(m_path, kInterface, QStringLiteral("LayoutUpdated"));
    updated << m_revision << 0;
    m_bus.send(updated);
}

void KQtDbusMenu::AnswerWithPopup(const QDBusMessage& message) {
    if (!m_wanted) {
        m_bus.send(ReplyOfPopup(message, false));
        return;
    }
    message.setDelayedReply(true);
    m_waiting.push_back(message);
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

void KQtDbusMenu::ChooseInOwn() {
    const bool there = m_layout.Holds(m_clickedCommand, m_clickedLabel);
    KModalAnswer answer;
    answer.code = static_cast<int>(m_clickedCommand);
    m_clickedCommand = 0;
    m_clickedLabel.clear();
    // A click on an entry that is no longer there chooses nothing, and the
    // popup the person has before them stays.
    if (there) {
        m_answerOwn(*m_own, answer);
    }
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

void KQtDbusMenu::DismissOwn() {
    if (m_own) {
        const KDesktopToken token = *m_own;
        m_own.reset();
        m_answerOwn(token, KModalAnswer{});
    }
}

void KQtDbusMenu::Forget(KDesktopToken token) {
    if (m_open == token) {
        m_open.reset();
        m_closing.stop();
    }
    if (m_own == token) {
        m_own.reset();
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
        // No popup of the host's is open: the click chooses in a popup made
        // for it, or in the one the desktop shows.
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

void KQtDbusMenu::AnswerWaiting(bool changed) {
    std::vector<QDBusMessage> waiting;
    waiting.swap(m_waiting);
    for (const QDBusMessage& call : waiting) {
        m_bus.send(ReplyOfPopup(call, changed));
    }
}

QDBusMessage KQtDbusMenu::ReplyOfPopup(const QDBusMessage& call, bool changed) const {
    const QString member = call.member();
    if (member == QLatin1String("GetLayout")) {
        return LayoutReply(call);
    }
    // A host told to update waits for the LayoutUpdated that then follows.
    if (member == QLatin1String("AboutToShow")) {
        return call.createReply(QVariant(changed));
    }
    // AboutToShowGroup, for the root
    return call.createReply({QVariant::fromValue(changed ? QList<int>{0} : QList<int>()),
                             QVariant::fromValue(QList<int>())});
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
        const QString name = message.arguments().value(1).toString();
        if (!all.contains(name)) {
            m_bus.send(message.createErrorReply(QDBusError::UnknownProperty, name));
        } else {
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
    return KQtAnswerUnknownMethod(m_bus, message);
}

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
        AnswerWithPopup(message);
        return true;
    }
    if (member == QLatin1String("AboutToShow")) {
        if (args.value(0).toInt() != 0) {
            m_bus.send(message.createReply(QVariant(false))); // a submenu of the popup shown
            return true;
        }
        Want(Asker::kHost);
        AnswerWithPopup(message);
        return true;
    }
    if (member == QLatin1String("AboutToShowGroup")) {
        const QList<int> ids = qdbus_cast<QList<int>>(args.value(0));
        if (!ids.contains(0)) {
            const QList<int> errors = IdErrors(
                ids, [](int id) { return id; }, m_layout);
            m_bus.send(message.createReply(
                {QVariant::fromValue(QList<int>()), QVariant::fromValue(errors)}));
            return true;
        }
        Want(Asker::kHost);
        AnswerWithPopup(message);
        return true;
    }
    if (member == QLatin1String("Event")) {
        m_bus.send(message.createReply());
        HandleEvent(args.value(0).toInt(), args.value(1).toString());
        return true;
    }
    if (member == QLatin1String("EventGroup")) {
        const KQtDbusMenuEvents events = qdbus_cast<KQtDbusMenuEvents>(args.value(0));
        m_bus.send(message.createReply(QVariant::fromValue(IdErrors(
            events, [](const KQtDbusMenuEvent& event) { return event.id; }, m_layout))));
        for (const KQtDbusMenuEvent& event : events) {
            HandleEvent(event.id, event.kind);
        }
        return true;
    }
    if (member == QLatin1String("GetGroupProperties")) {
        const QList<int> ids = qdbus_cast<QList<int>>(args.value(0));
        const QStringList names = args.value(1).toStringList();
        m_bus.send(message.createReply(QVariant::fromValue(m_layout.GroupProperties(ids, names))));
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
    return KQtAnswerUnknownMethod(m_bus, message);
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
