#include "platform/desktop/qt/qt_opener.h"

#include "platform/desktop/qt/qt_launch_focus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/desktop/desktop_input.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where no pidFd tells of its end, an opener is looked at this often.
constexpr std::chrono::milliseconds kPollEvery{100};

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kOpenUri = QStringLiteral("org.freedesktop.portal.OpenURI");

std::optional<std::string> ValueOf(const std::vector<std::string>& environment,
                                   const std::string& name) {
    const std::string prefix = name + "=";
    for (const std::string& entry : environment) {
        if (entry.starts_with(prefix)) {
            return entry.substr(prefix.size());
        }
    }
    return std::nullopt;
}

// xdg-open asks the session bus what desktop this is. Where there is none
// (no address named, no bus at the user's runtime folder), the message-bus
// library would start a bus of its own for it (its autolaunch on X11), and
// that bus would outlive the opener, the application and this program. An
// address of no transport the library knows makes it fail at once instead.
void KeepToTheBusThereIs(std::vector<std::string>& environment) {
    const std::optional<std::string> address = ValueOf(environment, "DBUS_SESSION_BUS_ADDRESS");
    if (address && !address->empty()) {
        return;
    }
    if (const std::optional<std::string> runtime = ValueOf(environment, "XDG_RUNTIME_DIR")) {
        struct stat st {};
        if (!runtime->empty() && ::stat((*runtime + "/bus").c_str(), &st) == 0 &&
            S_ISSOCK(st.st_mode)) {
            return;
        }
    }
    std::erase_if(environment,
                  [](const std::string& e) { return e.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
}

std::string PathOf(const std::vector<std::string>& environment) {
    if (std::optional<std::string> path = ValueOf(environment, "PATH")) {
        return *path;
    }
    // What the shell's own search uses where PATH is unset.
    std::string path(::confstr(_CS_PATH, nullptr, 0), '\0');
    ::confstr(_CS_PATH, path.data(), path.size());
    path.resize(std::char_traits<char>::length(path.c_str()));
    return path;
}

bool IsProgram(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// `name` on the PATH of `environment`, as the shell would find it: an empty
// entry is the folder the program runs in.
std::optional<std::string> FoundOnPath(std::string_view name,
                                       const std::vector<std::string>& environment,
                                       const std::string& folder) {
    const std::string path = PathOf(environment);
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t to = path.find(':', from);
        if (to == std::string::npos) {
            to = path.size();
        }
        std::string dir = path.substr(from, to - from);
        if (dir.empty()) {
            dir = folder;
        }
        std::string candidate = dir + "/" + std::string(name);
        if (IsProgram(candidate)) {
            return candidate;
        }
        from = to + 1;
    }
    return std::nullopt;
}

// xdg-open's own exit statuses: 0 done, 1 a bad command line, 2 no such
// file, 3 no way to open it (no application, no tool), 4 the application
// or the tool it used failed, 5 the file may not be read.
KOpenOutcome OutcomeOfStatus(int status) {
    switch (status) {
    case 0:
        return KOpenOutcome::kOpened;
    case 2:
        return KOpenOutcome::kNotFound;
    case 3:
        return KOpenOutcome::kNoApplication;
    default:
        return KOpenOutcome::kFailed;
    }
}

KOpenOutcome OutcomeOfStart(KStartOutcome outcome) {
    switch (outcome) {
    case KStartOutcome::kStarted:
        return KOpenOutcome::kOpened;
    case KStartOutcome::kNotFound:
    case KStartOutcome::kNotExecutable:
    case KStartOutcome::kBadFormat:
    case KStartOutcome::kNoDesktop:
        return KOpenOutcome::kNoOpener;
    case KStartOutcome::kNoResources:
        break;
    }
    return KOpenOutcome::kFailed;
}

// The portal's reply is only its taking the request on; an error says it
// could not, or that nobody answers for the portal at all.
KOpenOutcome OutcomeOfReply(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage) {
        return KOpenOutcome::kOpened;
    }
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.portal.Error.NotFound")) {
        return KOpenOutcome::kNotFound;
    }
    if (error.startsWith(QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        error == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        return KOpenOutcome::kNoOpener;
    }
    return KOpenOutcome::kFailed;
}

} // namespace

struct KQtOpener::Opening {
    std::optional<KDesktopToken> token; // until it is answered or forgotten
    KWatchedProcess process;
    std::string startupId; // handed to the opener; empty for none
    std::unique_ptr<QSocketNotifier> ended;
    std::unique_ptr<QTimer> poll;
    std::unique_ptr<QTimer> patience;
    QDBusPendingCallWatcher* call = nullptr; // the portal's, owned by the opener
};

KQtOpener::Road KQtOpener::RoadHere() {
    // The sandbox says what it is in a file of its own at the root.
    return ::access("/.flatpak-info", F_OK) == 0 ? Road::kPortal : Road::kOpener;
}

KQtOpener::KQtOpener(Road road, QDBusConnection bus, KQtLaunchFocus* focus,
                     std::chrono::milliseconds patience)
    : m_road(road), m_bus(std::move(bus)), m_focus(focus), m_patience(patience) {}

KQtOpener::~KQtOpener() {
    for (const auto& opening : m_openings) {
        opening->ended.reset(); // before what it watches is closed
        if (opening->process.result.processId > 0 && KReapWatched(opening->process) == -1 &&
            opening->process.pidFd >= 0) {
            // Still running: it becomes init's child when this process ends.
            ::close(opening->process.pidFd);
        }
        if (opening->call) {
            opening->call->disconnect(this);
        }
    }
}

