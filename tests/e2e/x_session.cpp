#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Spawned {
    pid_t pid = 0;
    std::string error;
};

// Starts `argv` with its output going to `log`; `keepFd` stays open in it
// (every other descriptor of ours is close-on-exec or closed here). With
// `ownGroup` it leads a process group of its own.
Spawned Spawn(std::vector<std::string> argv, const std::string& log, bool ownGroup = false,
              int closeInChild = -1) {
    Spawned spawned;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (closeInChild >= 0) {
        ::posix_spawn_file_actions_addclose(&actions, closeInChild);
    }
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    if (ownGroup) {
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attributes, 0);
    }
    std::vector<char*> args;
    for (std::string& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    const int failed =
        ::posix_spawnp(&spawned.pid, args[0], &actions, &attributes, args.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        spawned.pid = 0;
        spawned.error = "cannot start " + argv[0] + ": " + std::strerror(failed);
    }
    return spawned;
}

// Ends a process we started and reaps it: asked first, then made to.
void End(pid_t& pid, bool group = false) {
    if (pid <= 0) {
        return;
    }
    const pid_t target = group ? -pid : pid;
    ::kill(target, SIGTERM);
    int status = 0;
    if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, 3s)) {
        ::kill(target, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    if (group) {
        ::kill(target, SIGKILL); // anything the program left in its group
    }
    pid = 0;
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A text as the store writes it between quotes.
std::string StoreQuoted(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

ShellResult Shell(const std::string& command) {
    ShellResult result;
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

XSession::XSession() {
    std::string root = std::filesystem::temp_directory_path().string() + "/kestro-e2e-XXXXXX";
    if (::mkdtemp(root.data())) {
        m_root = root;
        std::filesystem::create_directory(m_root + "/runtime");
        std::filesystem::permissions(m_root + "/runtime", std::filesystem::perms::owner_all);
    }
}

XSession::~XSession() {
    End(m_program, true);
    if (m_lastGroup > 0) {
        ::kill(-m_lastGroup, SIGKILL);
    }
    End(m_host);
    End(m_watcher);
    End(m_bus);
    End(m_xvfb);
    if (!m_root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
}

std::string XSession::StartDisplay() {
    // Cases side by side start and end their displays at the same moments;
    // a display whose number was just given up can be gone again before its
    // first client connects. Such a start is tried afresh, twice at most.
    std::string why;
    for (int attempt = 0; attempt < 3; ++attempt) {
        why = StartDisplayOnce();
        if (why.empty()) {
            return why;
        }
        End(m_host);
        End(m_xvfb);
        if (m_display.empty()) {
            return why; // no X server at all: nothing to try again
        }
        m_display.clear();
    }
    // Started, but not usable: the caller fails rather than skips.
    m_display = "(given up)";
    return why;
}

std::string XSession::StartDisplayOnce() {
    if (m_root.empty()) {
        return "no temporary directory";
    }
    // Xvfb picks a free display itself and writes its number to the pipe,
    // so that cases running side by side never share one.
    int number[2];
    if (::pipe(number) != 0) {
        return "no pipe";
    }
    ::fcntl(number[0], F_SETFD, FD_CLOEXEC);
    Spawned xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(number[1]), "-screen", "0",
                          "1024x768x24", "-nolisten", "tcp"},
                         m_root + "/xvfb.log", false, number[0]);
    ::close(number[1]);
    if (!xvfb.error.empty()) {
        ::close(number[0]);
        return xvfb.error;
    }
    m_xvfb = xvfb.pid;
    std::string digits;
    pollfd ready{number[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (digits.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (::poll(&ready, 1, 100) > 0) {
            char c[16];
            const ssize_t n = ::read(number[0], c, sizeof c);
            if (n <= 0) {
                break; // Xvfb went without naming a display
            }
            digits.append(c, static_cast<std::size_t>(n));
        }
    }
    ::close(number[0]);
    if (digits.find('\n') == std::string::npos) {
        return "Xvfb did not start a display: " + ReadFile(m_root + "/xvfb.log");
    }
    m_display = ":" + digits.substr(0, digits.find('\n'));
    if (!WaitUntil([&] { return Shell("xdpyinfo -display " + m_display).code == 0; })) {
        return "the display " + m_display + " does not answer";
    }

    // The program and the tools run on this display only, with no session
    // bus, so that Qt docks its icon over XEmbed into the host.
    ::setenv("DISPLAY", m_display.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (m_root + "/runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    ::setenv("KESTRO_TEST_REPORT", (m_root + "/report.txt").c_str(), 1);
    // Under the leak checker: the font configuration library's caches and
    // what the message-bus library keeps for Qt's look for a bus (there is
    // none here) are theirs, not the program's.
    WriteFile(m_root + "/lsan.supp", "leak:libfontconfig.so\nleak:libdbus-1.so\n");
    ::setenv("LSAN_OPTIONS", ("suppressions=" + m_root + "/lsan.supp").c_str(), 1);
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        ::unsetenv(name);
    }
    return StartHost();
}

std::string XSession::StartHost() {
    Spawned host = Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                          "--width", "200", "--height", "32", "--SetDockType", "true"},
                         m_root + "/trayer.log");
    if (!host.error.empty()) {
        return host.error;
    }
    m_host = host.pid;
    if (!WaitUntil([] { return !Shell("xdotool search --onlyvisible --class trayer").out.empty(); },
                   10s)) {
        return "the notification-area host did not show: " + ReadFile(m_root + "/trayer.log");
    }
    return {};
}

std::string XSession::StartItemWatcher(const std::string& watcher) {
    const std::string socket = m_root + "/bus";
    WriteFile(m_root + "/bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:path=" +
                  socket +
                  "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                  "<allow own=\"*\"/></policy></busconfig>\n");
    Spawned bus = Spawn({"dbus-daemon", "--config-file=" + m_root + "/bus.conf", "--nofork"},
                        m_root + "/bus.log");
    if (!bus.error.empty()) {
        return bus.error;
    }
    m_bus = bus.pid;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    if (!WaitUntil([] {
            return Shell("gdbus call --session --dest org.freedesktop.DBus --object-path "
                         "/org/freedesktop/DBus --method org.freedesktop.DBus.GetId")
                       .code == 0;
        })) {
        return "the session bus did not start: " + ReadFile(m_root + "/bus.log");
    }
    return RestartItemWatcher(watcher);
}

void XSession::KillItemWatcher() {
    End(m_watcher);
}

std::string XSession::RestartItemWatcher(const std::string& watcher) {
    End(m_watcher);
    Spawned spawned = Spawn({watcher, m_root + "/items.txt"}, m_root + "/watcher.log");
    if (!spawned.error.empty()) {
        return spawned.error;
    }
    m_watcher = spawned.pid;
    if (!WaitUntil([] {
            return Shell("gdbus call --session --dest org.freedesktop.DBus --object-path "
                         "/org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner "
                         "org.kde.StatusNotifierWatcher")
                       .out.find("true") != std::string::npos;
        })) {
        return "the watcher did not take its name: " + ReadFile(m_root + "/watcher.log");
    }
    return {};
}

std::optional<std::string> XSession::WaitForItem(std::chrono::milliseconds limit) const {
    std::optional<std::string> item;
    WaitUntil(
        [&] {
            const std::string items = ReadFile(m_root + "/items.txt");
            if (items.find('\n') == std::string::npos) {
                return false;
            }
            item = items.substr(0, items.find('\n'));
            return true;
        },
        limit);
    return item;
}

std::vector<std::string> XSession::ItemRegistrations() const {
    std::vector<std::string> items;
    std::istringstream text(ReadFile(m_root + "/items.txt"));
    for (std::string line; std::getline(text, line);) {
        items.push_back(line);
    }
    return items;
}

ShellResult XSession::CallItem(const std::string& item, const std::string& call) const {
    return Shell("gdbus call --session --dest '" + item + "' --object-path /StatusNotifierItem " +
                 call);
}

void XSession::KillHost() {
    End(m_host);
}

std::string XSession::StartProgram(const std::string& definition, unsigned period) {
    const std::string menuPath = m_root + "/menu.dat";
    WriteFile(menuPath, definition);
    std::filesystem::create_directories(m_root + "/config/kestro");
    char periodHex[16];
    std::snprintf(periodHex, sizeof periodHex, "%08x", period);
    WriteFile(m_root + "/config/kestro/registry.txt",
              "; kestro-registry 1\n\n[Software\\Dornhaven\\Kestro]\n\"v\"=sz:\"1.00\"\n"
              "\"ChkTime\"=dword:" +
                  std::string(periodHex) + "\n\"ChkPath\"=sz:\"" + StoreQuoted(menuPath) + "\"\n");
    // Each tick of the clock hook is one reload period.
    ::setenv("KESTRO_TEST_CLOCK", std::to_string(period * 60000ULL).c_str(), 1);
    Spawned program = Spawn({KESTRO_EXE}, m_root + "/kestro.log", true);
    if (!program.error.empty()) {
        return program.error;
    }
    m_program = program.pid;
    return {};
}

void XSession::WriteDefinition(const std::string& definition) const {
    WriteFile(m_root + "/menu.dat", definition);
}

bool XSession::AdvanceClock() const {
    return m_program > 0 && ::kill(m_program, SIGUSR1) == 0;
}

std::optional<std::string> XSession::WaitForIcon(std::chrono::milliseconds limit) {
    std::optional<std::string> icon;
    WaitUntil(
        [&] {
            std::istringstream ids(Shell("xdotool search --onlyvisible --classname kestro").out);
            for (std::string id; ids >> id;) {
                const std::string shape = Shell("xdotool getwindowgeometry --shell " + id).out;
                const auto width = shape.find("WIDTH=");
                const auto height = shape.find("HEIGHT=");
                if (width != std::string::npos && height != std::string::npos &&
                    std::atoi(shape.c_str() + width + 6) <= 32 &&
                    std::atoi(shape.c_str() + height + 7) <= 32) {
                    icon = id;
                    return true;
                }
            }
            return false;
        },
        limit);
    return icon;
}

std::vector<std::string> XSession::OtherWindows() const {
    std::vector<std::string> others;
    std::istringstream ids(Shell("xdotool search --onlyvisible --classname kestro").out);
    for (std::string id; ids >> id;) {
        const std::string shape = Shell("xdotool getwindowgeometry --shell " + id).out;
        const auto width = shape.find("WIDTH=");
        if (width == std::string::npos || std::atoi(shape.c_str() + width + 6) > 32) {
            others.push_back(id);
        }
    }
    return others;
}

std::vector<std::string> XSession::Report() const {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(m_root + "/report.txt"));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::string> XSession::WaitForReport(const std::string& prefix, std::size_t seen,
                                                   std::chrono::milliseconds limit) const {
    std::optional<std::string> found;
    WaitUntil(
        [&] {
            const std::vector<std::string> lines = Report();
            for (std::size_t i = seen; i < lines.size(); ++i) {
                if (lines[i].starts_with(prefix)) {
                    found = lines[i];
                    return true;
                }
            }
            return false;
        },
        limit);
    return found;
}

bool XSession::Xdotool(const std::string& args) const {
    return Shell("xdotool " + args).code == 0;
}

std::optional<int> XSession::WaitForExit(std::chrono::milliseconds limit) {
    int status = 0;
    if (m_program <= 0 ||
        !WaitUntil([&] { return ::waitpid(m_program, &status, WNOHANG) == m_program; }, limit)) {
        return std::nullopt;
    }
    m_lastGroup = m_program;
    m_program = 0;
    return status;
}

bool XSession::NothingLeftOfTheProgram() const {
    return m_lastGroup > 0 && ::kill(-m_lastGroup, 0) != 0 && errno == ESRCH;
}

std::string XSession::StoreText() const {
    return ReadFile(m_root + "/config/kestro/registry.txt");
}

std::string XSession::ProgramLog() const {
    return ReadFile(m_root + "/kestro.log");
}

bool XSession::Screenshot(const std::string& path) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return Shell("import -window root " + Quoted(path)).code == 0;
}
