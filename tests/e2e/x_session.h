// A private desktop session for driving the real program: a display of its
// own, a notification-area host on it, and the program on a private settings
// store, all ended again when the session goes. The session itself is
// scripts/session's (the demo, the package check and the benchmark start
// theirs there too); this drives it. Every wait is for a condition and
// bounded; nothing here sleeps for a fixed time alone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// The definition most cases start with: a MESSAGE_BOX item first (so that
// Down chooses it), a separator and a submenu, above the program's own.
inline constexpr const char* kSmallDefinition = "ITEM Greeting\n"
                                                "COMMENT Have a nice day\n"
                                                "FUNCTION MESSAGE_BOX\n"
                                                "SEPARATOR\n"
                                                "BEGIN_BRANCH\n"
                                                "BRANCH_NAME Tools\n"
                                                "ITEM Colours\n"
                                                "FUNCTION PICK_COLOR\n"
                                                "END_BRANCH\n";

// Polls `condition` until it holds or `limit` passes; true when it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s);

// A shell command's standard output (its standard error is dropped) and exit code.
struct ShellResult {
    int code = -1;
    std::string out;
};
ShellResult Shell(const std::string& command);

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts the virtual display and the host. Empty on success, else why not.
    std::string StartDisplay();
    // Starts the host again (after it was killed).
    std::string StartHost();
    void KillHost();

    // Starts a session with `host` (a host scripts/session knows: trayer,
    // xfce4-panel, waybar, none; `wayland` for sway alone) and a private
    // session bus when `bus` says so or the host needs one. Empty on
    // success, else why not; Display() is empty when not even a display
    // could be started.
    enum class Bus { None, Private };
    std::string StartDesktop(const std::string& host, Bus bus = Bus::None);
    // Starts one more host in the running session (or the first again).
    std::string StartHost(const std::string& host);
    // True when the session is sway's (Wayland) rather than an X server.
    bool IsWayland() const { return m_wayland; }
    // Runs `command` (a shell line) in the session, as its user; its
    // standard output and exit code.
    ShellResult SessionShell(const std::string& command) const;
    // The program's process id while it runs (0 before and after).
    pid_t ProgramId() const { return m_program; }

    // A private session bus with `watcher` (a StatusNotifierWatcher of ours)
    // on it, for the program started after. Empty on success, else why not.
    std::string StartItemWatcher(const std::string& watcher);
    // Ends the watcher, and starts it again on the same bus (a panel that
    // restarts); empty on success, else why not.
    void KillItemWatcher();
    std::string RestartItemWatcher(const std::string& watcher);
    // The bus name of the first item that registered with the watcher.
    std::optional<std::string> WaitForItem(std::chrono::milliseconds limit = 10s) const;
    // Every registration the watchers took so far, in order.
    std::vector<std::string> ItemRegistrations() const;
    // `gdbus call` on the item's object with `call` (--method and its arguments).
    ShellResult CallItem(const std::string& item, const std::string& call) const;

    // Writes the settings store and the menu definition file, then starts
    // the program. Empty on success, else why not.
    std::string StartProgram(const std::string& definition, unsigned period);

    // Rewrites the menu definition file the program reads.
    void WriteDefinition(const std::string& definition) const;
    // Moves the program's clock one reload period on (its test hook on SIGUSR1).
    bool AdvanceClock() const;
    // The same, and waits until the program has opened the definition file
    // since: the reload the tick made has begun. False when it never did.
    bool AdvanceClockAndWaitForRead(std::chrono::milliseconds limit = 5s) const;

    // The program's visible icon window, once docked (22x30 in the host).
    std::optional<std::string> WaitForIcon(std::chrono::milliseconds limit = 10s);
    // The program's icon windows docked in the host now.
    std::vector<std::string> DockedIcons() const;
    // The program's visible windows other than its icon (menus, boxes, dialogs).
    std::vector<std::string> OtherWindows() const;

    // The test hook's lines so far, and waiting for a new one (after the
    // first `seen`) that starts with `prefix`.
    std::vector<std::string> Report() const;
    std::optional<std::string> WaitForReport(const std::string& prefix, std::size_t seen,
                                             std::chrono::milliseconds limit = 5s) const;

    // Runs `xdotool args` on the display; true when it succeeded.
    bool Xdotool(const std::string& args) const;

    // Waits for the program to end; its exit status (as waitpid gives it)
    // or nothing if it did not end within `limit`.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);
    // True when no process is left in the program's process group.
    bool NothingLeftOfTheProgram() const;
    // The processes still running that the program started, wherever they
    // went (pid and command line each), while it runs or after it ended.
    std::vector<std::string> StartedByTheProgram() const;

    std::string StoreText() const;
    std::string ProgramLog() const;
    // A picture of the whole display at `path`; true when it was written.
    bool Screenshot(const std::string& path) const;
    const std::string& Root() const { return m_root; }
    const std::string& Display() const { return m_display; }

private:
    // scripts/session with `args`; its standard output, its standard error
    // in `errors` when given.
    ShellResult Tool(const std::string& args, std::string* errors = nullptr) const;
    // Takes the session's environment into this process, for the tools the
    // cases run themselves.
    void TakeEnvironment();
    // Sets (or, with none, unsets) a variable of this process, keeping what
    // it was for the end of the session.
    void SetVariable(const std::string& name, const std::optional<std::string>& value);

    std::string m_root;
    std::string m_display;
    std::string m_host = "trayer";
    bool m_wayland = false;
    bool m_started = false;
    pid_t m_program = 0;
    // The ended program, not reaped yet: while it is a zombie its process
    // group's id cannot be given to another group, so what it left in its
    // group can still be signalled safely.
    pid_t m_lastGroup = 0;
    std::map<std::string, std::optional<std::string>> m_saved;
};
