/*
 * Runs a graphical session for end-to-end tests by calling a command-line tool, and starts the
 * program under test and a screen-reader client in it as child processes. They meet in one
 * temporary folder: menu definition, tray items, accessibility trees and logs are files there,
 * many of them polled by the waiting methods. The tool's environment is copied into this process,
 * so later commands reach the same display. StartDesktop comes first, then StartProgram;
 * WaitForExit keeps the ended program's id for the checks on what it left behind. The destructor
 * ends the processes before it stops the session and deletes the folder.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A file that cannot be opened reads as empty text, which the polling methods take as "not there
// yet".
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

// Either pid is a running child and error is empty, or pid is 0 and error says why.
struct Spawned {
    pid_t pid = 0;
    std::string error;
};

// Starts `argv` with its output going to `log`, leading a process group of
// its own, with `environment` (NAME=VALUE) added to ours.
Spawned Spawn(std::vector<std::string> argv, const std::string& log,
              const std::vector<std::string>& environment = {}) {
    Spawned spawned;
    // The child carries these out in the order they are added: stdout has to be open on the log
    // before stderr is duplicated from it.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Group 0 means a new group whose id is the child's own pid; EndGroup depends on that when it
    // signals -leader.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    // The pointers lead into the strings of argv, which is why it is taken by value; it must not
    // change before posix_spawnp returns.
    std::vector<char*> args;
    for (std::string& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        env.push_back(*e);
    }
    for (std::string& v : variables) {
        env.push_back(v.data());
    }
    env.push_back(nullptr);
    const int failed =
        ::posix_spawnp(&spawned.pid, args[0], &actions, &attributes, args.data(), env.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself instead of setting errno. The pid is
    // unspecified after a failure, so it is put back to 0, which EndGroup ignores.
    if (failed != 0) {
        spawned.pid = 0;
        spawned.error = "cannot start " + argv[0] + ": " + std::strerror(failed);
    }
    return spawned;
}

// True once our child `pid` has ended; it is left unreaped (a zombie), so
// that its id, and the id of the group it leads, stay its own.
bool Ended(pid_t pid, siginfo_t* info = nullptr) {
    siginfo_t seen{};
    // With WNOHANG, waitid also returns 0 when nothing has ended, leaving si_pid at 0; comparing
    // it with pid tells the two cases apart.
    if (::waitid(P_PID, static_cast<id_t>(pid), &seen, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        seen.si_pid != pid) {
        return false;
    }
    if (info) {
        *info = seen;
    }
    return true;
}

// Ends the process group our child `leader` leads and reaps the leader:
// asked first, then made to. The group is signalled only while the leader
// is unreaped, when its id cannot belong to another group.
void EndGroup(pid_t& leader) {
    // A pid of 0 must not get through: kill(-0) would signal the tests' own process group. As
    // leader is set to 0 at the end, a second call does nothing.
    if (leader <= 0) {
        return;
    }
    ::kill(-leader, SIGTERM);
    if (!WaitUntil([&] { return Ended(leader); }, 3s)) {
        ::kill(-leader, SIGKILL);
    }
    ::kill(-leader, SIGKILL); // anything it left in its group
    // Reaping comes after the last signal, since from here on the system may give the id to
    // another process.
    int status = 0;
    ::waitpid(leader, &status, 0);
    leader = 0;
}

// The state letter and process group of every process, from /proc.
struct ProcessState {
    pid_t pid;
    char state;
    pid_t group;
};
std::vector<ProcessState> Processes() {
    std::vector<ProcessState> all;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process may vanish between the listing and this read; its text is then empty and it is
        // skipped.
        const std::string stat = ReadFile(entry.path().string() + "/stat");
        // The command name stands in parentheses and may hold blanks or a ')' itself, so the last
        // one counts: "42 (a) b) S 1 42" gives state S, parent 1 and group 42.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        int parent = 0, group = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &group) == 3) {
            all.push_back({std::atoi(name.c_str()), state, group});
        }
    }
    return all;
}

// Makes one shell word of any text. Nothing can be escaped within single quotes, so each ' closes
// the quotes, adds an escaped one and opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A line of the reader's tree (tests/e2e/accessible_tree.py) as an object.
Accessible Parsed(const std::string& line) {
    Accessible a;
    std::size_t at = 0;
    // Two blanks make one level: a line with four leading blanks has depth 2, and its role starts
    // at index 4.
    while (at + 1 < line.size() && line[at] == ' ' && line[at + 1] == ' ') {
        at += 2;
        ++a.depth;
    }
    std::vector<std::string> fields(1);
    // Splitting and unescaping happen in one pass, so an escaped tab stays within its field while
    // a bare one starts the next. A backslash before any other character yields that character;
    // one at the very end of the line is kept.
    for (std::size_t i = at; i < line.size(); ++i) {
        if (line[i] == '\t') {
            fields.emplace_back();
        } else if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += line[i];
        }
    }
    // Pads a short line with empty fields and drops surplus ones, so that indexes 0 to 4 exist
    // below.
    fields.resize(5);
    a.role = fields[0];
    a.name = fields[1];
    a.states = fields[2];
    std::sscanf(fields[3].c_str(), "%d,%d,%d,%d", &a.x, &a.y, &a.width, &a.height);
    a.text = fields[4];
    return a;
}

// The windows of a tree: each starts with an object at depth 0.
std::vector<AccessibleWindow> WindowsOf(const std::string& text) {
    std::vector<AccessibleWindow> windows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Lines with "# " are marks, not objects: TreeSerial and WaitForProgramInTree read them
        // from the same file.
        if (line.empty() || line.starts_with("# ")) {
            continue;
        }
        Accessible a = Parsed(line);
        // Depths 0, 1, 1, 0 give two windows, of three objects and one. A first line that is
        // deeper also opens a window, so back() is valid and no window returned is empty;
        // WaitForActive calls front() relying on that.
        if (a.depth == 0 || windows.empty()) {
            windows.emplace_back();
        }
        windows.back().push_back(std::move(a));
    }
    return windows;
}

// Only the window's top object is compared. No name accepts any title, while an empty string
// accepts only an empty title.
bool Matches(const AccessibleWindow& window, const std::string& role,
             const std::optional<std::string>& name) {
    return !window.empty() && window.front().role == role &&
           (!name || window.front().name == *name);
}

// Waits for a close of the file at `path` that wrote nothing (a read) after
// `act`; the test's own writes close after writing.
bool ReadOf(const std::string& folder, const std::string& file, const std::function<void()>& act,
            std::chrono::milliseconds limit) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) {
        return false;
    }
    bool read = false;
    // The watch is set before act runs, or a quick read could be over unseen. It is on the folder,
    // not the file, so it still holds after a rename has put a new file in place.
    if (::inotify_add_watch(watch, folder.c_str(), IN_CLOSE_NOWRITE) >= 0) {
        act();
        read = WaitUntil(
            [&] {
                // The alignment is needed for the cast to inotify_event below. The descriptor is
                // non-blocking, so read returns -1 once the queue is empty and the loop ends.
                alignas(inotify_event) char events[4096];
                bool seen = false;
                for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
                    for (ssize_t at = 0; at < n;) {
                        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                        seen = seen || (e->len > 0 && std::string(e->name) == file);
                        // Events vary in length: the name follows the fixed part and takes len
                        // bytes, padding included.
                        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                    }
                }
                return seen;
            },
            limit);
    }
    ::close(watch);
    return read;
}

} // namespace

// Compares whole items of the comma-separated list, so "active" is not found in "inactive".
bool Accessible::Has(const std::string& state) const {
    std::istringstream all(states);
    for (std::string one; std::getline(all, one, ',');) {
        if (one == state) {
            return true;
        }
    }
    return false;
}

// Writes a menu's tree as one tab-separated line. Items A, B and D, with C in B's popup-menu, give
// "A", "B{", "C", "}", "D". The walk starts at 1 because object 0 is the menu itself.
std::string MenuEntries(const AccessibleWindow& menu) {
    std::string entries;
    std::vector<int> open; // depths of the submenus being listed
    for (std::size_t i = 1; i < menu.size(); ++i) {
        const Accessible& a = menu[i];
        // An object no deeper than an open popup-menu lies outside it. With popups open at depths
        // 2 and 4, an object at depth 1 closes both, before its own entry is added.
        while (!open.empty() && a.depth <= open.back()) {
            entries += "\t}";
            open.pop_back();
        }
        if (a.role == "separator") {
            entries += "\t-";
        } else if (a.role == "menu-item" || a.role == "menu") {
            const bool sub = i + 1 < menu.size() && menu[i + 1].depth > a.depth;
            entries += "\t" + a.name + (sub ? "{" : "");
        } else if (a.role == "popup-menu") {
            open.push_back(a.depth);
        }
    }
    while (!open.empty()) {
        entries += "\t}";
        open.pop_back();
    }
    // Drops the tab before the first entry. The test for empty is needed, since substr(1) throws
    // on an empty string.
    return entries.empty() ? entries : entries.substr(1);
}

// Returns the first match in tree order, or null. The pointer leads into window, so the caller has
// to keep that vector alive and unchanged while using it.
const Accessible* FindIn(const AccessibleWindow& window, const std::string& role,
                         const std::optional<std::string>& name) {
    for (const Accessible& a : window) {
        if (a.role == role && (!name || a.name == *name)) {
            return &a;
        }
    }
    return nullptr;
}

std::string Describe(const AccessibleWindow& window) {
    std::string text;
    for (const Accessible& a : window) {
        text += std::string(2 * a.depth, ' ') + a.role + " '" + a.name + "' [" + a.states + "]" +
                (a.text.empty() ? "" : " text '" + a.text + "'") + "\n";
    }
    return text;
}

// Tests the condition before the clock, so it runs at least once even with a limit of 0, and once
// more after a sleep that passed the deadline. The call can therefore outlast the limit by a sleep
// and the condition's own time.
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
    // -1 stands for a shell that did not exit normally, for example one ended by a signal.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

XSession::XSession() {
    std::string root = std::filesystem::temp_directory_path().string() + "/kestro-e2e-XXXXXX";
    // mkdtemp replaces the X's in place, hence the writable data(). If it fails, m_root stays
    // empty and StartDesktop reports that.
    if (::mkdtemp(root.data())) {
        m_root = root;
    }
}

XSession::~XSession() {
    // These go while the session still runs. Ending the program before the search below leaves
    // that search only processes that escaped its group. The folder is removed last, because the
    // stop command takes its path.
    EndGroup(m_program);
    EndGroup(m_reader);
    // What the program started and left behind goes with the session too.
    for (const std::string& left : StartedByTheProgram()) {
        ::kill(std::atoi(left.c_str()), SIGKILL);
    }
    EndGroup(m_lastGroup);
    if (m_started) {
        Tool("stop " + Quoted(m_root));
    }
    if (!m_root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // The next session in this process starts from what there was before.
    for (const auto& [name, value] : m_saved) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

ShellResult XSession::Tool(const std::string& args, std::string* errors) const {
    const std::string log = m_root + "/session-errors.txt";
    // Shell appends its own 2>/dev/null; the braces keep that outside, so the inner redirection
    // sends the tool's errors to the log. The log is truncated by each call and holds the latest
    // call's errors only. Arguments in args must already be quoted.
    ShellResult result =
        Shell("{ " + Quoted(KESTRO_SESSION_TOOL) + " " + args + " 2>" + Quoted(log) + "; }");
    if (errors) {
        *errors = ReadFile(log);
    }
    return result;
}

void XSession::TakeEnvironment() {
    // The tool's lines: export NAME='value' (a ' written as '\'') or unset NAME.
    std::istringstream lines(Tool("env " + Quoted(m_root)).out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("unset ")) {
            SetVariable(line.substr(6), std::nullopt);
            continue;
        }
        const auto equals = line.find("='");
        if (!line.starts_with("export ") || equals == std::string::npos) {
            continue;
        }
        // Cuts out what is between the outer quotes. For export DISPLAY=':7' the line has 19
        // characters and equals is 14: the value is 2 characters from index 16, and the name is 7
        // characters from index 7.
        std::string value = line.substr(equals + 2, line.size() - equals - 3);
        for (std::size_t at; (at = value.find("'\\''")) != std::string::npos;) {
            value.replace(at, 4, "'");
        }
        SetVariable(line.substr(7, equals - 7), value);
    }
}

void XSession::SetVariable(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change of a name records its earlier value, so the destructor restores what
    // was there before the session however often it is set. An empty optional records that the
    // variable was not set.
    if (!m_saved.contains(name)) {
        const char* before = std::getenv(name.c_str());
        m_saved[name] = before ? std::optional<std::string>(before) : std::nullopt;
    }
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

std::string XSession::StartDisplay() {
    return StartDesktop("trayer");
}

std::string XSession::StartDesktop(const std::string& host, Bus bus) {
    if (m_root.empty()) {
        return "no temporary directory";
    }
    // Remembered for KillHost and for StartHost without an argument; starting another host later
    // does not change it.
    m_host = host;
    std::string args = "start " + Quoted(m_root);
    if (host == "wayland") {
        args += " --wayland";
    } else {
        args += " --host " + Quoted(host);
    }
    if (bus == Bus::Accessible) {
        args += " --host a11y";
    }
    std::string errors;
    // Set before the first attempt, so that the destructor also stops a session that came up only
    // in part.
    m_started = true;
    for (int attempt = 0;; ++attempt) {
        const ShellResult started = Tool(args, &errors);
        // What was set up before a failure tells whether a display started.
        TakeEnvironment();
        // Judged by the environment the tool reported, not by the host asked for. Reachable and
        // Screenshot choose their way by this flag.
        m_wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
        const char* display = std::getenv(m_wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
        m_display = display ? display : "";
        if (started.code == 0) {
            break;
        }
        // On a busy machine a host now and then cannot reach a display that
        // has just answered; a session made afresh once tells that from a
        // host that cannot start here at all.
        if (attempt > 0 || m_display.empty()) {
            return errors.empty() ? "scripts/session failed" : errors;
        }
        // Empties the folder but keeps it, as m_root is used on. There are at most two attempts: a
        // second failure, or one without a display, returns above.
        Tool("stop " + Quoted(m_root));
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_root, ignored)) {
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
    // Under the leak checker: the font configuration library's caches and
    // what the message-bus library keeps for Qt's look for a bus are
    // theirs, not the program's.
    WriteFile(m_root + "/lsan.supp", "leak:libfontconfig.so\nleak:libdbus-1.so\n");
    // Comes after the loop, whose second attempt would have deleted the file. Programs started
    // from here on inherit the variable.
    SetVariable("LSAN_OPTIONS", "suppressions=" + m_root + "/lsan.supp");
    return bus == Bus::Accessible ? StartReader() : std::string();
}

std::string XSession::StartReader() {
    // As the session's user, on its bus; it turns accessibility on before
    // the program starts, as a screen reader running at login does.
    Spawned reader = Spawn({KESTRO_SESSION_TOOL, "exec", m_root, "/usr/bin/python3",
                            Reachable(KESTRO_ACCESSIBLE_TREE), "Kestro", m_root + "/tree"},
                           m_root + "/reader.log");
    if (!reader.error.empty()) {
        return reader.error;
    }
    // Stored before the wait, so that the destructor ends the reader even when this method reports
    // a failure.
    m_reader = reader.pid;
    // Waiting also stops when the reader ends, instead of sitting out the 15 seconds; the second
    // Ended then tells that end from a first tree written.
    if (!WaitUntil([&] { return TreeSerial() > 0 || Ended(m_reader); }, 15s) || Ended(m_reader)) {
        return "the screen reader's client did not start: " + ReadFile(m_root + "/reader.log");
    }
    return {};
}

// On Wayland gives a copy in the session's folder that every user may read and execute; otherwise
// the path itself. A copy already there is reused, and an error falls back to the original path.
std::string XSession::Reachable(const std::string& path) const {
    if (!m_wayland) {
        return path;
    }
    const std::string copy = m_root + "/" + std::filesystem::path(path).filename().string();
    std::error_code error;
    if (!std::filesystem::exists(copy, error)) {
        std::filesystem::copy_file(path, copy, error);
        std::filesystem::permissions(
            copy,
            std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                std::filesystem::perms::others_exec,
            error);
    }
    return error ? path : copy;
}

// The tree file starts with its serial: "# 12" gives 12. A missing file, or one that starts
// otherwise, gives 0, so a value above 0 means a tree has been written.
long XSession::TreeSerial() const {
    const std::string tree = ReadFile(m_root + "/tree/tree.txt");
    return tree.starts_with("# ") ? std::atol(tree.c_str() + 2) : 0;
}

std::string XSession::StartHost() {
    return StartHost(m_host);
}

std::string XSession::StartHost(const std::string& host) {
    std::string errors;
    if (Tool("host " + Quoted(m_root) + " start " + Quoted(host), &errors).code != 0) {
        return errors.empty() ? "the host " + host + " did not start" : errors;
    }
    TakeEnvironment(); // a host may have brought a bus
    return {};
}

// Quoting makes the command a single argument for the inner sh, so it may hold pipes and quotes of
// its own. Its errors go to Tool's log, not into the result.
ShellResult XSession::SessionShell(const std::string& command) const {
    return Tool("exec " + Quoted(m_root) + " sh -c " + Quoted(command));
}

std::string XSession::StartItemWatcher(const std::string& watcher) {
    return StartHost("watcher=" + watcher);
}

void XSession::KillItemWatcher() {
    Tool("host " + Quoted(m_root) + " stop watcher");
}

std::string XSession::RestartItemWatcher(const std::string& watcher) {
    KillItemWatcher();
    return StartHost("watcher=" + watcher);
}

std::optional<std::string> XSession::WaitForItem(std::chrono::milliseconds limit) const {
    std::optional<std::string> item;
    WaitUntil(
        [&] {
            const std::string items = ReadFile(m_root + "/items.txt");
            // Waits for the line's end, so that a registration still being written is not taken
            // for a whole one.
            if (items.find('\n') == std::string::npos) {
                return false;
            }
            item = items.substr(0, items.find('\n'));
            return true;
        },
        limit);
    return item;
}

// Gives the lines in file order and keeps duplicates, so an item that registered twice is listed
// twice.
std::vector<std::string> XSession::ItemRegistrations() const {
    std::vector<std::string> items;
    std::istringstream text(ReadFile(m_root + "/items.txt"));
    for (std::string line; std::getline(text, line);) {
        items.push_back(line);
    }
    return items;
}

// The call is pasted in unquoted, because it holds gdbus options, a method and its arguments as
// separate words.
ShellResult XSession::CallItem(const std::string& item, const std::string& call) const {
    return SessionShell("gdbus call --session --dest '" + item +
                        "' --object-path /StatusNotifierItem " + call);
}

void XSession::KillHost() {
    Tool("host " + Quoted(m_root) + " stop " + Quoted(m_host));
}

std::string XSession::StartProgram(const std::string& definition, unsigned period,
                                   const std::vector<std::string>& options,
                                   const std::vector<std::string>& through) {
    const std::string menuPath = m_root + "/menu.dat";
    // The definition has to be on disk before the store command, which is given its path, and
    // before the program starts.
    WriteFile(menuPath, definition);
    std::string errors;
    if (Tool("store " + Quoted(m_root) + " " + Quoted(menuPath) + " " + std::to_string(period),
             &errors)
            .code != 0) {
        return "the store was not written: " + errors;
    }
    // Ends and reaps the group of a program that WaitForExit saw end. An earlier program has to go
    // through WaitForExit first, as only that moves its id out of m_program, which is overwritten
    // below.
    EndGroup(m_lastGroup);
    // The tool becomes the program (the same process), as the session's
    // user; the mark in its environment goes to whatever it starts.
    std::vector<std::string> argv = {KESTRO_SESSION_TOOL, "exec", m_root};
    // What is in through stands before the program and runs it: {"nice", "-n5"} makes the tool
    // execute nice -n5 followed by the program and its options.
    argv.insert(argv.end(), through.begin(), through.end());
    argv.push_back(Reachable(KESTRO_EXE));
    argv.insert(argv.end(), options.begin(), options.end());
    Spawned program =
        Spawn(std::move(argv), m_root + "/kestro.log", {"KESTRO_E2E_PROGRAM=" + m_root});
    // Covers only a tool that could not be launched. A program that fails afterwards shows in
    // WaitForExit and ProgramLog.
    if (!program.error.empty()) {
        return program.error;
    }
    m_program = program.pid;
    return {};
}

// Rewrites the file in place, so a reader may meet it half written; SaveDefinitionAndWaitForRead
// replaces it as a whole.
void XSession::WriteDefinition(const std::string& definition) const {
    WriteFile(m_root + "/menu.dat", definition);
}

bool XSession::ReadAfter(const std::function<void()>& act, std::chrono::milliseconds limit) const {
    return ReadOf(m_root, "menu.dat", act, limit);
}

bool XSession::SaveDefinitionAndWaitForRead(const std::string& definition,
                                            std::chrono::milliseconds limit) const {
    return ReadAfter(
        [&] {
            // The rename swaps the file in one step, so a reader finds either the old text or the
            // complete new one. ReadOf ignores events under the .new name.
            WriteFile(m_root + "/menu.dat.new", definition);
            std::filesystem::rename(m_root + "/menu.dat.new", m_root + "/menu.dat");
        },
        limit);
}

// The watch begins with this call, so a read that ended earlier is not noticed.
bool XSession::WaitForRead(std::chrono::milliseconds limit) const {
    return ReadAfter([] {}, limit);
}

std::vector<std::string> XSession::DockedIcons() const {
    std::vector<std::string> icons;
    std::istringstream ids(Shell("xdotool search --onlyvisible --classname kestro").out);
    for (std::string id; ids >> id;) {
        const std::string shape = Shell("xdotool getwindowgeometry --shell " + id).out;
        const auto width = shape.find("WIDTH=");
        const auto height = shape.find("HEIGHT=");
        // Size tells icons from other windows: 32 pixels or less both ways. A window that closed
        // after the search has no geometry to report and is passed over. The offsets 6 and 7 skip
        // "WIDTH=" and "HEIGHT=".
        if (width != std::string::npos && height != std::string::npos &&
            std::atoi(shape.c_str() + width + 6) <= 32 &&
            std::atoi(shape.c_str() + height + 7) <= 32) {
            icons.push_back(id);
        }
    }
    return icons;
}

std::optional<std::string> XSession::WaitForIcon(std::chrono::milliseconds limit) {
    std::optional<std::string> icon;
    WaitUntil(
        [&] {
            const std::vector<std::string> icons = DockedIcons();
            if (!icons.empty()) {
                icon = icons.front();
            }
            return icon.has_value();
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
        // Unlike in DockedIcons, a window whose width cannot be read is counted here.
        if (width == std::string::npos || std::atoi(shape.c_str() + width + 6) > 32) {
            others.push_back(id);
        }
    }
    return others;
}

bool XSession::WaitForProgramInTree(std::chrono::milliseconds limit) const {
    return WaitUntil(
        [&] {
            // The newline in front demands a whole line, and one after the first, where the serial
            // stands.
            return ReadFile(m_root + "/tree/tree.txt").find("\n# Kestro\n") != std::string::npos;
        },
        limit);
}

std::vector<AccessibleWindow> XSession::Windows() const {
    return WindowsOf(ReadFile(m_root + "/tree/tree.txt"));
}

std::vector<AccessibleWindow> XSession::Shown() const {
    return WindowsOf(ReadFile(m_root + "/tree/shown.txt"));
}

std::optional<AccessibleWindow>
XSession::WaitForShown(const std::string& role, std::size_t seen, std::chrono::milliseconds limit,
                       const std::optional<std::string>& name) const {
    std::optional<AccessibleWindow> found;
    WaitUntil(
        [&] {
            const std::vector<AccessibleWindow> shown = Shown();
            // Entries before seen are skipped. Taking Shown().size() before an action and passing
            // it here leaves only windows listed after it, so an earlier box of the same role does
            // not match.
            for (std::size_t i = seen; i < shown.size(); ++i) {
                if (Matches(shown[i], role, name)) {
                    found = shown[i];
                    return true;
                }
            }
            return false;
        },
        limit);
    return found;
}

std::optional<AccessibleWindow>
XSession::WaitForWindow(const std::function<bool(const AccessibleWindow&)>& which,
                        std::chrono::milliseconds limit) const {
    std::optional<AccessibleWindow> found;
    WaitUntil(
        [&] {
            for (const AccessibleWindow& window : Windows()) {
                if (which(window)) {
                    // Copied, because the list read in this round is gone when the loop ends.
                    found = window;
                    return true;
                }
            }
            return false;
        },
        limit);
    return found;
}

bool XSession::WaitForActive(const std::string& role, std::chrono::milliseconds limit) const {
    return WaitForWindow(
               [&](const AccessibleWindow& w) {
                   return (role.empty() || w.front().role == role) && w.front().Has("active");
               },
               limit)
        .has_value();
}

bool XSession::WaitForNoWindow(std::chrono::milliseconds limit) const {
    // A tree written after the call began: one from before may not have
    // seen a window go.
    const long after = TreeSerial();
    // If the serial is 7 at the call, an empty tree numbered 7 does not count, but one numbered 8
    // does.
    return WaitUntil([&] { return TreeSerial() > after && Windows().empty(); }, limit);
}

bool XSession::Xdotool(const std::string& args) const {
    return Shell("xdotool " + args).code == 0;
}

std::optional<int> XSession::WaitForExit(std::chrono::milliseconds limit) {
    siginfo_t info{};
    // Without a running program this returns at once. After a timeout m_program is kept, so the
    // wait can be repeated.
    if (m_program <= 0 || !WaitUntil([&] { return Ended(m_program, &info); }, limit)) {
        return std::nullopt;
    }
    // The ended program stays unreaped, which reserves its id: NothingLeftOfTheProgram can look
    // for its group, and EndGroup can signal it, without meeting a stranger's.
    m_lastGroup = m_program;
    m_program = 0;
    // As waitpid would give it.
    if (info.si_code == CLD_EXITED) {
        // The exit code sits in the second byte: code 3 gives 768, from which WEXITSTATUS yields 3
        // again.
        return (info.si_status & 0xff) << 8;
    }
    // The signal is in the low bits, with 0x80 added for a core dump: signal 11 with a dump gives
    // 139.
    return info.si_status | (info.si_code == CLD_DUMPED ? 0x80 : 0);
}

bool XSession::NothingLeftOfTheProgram() const {
    // False here means that there is no ended program to judge: WaitForExit has to succeed first.
    if (m_lastGroup <= 0) {
        return false;
    }
    // Nothing in its process group but itself (ended, not reaped).
    for (const ProcessState& process : Processes()) {
        if (process.group == m_lastGroup && process.pid != m_lastGroup && process.state != 'Z') {
            return false;
        }
    }
    return true;
}

std::vector<std::string> XSession::StartedByTheProgram() const {
    // What it started carries the mark of its environment, even a process
    // that left its group (as a bus it autolaunched does).
    std::vector<std::string> left;
    const std::string mark = "KESTRO_E2E_PROGRAM=" + m_root;
    for (const ProcessState& process : Processes()) {
        if (process.pid == m_lastGroup || process.pid == m_program || process.state == 'Z') {
            continue;
        }
        const std::string proc = "/proc/" + std::to_string(process.pid);
        // Entries in environ end with a zero byte. Putting one in front lets the first entry match
        // like the others, and the byte on both sides keeps a longer folder name from matching. An
        // unreadable file gives no match.
        const std::string environment = '\0' + ReadFile(proc + "/environ");
        if (environment.find('\0' + mark + '\0') != std::string::npos) {
            std::string command = ReadFile(proc + "/cmdline");
            std::replace(command.begin(), command.end(), '\0', ' ');
            // The pid has to come first, as the destructor reads it back with atoi.
            left.push_back(std::to_string(process.pid) + " " + command);
        }
    }
    return left;
}

std::string XSession::StoreText() const {
    return ReadFile(m_root + "/config/kestro/registry.txt");
}

// Holds stdout and stderr together, appended over all programs started in this session.
std::string XSession::ProgramLog() const {
    return ReadFile(m_root + "/kestro.log");
}

bool XSession::Screenshot(const std::string& path) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Written by us, not by the session's user, who may not write there.
    const std::string taker = m_wayland ? "grim -" : "import -window root png:-";
    // The size is asked only after the command succeeded, when the shell's redirection has created
    // the file; an empty picture counts as a failure.
    return Shell(Quoted(KESTRO_SESSION_TOOL) + " exec " + Quoted(m_root) + " " + taker + " >" +
                 Quoted(path))
                   .code == 0 &&
           std::filesystem::file_size(path) > 0;
}