void KQtOpener::Open(KDesktopToken token, const KOpenRequest& request) {
    if (m_road == Road::kPortal) {
        OpenWithPortal(token, request);
    } else {
        OpenWithOpener(token, request);
    }
}

void KQtOpener::Forget(KDesktopToken token) {
    for (const auto& opening : m_openings) {
        if (opening->token == token) {
            opening->token.reset();
        }
    }
}

void KQtOpener::OpenWithOpener(KDesktopToken token, const KOpenRequest& request) {
    const std::optional<std::string> opener =
        FoundOnPath("xdg-open", request.environment, request.directory);
    if (!opener) {
        Answer(token, KOpenOutcome::kNoOpener);
        return;
    }
    KProcessRequest start;
    start.program = *opener;
    start.args = {"xdg-open", request.target};
    start.environment = request.environment;
    KeepToTheBusThereIs(start.environment);
    start.directory = request.directory;
    auto opening = std::make_unique<Opening>();
    opening->token = token;
    if (m_focus) {
        opening->startupId = m_focus->Hand(start);
    }
    opening->process = KStartWatched(start);
    if (opening->process.result.outcome != KStartOutcome::kStarted) {
        if (m_focus) {
            m_focus->Failed(opening->startupId);
        }
        Answer(token, OutcomeOfStart(opening->process.result.outcome));
        return;
    }
    Watch(std::move(opening));
}

void KQtOpener::Watch(std::unique_ptr<Opening> opening) {
    Opening* const o = opening.get();
    m_openings.push_back(std::move(opening));
    if (o->process.pidFd >= 0) {
        o->ended = std::make_unique<QSocketNotifier>(o->process.pidFd, QSocketNotifier::Read);
        connect(o->ended.get(), &QSocketNotifier::activated, this, [this, o] { Check(o); });
    } else {
        o->poll = std::make_unique<QTimer>();
        connect(o->poll.get(), &QTimer::timeout, this, [this, o] { Check(o); });
        o->poll->start(kPollEvery);
    }
    // In a session of no known desktop, xdg-open runs the application itself
    // and ends only when the application ends, which may be hours away. An
    // opener still running after a while has found an application and
    // started it: the opening counts as done, and the opener is only
    // watched on, to be reaped when it ends.
    o->patience = std::make_unique<QTimer>();
    o->patience->setSingleShot(true);
    connect(o->patience.get(), &QTimer::timeout, this, [this, o] {
        if (o->token) {
            Answer(o, KOpenOutcome::kOpened);
        }
    });
    o->patience->start(m_patience);
}

void KQtOpener::Check(Opening* o) {
    if (o->ended) {
        o->ended->setEnabled(false); // KReapWatched closes what it watches
    }
    const int status = KReapWatched(o->process);
    if (status == -1) {
        if (o->ended) {
            o->ended->setEnabled(true);
        }
        return;
    }
    const KOpenOutcome outcome = OutcomeOfStatus(status);
    if (outcome != KOpenOutcome::kOpened && m_focus) {
        m_focus->Failed(o->startupId);
    }
    if (o->token) {
        Answer(o, outcome);
    }
    Drop(o);
}

void KQtOpener::OpenWithPortal(KDesktopToken token, const KOpenRequest& request) {
    QDBusMessage call;
    if (request.isPath) {
        // The portal opens what a descriptor names, so that a sandbox hands
        // over only the file it was given.
        const int fd = ::open(request.target.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) {
            Answer(token, errno == ENOENT || errno == ENOTDIR ? KOpenOutcome::kNotFound
                                                              : KOpenOutcome::kFailed);
            return;
        }
        call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kOpenUri,
                                              QStringLiteral("OpenFile"));
        call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(fd)) << QVariantMap();
        ::close(fd); // the message holds a copy of it
    } else {
        call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kOpenUri,
                                              QStringLiteral("OpenURI"));
        call << QString() << QString::fromStdString(request.target) << QVariantMap();
    }
    auto opening = std::make_unique<Opening>();
    opening->token = token;
    Opening* const o = opening.get();
    o->call = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    m_openings.push_back(std::move(opening));
    connect(o->call, &QDBusPendingCallWatcher::finished, this, [this, o] {
        if (o->token) {
            Answer(o, OutcomeOfReply(o->call->reply()));
        }
        Drop(o);
    });
}

void KQtOpener::Answer(Opening* o, KOpenOutcome outcome) {
    const KDesktopToken token = *o->token;
    o->token.reset();
    Answer(token, outcome);
}

void KQtOpener::Answer(KDesktopToken token, KOpenOutcome outcome) {
    KModalAnswer answer;
    answer.code = static_cast<int>(outcome);
    KInputAnswer(token, answer);
}

void KQtOpener::Drop(Opening* o) {
    // Called from the signals of what it lets go of: they go once the
    // signal has returned.
    auto later = [](QObject* object) {
        if (object) {
            object->disconnect();
            object->deleteLater();
        }
    };
    later(o->ended.release());
    later(o->poll.release());
    later(o->patience.release());
    later(o->call);
    std::erase_if(m_openings, [o](const std::unique_ptr<Opening>& i) { return i.get() == o; });
}
