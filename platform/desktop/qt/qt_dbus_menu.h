// The popup as a menu that the host draws, on the bus at one object path
// with the menu interface. The popup is the program's, built at the moment
// the host is about to show it: the host's request becomes `wanted` (the
// item turns it into the right-button release), the popup's snapshot comes
// back through Show, and the host's calls that waited for it are answered
// then. No handler waits: a call that needs the snapshot is answered later.
//
// The popup is open, to the program, from its snapshot until the host
// chooses an entry (the token is answered with its command) or the menu
// closes with nothing chosen (answered 0). A host that asks to show the menu
// again while the last popup is still open gets a new one: the old is
// answered 0 first, so what the host shows is always built at that moment.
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
    KQtDbusMenu(QDBusConnection bus, QString path, std::function<void()> wanted);
    // An open popup is answered 0: its menu is gone with the object.
    ~KQtDbusMenu() override;
    KQtDbusMenu(const KQtDbusMenu&) = delete;
    KQtDbusMenu& operator=(const KQtDbusMenu&) = delete;

    const QString& Path() const { return m_path; }
    // True from a host's request until the popup's snapshot comes.
    bool Wanted() const { return m_wanted; }
    // The program's popup: it becomes the exported layout, with a new revision.
    void Show(KDesktopToken token, const std::vector<KMenuEntryView>& entries);
    // The open popup, if any, closes with nothing chosen.
    void Dismiss();
    // The platform took the popup away itself: it is not answered.
    void Forget(KDesktopToken token);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    enum class Asker { kHost, kEarlyFetch };
    void Want(Asker asker);
    void Choose(int id);
    void ClosedByHost();
    void AnswerWaiting();
    QDBusMessage LayoutReply(const QDBusMessage& call) const;
    void HandleEvent(int id, const QString& kind);
    bool HandleProperties(const QDBusMessage& message);

    QDBusConnection m_bus;
    QString m_path;
    std::function<void()> m_onWanted;
    KQtMenuLayout m_layout;
    uint m_revision = 0;
    std::optional<KDesktopToken> m_open;
    bool m_openedByHost = false; // the open popup was asked for as the host opened its menu
    bool m_wanted = false;
    std::vector<QDBusMessage> m_waiting; // calls answered once the snapshot comes
    QTimer m_closing;                    // a "closed" that no click follows
    QTimer m_noPopup;                    // a request the program never answered with a popup
};
