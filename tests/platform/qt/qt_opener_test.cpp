// The Qt desktop's opener with the real xdg-open, in a private session of
// no known desktop: its own data and configuration folders, where a handler
// of https: addresses (the launch recorder) is the person's default. And the
// portal road against a small portal of our own on a private bus.
#include "platform/desktop/headless/headless_desktop.h"
#include "platform/desktop/qt/qt_event_loop.h"
#include "platform/desktop/qt/qt_opener.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include "platform/winapi.h"
#include "platform/winapi/internal/modal_loop.h"
#include "platform/winapi/testing/testing_hooks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The test bench, but an opening goes to the opener under test, and the
// platform waits for it on Qt's loop.
class OpenerDesktop final : public KHeadlessDesktop {
public:
    void OpenDocument(KDesktopToken token, const KOpenRequest& request) override {
        opener->Open(token, request);
    }
    void CloseModal(KDesktopToken token) override {
        opener->Forget(token);
        KHeadlessDesktop::CloseModal(token);
    }
    KQtOpener* opener = nullptr;
};

void StartApplication() {
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "platform_qt_opener_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives as long as the process
    }
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Handles Qt's events until `done` holds; false if it never did.
bool HandleEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer limit(10000);
    while (!done()) {
        if (limit.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

// The value of a recorder's line `key VALUE`, the first of them.
std::optional<std::string> Recorded(const std::string& record, const std::string& key) {
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + " ")) {
            return line.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

class QtOpenerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { StartApplication(); }

    void SetUp() override {
        char pattern[] = "/tmp/kestro-opener-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* folder : {"/data/applications", "/config", "/none", "/empty", "/home"}) {
            fs::create_directories(root + folder);
        }
        // A name without blanks: xdg-open splits Exec at every blank.
        fs::create_symlink(KESTRO_LAUNCH_RECORDER, root + "/recorder");
        Handler("kestro-test-browser", "https", root + "/opened");
        Handler("kestro-test-stayer", "kestro-stay", root + "/stayed --stay");
        KTestingResetPlatform();
        desk.opener = &opener;
        KInstallDesktop(&desk, &loop);
    }

    void TearDown() override {
        KInstallDesktop(nullptr, nullptr);
        fs::remove_all(root);
    }

    // A desktop entry that records how it was started into `out`, the
    // person's default for `scheme` addresses.
    void Handler(const std::string& name, const std::string& scheme, const std::string& out) {
        std::ofstream(root + "/data/applications/" + name + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << root
            << "/recorder " << out << " %u\nMimeType=x-scheme-handler/" << scheme << ";\n";
        std::ofstream(root + "/config/mimeapps.list", std::ios::app)
            << "[Default Applications]\nx-scheme-handler/" << scheme << "=" << name << ".desktop\n";
    }

    // A session of no known desktop, on a display, whose person has set no
    // browser that is there; nothing of this machine's own applications.
    KOpenRequest Request(const std::string& target, bool isPath = false) const {
        KOpenRequest request;
        request.target = target;
        request.isPath = isPath;
        request.directory = root + "/home";
        request.environment = {
            "PATH=/usr/bin:/bin",
            "HOME=" + root + "/home",
            "XDG_DATA_HOME=" + root + "/data",
            "XDG_CONFIG_HOME=" + root + "/config",
            "XDG_DATA_DIRS=" + root + "/none",
            "XDG_CONFIG_DIRS=" + root + "/none",
            "XDG_CURRENT_DESKTOP=X-Generic",
            "DISPLAY=:kestro-test",
            "BROWSER=kestro-test-no-browser",
        };
        return request;
    }

    static std::optional<KOpenOutcome> OpenOutcome(const KOpenRequest& request) {
        const std::optional<KModalAnswer> answer = KAskDesktop(request);
        if (!answer) {
            return std::nullopt;
        }
        return static_cast<KOpenOutcome>(answer->code);
    }

    static bool Gone(const std::string& pid) { return !fs::exists("/proc/" + pid); }

    std::string root;
    KQtEventLoop loop;
    KQtOpener opener{KQtOpener::Road::kOpener, QDBusConnection(QStringLiteral("kestro-none"))};
    OpenerDesktop desk;
};

TEST_F(QtOpenerTest, AnAddressReachesThePersonsDefaultApplication) {
    EXPECT_EQ(OpenOutcome(Request("https://example.org/a?b=c")), KOpenOutcome::kOpened);
    const std::string record = Slurp(root + "/opened");
    EXPECT_EQ(Recorded(record, "arg 2"), "https://example.org/a?b=c");
    EXPECT_EQ(Recorded(record, "cwd"), root + "/home");
    EXPECT_NE(record.find("env XDG_DATA_HOME=" + root + "/data\n"), std::string::npos);
}

TEST_F(QtOpenerTest, TheOpenerStartsNoBusWhereThereIsNone) {
    // A socket at the runtime folder is a bus there, listened at or not.
    fs::create_directories(root + "/run");
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string bus = root + "/run/bus";
    ASSERT_LT(bus.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, bus.c_str());
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Row {
        const char* what;
        std::vector<std::string> added;
        std::optional<std::string> address; // as the application gets it
    };
    const Row rows[] = {
        {"no bus", {}, "disabled:"},
        {"an empty address", {"DBUS_SESSION_BUS_ADDRESS="}, "disabled:"},
        {"a bus named", {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nowhere"}, "unix:path=/nowhere"},
        {"a bus at the runtime folder", {"XDG_RUNTIME_DIR=" + root + "/run"}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(root + "/opened");
        KOpenRequest request = Request("https://example.org");
        request.environment.insert(request.environment.end(), row.added.begin(), row.added.end());
        ASSERT_EQ(OpenOutcome(request), KOpenOutcome::kOpened);
        const std::string record = Slurp(root + "/opened");
        std::vector<std::string> addresses;
        std::istringstream lines(record);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("env DBUS_SESSION_BUS_ADDRESS=")) {
                addresses.push_back(line.substr(29));
            }
        }
        EXPECT_EQ(addresses, row.address ? std::vector<std::string>{*row.address}
                                         : std::vector<std::string>{});
    }
    ::close(socket);
}

TEST_F(QtOpenerTest, TheOpenersFailuresAreItsOutcomes) {
    struct Row {
        const char* what;
        KOpenRequest request;
        KOpenOutcome outcome;
    };
    KOpenRequest noOpener = Request("https://example.org");
    noOpener.environment.front() = "PATH=" + root + "/empty";
    const Row rows[] = {
        {"a missing file", Request(root + "/home/missing.txt", true), KOpenOutcome::kNotFound},
        {"a scheme nobody handles", Request("kestro-nobody:x"), KOpenOutcome::kNoApplication},
        {"no opener on PATH", noOpener, KOpenOutcome::kNoOpener},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(OpenOutcome(row.request), row.outcome);
    }
    EXPECT_FALSE(fs::exists(root + "/opened"));
}

// In a session of no known desktop the opener runs the application until it
// ends: an application still running has been opened, and the opener is
// still reaped when it ends.
class QtOpenerPatienceTest : public QtOpenerTest {
protected:
    // Kills the application the opener ran, and waits for the opener to end
    // and be reaped: its pid gone, no zombie left.
    void EndTheApplication() {
        ASSERT_TRUE(HandleEventsUntil([&] { return fs::exists(root + "/stayed"); }));
        const std::string record = Slurp(root + "/stayed");
        const std::optional<std::string> pid = Recorded(record, "pid");
        const std::optional<std::string> parent = Recorded(record, "ppid");
        ASSERT_TRUE(pid && parent);
        ASSERT_FALSE(Gone(*parent));
        ASSERT_EQ(::kill(std::stoi(*pid), SIGTERM), 0);
        EXPECT_TRUE(HandleEventsUntil([&] { return Gone(*parent); }));
    }

    KQtOpener patient{KQtOpener::Road::kOpener, QDBusConnection(QStringLiteral("kestro-none")),
                      nullptr, std::chrono::milliseconds(200)};
};

TEST_F(QtOpenerPatienceTest, AnApplicationStillRunningHasBeenOpened) {
    desk.opener = &patient;
    EXPECT_EQ(OpenOutcome(Request("kestro-stay:x")), KOpenOutcome::kOpened);
    EndTheApplication();
}

TEST_F(QtOpenerPatienceTest, AnOpeningGivenUpGoesOnAndIsReaped) {
    desk.opener = &patient;
    PostQuitMessage(0); // the program ends while the opener works
    EXPECT_EQ(OpenOutcome(Request("kestro-stay:x")), std::nullopt);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, HWND(), 0, 0), 0);
    EndTheApplication();
    // Nothing of the opening given up is left to answer a later one.
    EXPECT_EQ(OpenOutcome(Request("kestro-nobody:x")), KOpenOutcome::kNoApplication);
}

