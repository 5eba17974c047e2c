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

// One object of what the program shows, as a screen reader reads it
// (tests/e2e/accessible_tree.py): its role and name as AT-SPI gives them,
// its states, where it is on the screen, and an edit box's text.
struct Accessible {
    int depth = 0;
    std::string role;
    std::string name;
    std::string states; // sorted, comma-separated
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
    bool Has(const std::string& state) const;
};
// A window: its own object first, then everything in it, depth first.
using AccessibleWindow = std::vector<Accessible>;

// The entries of a popup menu: each entry's name, "-" for a separator, a
// submenu as "Name{", its entries, "}"; separated by tabs.
std::string MenuEntries(const AccessibleWindow& menu);
// The first object in `window` with `role` (and `name`, when one is given).
const Accessible* FindIn(const AccessibleWindow& window, const std::string& role,
                         const std::optional<std::string>& name = std::nullopt);
// A window as lines, for a failure's message.
std::string Describe(const AccessibleWindow& window);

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
    // xfce4-panel, waybar, none; `wayland` for sway alone). With
    // Bus::Accessible it has a private session bus with the accessibility
    // bus on it and a screen reader's client that reads what the program
    // shows (Windows() and the rest); with Bus::None no session bus unless
    // the host brings one. Empty on success, else why not; Display() is
    // empty when not even a display could be started.
    enum class Bus { None, Accessible };
    std::string StartDesktop(const std::string& host, Bus bus = Bus::Accessible);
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
    // the program with `options` on its command line. With words in
    // `through`, the program is started through them (a command that ends by
    // running the rest of its words in its own place, as env does), so that
    // it starts with what they set; its process id is the same. Empty on
    // success, else why not.
    std::string StartProgram(const std::string& definition, unsigned period,
                             const std::vector<std::string>& options = {},
                             const std::vector<std::string>& through = {});

    // Rewrites the menu definition file the program reads.
    void WriteDefinition(const std::string& definition) const;
    // Saves it as editors do (a new file renamed over it), and waits until
    // the program has read it since: its watch of the file brings a reload
    // within about a second. False when no read came within `limit`.
    bool SaveDefinitionAndWaitForRead(const std::string& definition,
                                      std::chrono::milliseconds limit = 5s) const;
    // Waits for the program to read the file with nothing written to it
    // (its reload timer); false when no read came within `limit`.
    bool WaitForRead(std::chrono::milliseconds limit) const;

    // The program's visible icon window, once docked (22x30 in the host).
    std::optional<std::string> WaitForIcon(std::chrono::milliseconds limit = 10s);
    // The program's icon windows docked in the host now.
    std::vector<std::string> DockedIcons() const;
    // The program's visible windows other than its icon (menus, boxes, dialogs).
    std::vector<std::string> OtherWindows() const;

    // True once the program is in the accessibility tree: what it shows
    // from then on is read. Cases wait for it before they drive the program.
    bool WaitForProgramInTree(std::chrono::milliseconds limit = 10s) const;
    // The program's windows shown now, read through the accessibility tree.
    std::vector<AccessibleWindow> Windows() const;
    // Every window the program showed so far, as it was when it showed.
    std::vector<AccessibleWindow> Shown() const;
    // The first window with `role` (and `name`, when one is given) that
    // showed after the first `seen`.
    std::optional<AccessibleWindow>
    WaitForShown(const std::string& role, std::size_t seen, std::chrono::milliseconds limit = 5s,
                 const std::optional<std::string>& name = std::nullopt) const;
    // A window shown now for which `which` holds.
    std::optional<AccessibleWindow>
    WaitForWindow(const std::function<bool(const AccessibleWindow&)>& which,
                  std::chrono::milliseconds limit = 5s) const;
    // A window of `role` (any, when none is given) shown now has the
    // keyboard (it is active), so that keys sent now reach it.
    bool WaitForActive(const std::string& role = {}, std::chrono::milliseconds limit = 5s) const;
    // True once the tree, read afresh, holds no window of the program.
    bool WaitForNoWindow(std::chrono::milliseconds limit = 5s) const;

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
    // Starts the screen reader's client; empty on success, else why not.
    std::string StartReader();
    // `path` where the session's user can run it: a Wayland session runs as
    // another user, who may not reach into this tree (a checkout in a
    // private folder), so the file is copied into the session once.
    std::string Reachable(const std::string& path) const;
    // The number of the reader's last rewrite of the tree.
    long TreeSerial() const;
    // Runs `act`, then waits for a read of the definition file.
    bool ReadAfter(const std::function<void()>& act, std::chrono::milliseconds limit) const;

    std::string m_root;
    std::string m_display;
    std::string m_host = "trayer";
    bool m_wayland = false;
    bool m_started = false;
    pid_t m_program = 0;
    pid_t m_reader = 0;
    // The ended program, not reaped yet: while it is a zombie its process
    // group's id cannot be given to another group, so what it left in its
    // group can still be signalled safely.
    pid_t m_lastGroup = 0;
    std::map<std::string, std::optional<std::string>> m_saved;
};
