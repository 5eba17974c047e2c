// Opening a file, a folder or an address with the application the person
// chose for it, through the desktop's own opener: xdg-open, or inside a
// sandbox the desktop portal's OpenURI. Nothing here waits: the verdict
// comes later, from the opener's exit status or the portal's reply, and is
// answered through KInputAnswer with a KOpenOutcome as the code.
#pragma once

#include "platform/desktop/desktop.h"
#include "platform/desktop/process_start.h"

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KQtLaunchFocus;
class QDBusPendingCallWatcher;
class QSocketNotifier;
class QTimer;

class KQtOpener final : public QObject {
public:
    enum class Road {
        kOpener, // xdg-open, found on the PATH of the request's environment
        kPortal, // org.freedesktop.portal.OpenURI on the bus
    };
    // The road of this process: the portal inside a sandbox, else xdg-open.
    static Road RoadHere();

    // How long an opener that is still running is waited for before the
    // opening counts as done (see Watch in the source).
    static constexpr std::chrono::milliseconds kPatience{3000};

    // `bus` is used on the portal road only; `focus`, when given, hands the
    // application the opener starts what gives its window the focus.
    KQtOpener(Road road, QDBusConnection bus, KQtLaunchFocus* focus = nullptr,
              std::chrono::milliseconds patience = kPatience);
    // Openers still running are left to end by themselves.
    ~KQtOpener() override;
    KQtOpener(const KQtOpener&) = delete;
    KQtOpener& operator=(const KQtOpener&) = delete;

    void Open(KDesktopToken token, const KOpenRequest& request);
    // Nobody waits for `token` any more; its opening goes on.
    void Forget(KDesktopToken token);

private:
    struct Opening;

    void OpenWithOpener(KDesktopToken token, const KOpenRequest& request);
    void OpenWithPortal(KDesktopToken token, const KOpenRequest& request);
    void Watch(std::unique_ptr<Opening> opening);
    // Reaps the opening's process if it has ended, answering by its status.
    void Check(Opening* opening);
    void Answer(Opening* opening, KOpenOutcome outcome);
    void Answer(KDesktopToken token, KOpenOutcome outcome);
    void Drop(Opening* opening);

    Road m_road;
    QDBusConnection m_bus;
    KQtLaunchFocus* m_focus;
    std::chrono::milliseconds m_patience;
    std::vector<std::unique_ptr<Opening>> m_openings;
};
