// The popup as a menu that the host draws, on the bus at one object path
// with the menu interface. The popup is the program's, built at the moment
// the host wants it: the host's call becomes `wanted` (the item turns it into
// a context request on its icon), the popup's snapshot comes back through Show,
// and the host's calls that waited for it are answered then. No handler
// waits: a call that needs the snapshot is answered later.
//
// Three things make a popup, and each ends it its own way:
//  - the host shows its menu (AboutToShow or "opened" on the root): the popup
//    is open, to the program, until the host's "clicked" (its command) or
//    "closed" (nothing chosen), or until the host shows the menu again or
//    the icon is clicked (nothing chosen either). AboutToShow answers that
//    the host must update, and LayoutUpdated follows, only when the layout
//    differs from the last one exported.
//  - the host fetches the whole layout with no popup open (ahead of showing
//    it, or to refresh what it holds): the popup is made, becomes the layout
//    it gets, and is closed at once with nothing chosen; a host that fetched
//    it needs no LayoutUpdated, and one that fetches on every LayoutUpdated
//    would never stop.
//  - the host reports a click on an entry of a layout it holds with no popup
//    open: the popup is made afresh, and the entry with the same command and
//    label is chosen in it; nothing when the entry is no longer there.
// So what a host shows, whenever it fetched it, is the menu of the moment it
// asked, and a click always reaches a popup that is open.
//
// A host may also show a layout it holds without asking first, or keep its
// size: when the program's menus change (ContentMayHaveChanged), a popup is
// made, as for a fetch, and LayoutUpdated goes out if its layout differs.
// The revision rises only with a layout that differs, so a host that
// fetches on every LayoutUpdated gets the same layout and hears no more.
//
// While the desktop shows the program's popup itself (the host asked for
// that with ContextMenu), that popup is the menu of the moment, and the
// program makes no other until it ends: the host's calls are answered at
// once from it, and a click on one of its entries chooses in it.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt/qt_menu_layout.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class KQtDbusMenu final : public QDBusVirtualObject {
public:
    // `answerOwn` answers a popup the desktop shows itself, and takes it away.
    using AnswerOwn = std::function<void(KDesktopToken, const KModalAnswer&)>;
    KQtDbusMenu(QDBusConnection bus, QString path, std::function<void()> wanted,
                AnswerOwn answerOwn);
    // An open popup is answered 0: its menu is gone with the object.
    ~KQtDbusMenu() override;
    KQtDbusMenu(const KQtDbusMenu&) = delete;
    KQtDbusMenu& operator=(const KQtDbusMenu&) = delete;

    const QString& Path() const { return m_path; }
    // True from a host's request until the popup's snapshot comes.
    bool Wanted() const { return m_wanted.has_value(); }
    // The program's popup: it becomes the exported layout, with a new revision.
    void Show(KDesktopToken token, const std::vector<KMenuEntryView>& entries);
    // The popup the desktop shows itself: it becomes the exported layout,
    // with a new revision, and answers what waited for a popup.
    void ShownByDesktop(KDesktopToken token, const std::vector<KMenuEntryView>& entries);
    // The program's menus may have changed: hosts hear of it, once the
    // program has no popup open, if the layout they may hold is no longer
    // the popup's.
    void ContentMayHaveChanged();
    // The open popup, if any, closes with nothing chosen; so does the one
    // the desktop shows itself (its host is gone).
    void Dismiss();
    void DismissOwn();
    // The popup of `token` is over (the desktop answered it, or the platform
    // took it away): it is not answered here.
    void Forget(KDesktopToken token);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    // In the order in which one overrides another: a click chooses in the
    // popup made for a show, and a show keeps open the popup made for a fetch.
    enum class Asker { kFetch, kHost, kClick };
    void Want(Asker asker);
    void Choose(int id);
    void ChooseInFresh(KDesktopToken token);
    void ChooseInOwn();
    // True when the popup's layout differs from the one before.
    bool Built(const std::vector<KMenuEntryView>& entries);
    void SendLayoutUpdated();
    void Probe();
    // Answers a call of a host that wants the popup: now from the layout,
    // or, while the popup it asked for is being made, once it is there.
    void AnswerWithPopup(const QDBusMessage& message);
    // `changed`: the popup made for the call brought a layout that differs.
    QDBusMessage ReplyOfPopup(const QDBusMessage& call, bool changed) const;
    void ClosedByHost();
    void AnswerWaiting(bool changed);
    QDBusMessage LayoutReply(const QDBusMessage& call) const;
    void HandleEvent(int id, const QString& kind);
    bool HandleProperties(const QDBusMessage& message);

    QDBusConnection m_bus;
    QString m_path;
    std::function<void()> m_onWanted;
    AnswerOwn m_answerOwn;
    KQtMenuLayout m_layout;
    uint m_revision = 0;
    std::optional<KDesktopToken> m_open;
    std::optional<KDesktopToken> m_own; // the popup the desktop shows itself
    std::optional<Asker> m_wanted;
    bool m_closedBeforeShown = false; // "closed" came before the popup it closes
    UINT m_clickedCommand = 0;        // a click with no popup open: the entry to choose
    QString m_clickedLabel;
    std::vector<QDBusMessage> m_waiting; // calls answered once the snapshot comes
    QTimer m_closing;                    // a "closed" that no click follows
    QTimer m_noPopup;                    // a request the program never answered with a popup
    QTimer m_probe;                      // the menus changed: a popup to compare, when it can be
    bool m_probing = false;              // the popup wanted is the probe's
};