// A portal on a bus of its own: OpenURI and OpenFile, as a sandbox's portal
// takes them, answered with a request's path, or refused for addresses of
// the scheme "refused".
class FakePortal final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.interface() != QLatin1String("org.freedesktop.portal.OpenURI")) {
            return false;
        }
        const QList<QVariant> args = message.arguments();
        Call call;
        call.method = message.member().toStdString();
        if (call.method == "OpenURI" && args.size() == 3) {
            call.target = args[1].toString().toStdString();
        } else if (call.method == "OpenFile" && args.size() == 3) {
            const auto fd = args[1].value<QDBusUnixFileDescriptor>();
            call.target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd.fileDescriptor()));
        } else {
            return false;
        }
        calls.push_back(call);
        if (call.target.starts_with("refused:")) {
            bus.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotAllowed"),
                                         QStringLiteral("not here")));
        } else {
            bus.send(message.createReply(QVariant::fromValue(
                QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1/t")))));
        }
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    struct Call {
        std::string method;
        std::string target; // the address, or the file the descriptor names
    };
    std::vector<Call> calls;
};

class QtOpenerPortalTest : public testing::Test {
protected:
    static void SetUpTestSuite() { StartApplication(); }

    void SetUp() override {
        char pattern[] = "/tmp/kestro-portal-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        std::ofstream(root + "/note.txt") << "note";
        daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"),
             QStringLiteral("--print-address=1"),
             QStringLiteral("--address=unix:path=%1/bus").arg(QString::fromStdString(root))});
        ASSERT_TRUE(daemon.waitForReadyRead(5000)) << "no private bus";
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("kestro-portal-service")));
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("kestro-portal-client")));
        ASSERT_TRUE(service->isConnected() && client->isConnected());
        opener = std::make_unique<KQtOpener>(KQtOpener::Road::kPortal, *client);
        KTestingResetPlatform();
        desk.opener = opener.get();
        KInstallDesktop(&desk, &loop);
    }

    void TearDown() override {
        KInstallDesktop(nullptr, nullptr);
        opener.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kestro-portal-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kestro-portal-client"));
        daemon.terminate();
        daemon.waitForFinished(5000);
        fs::remove_all(root);
    }

    void Serve() {
        ASSERT_TRUE(service->registerVirtualObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
        ASSERT_TRUE(service->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    static std::optional<KOpenOutcome> OpenOutcome(const std::string& target, bool isPath) {
        KOpenRequest request;
        request.target = target;
        request.isPath = isPath;
        const std::optional<KModalAnswer> answer = KAskDesktop(request);
        if (!answer) {
            return std::nullopt;
        }
        return static_cast<KOpenOutcome>(answer->code);
    }

    std::string root;
    QProcess daemon;
    std::unique_ptr<QDBusConnection> service;
    std::unique_ptr<QDBusConnection> client;
    FakePortal portal;
    KQtEventLoop loop;
    std::unique_ptr<KQtOpener> opener;
    OpenerDesktop desk;
};

TEST_F(QtOpenerPortalTest, AnAddressGoesToOpenUriAndAFileAsItsDescriptor) {
    Serve();
    struct Row {
        std::string target;
        bool isPath;
        KOpenOutcome outcome;
        std::string method; // empty: the portal is not asked
    };
    const Row rows[] = {
        {"https://example.org/a", false, KOpenOutcome::kOpened, "OpenURI"},
        {root + "/note.txt", true, KOpenOutcome::kOpened, "OpenFile"},
        {root, true, KOpenOutcome::kOpened, "OpenFile"},
        {"refused:x", false, KOpenOutcome::kFailed, "OpenURI"},
        {root + "/missing.txt", true, KOpenOutcome::kNotFound, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        const std::size_t before = portal.calls.size();
        EXPECT_EQ(OpenOutcome(row.target, row.isPath), row.outcome);
        if (row.method.empty()) {
            EXPECT_EQ(portal.calls.size(), before);
            continue;
        }
        ASSERT_EQ(portal.calls.size(), before + 1);
        EXPECT_EQ(portal.calls.back().method, row.method);
        EXPECT_EQ(portal.calls.back().target, row.target);
    }
}

TEST_F(QtOpenerPortalTest, NoPortalOnTheBusIsNoOpener) {
    EXPECT_EQ(OpenOutcome("https://example.org", false), KOpenOutcome::kNoOpener);
}

} // namespace
