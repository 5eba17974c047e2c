// Items that start a program or open an address, chosen in the real program
// on trayer (X11, its own popup, chosen with keys) and on waybar (Wayland,
// the menu waybar draws, its rows clicked), with real input. The program an
// item starts is kestro-launch-recorder, which writes down how it was
// started; an address goes through the desktop's opener (xdg-open) to the
// handler the session's own folders name as the default, the recorder again.
// A box is read as a screen reader reads it. Kestro starts with SIGUSR1 and
// SIGPIPE ignored, its home folder and data folder the session's.
#include "host_menu.h"
#include "launch_record.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kAddress = "https://example.org/kestro?item=Address&from=menu";
// The top-level entries of the popup of Definition(), in order.
const std::vector<std::string> kEntries = {"Record",     "Stay",         "Vanished program",
                                           "Address",    "Missing file", "About...",
                                           "Options...", "Exit"};
constexpr const char* kPopup = "Record\tStay\tVanished program\tAddress\tMissing file\t-\t"
                               "About...\tOptions...\t-\tExit";

// The ways a program handed the focus learns of it: the one variable the
// program a desktop starts may have beyond the environment Kestro had.
const std::vector<std::string> kFocusHandOver = {"DESKTOP_STARTUP_ID=", "XDG_ACTIVATION_TOKEN="};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The environment process `pid` was started with: what the system keeps of
// it, whatever the process set for itself since.
std::set<std::string> StartEnvironment(pid_t pid) {
    std::set<std::string> variables;
    std::istringstream all(ReadFile("/proc/" + std::to_string(pid) + "/environ"));
    for (std::string variable; std::getline(all, variable, '\0');) {
        variables.insert(variable);
    }
    return variables;
}

bool HasVariable(const std::set<std::string>& environment, const std::string& name) {
    return std::any_of(environment.begin(), environment.end(),
                       [&](const std::string& v) { return v.starts_with(name + "="); });
}

// How `started` differs from `start`, a line each: "+NAME=value" only in
// `started`, "-NAME=value" only in `start`. A focus hand-over is none.
std::string Differences(const std::set<std::string>& start, const std::set<std::string>& started) {
    std::string lines;
    for (const std::string& v : started) {
        const bool handOver = std::any_of(kFocusHandOver.begin(), kFocusHandOver.end(),
                                          [&](const std::string& n) { return v.starts_with(n); });
        if (!start.contains(v) && !handOver) {
            lines += "+" + v + "\n";
        }
    }
    for (const std::string& v : start) {
        if (!started.contains(v)) {
            lines += "-" + v + "\n";
        }
    }
    return lines;
}

std::string DescriptorTarget(pid_t pid, int fd) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(
        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
    return error ? std::string("?") : target.string();
}

// True when process `pid` has `signo` ignored now.
bool Ignores(pid_t pid, int signo) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigIgn:")) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (signo - 1)) & 1;
        }
    }
    return false;
}

// A process's state letter and its parent, from /proc; nothing once it is gone.
struct ProcessState {
    char state = 0;
    pid_t parent = 0;
};
std::optional<ProcessState> StateOf(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    ProcessState state;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %c %d", &state.state, &state.parent) != 2) {
        return std::nullopt;
    }
    return state;
}

// The processes whose parent is `parent` that have ended and wait to be
// reaped by it.
std::vector<pid_t> ZombiesOf(pid_t parent) {
    std::vector<pid_t> zombies;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::atoi(name.c_str());
        const auto state = StateOf(pid);
        if (state && state->state == 'Z' && state->parent == parent) {
            zombies.push_back(pid);
        }
    }
    return zombies;
}

// A session to start items in: trayer's or waybar's, with the accessibility
// bus, or trayer's with no session bus at all (nothing can be read then:
// the popup's entries are chosen blind, and no box is read).
class EndToEndItemStartFixture : public testing::Test {
protected:
    void TearDown() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

    void Start(const std::string& host, XSession::Bus bus) {
        m_wayland = host == "waybar";
        m_tree = bus == XSession::Bus::Accessible;
        const std::string why = m_session.StartDesktop(host, bus);
        if (!why.empty()) {
            if (!m_wayland && !m_session.Display().empty()) {
                FAIL() << "the virtual display " << m_session.Display()
                       << " started, its host or its bus did not: " << why;
            }
            GTEST_SKIP() << host << " cannot be started here: " << why;
        }
        PrepareHome();
        // This machine's first process need not reap the orphans it gets; the
        // case takes its part for whatever the program starts, so that a
        // zombie left behind is one the program left.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        Picture before;
        if (m_wayland) {
            m_input = std::make_unique<HostInput>(m_session);
            if (!m_input->Error().empty()) {
                GTEST_SKIP() << "no input for waybar: " << m_input->Error();
            }
            m_host = std::make_unique<HostMenu>(m_session, *m_input);
            ASSERT_TRUE(m_input->Move(512, 500)); // nothing hovered while the icon comes
            before = m_host->Shot();
        }
        // An hour's period: nothing but the choices reads the file again.
        ASSERT_EQ(m_session.StartProgram(Definition(), 60, {},
                                         {"env", "HOME=" + Home(), "XDG_DATA_HOME=" + Data(), "sh",
                                          "-c", "trap '' USR1 PIPE; exec \"$0\""}),
                  "");
        m_program = m_session.ProgramId();
        if (m_wayland) {
            ASSERT_TRUE(WaitUntil([&] { return !m_host->Items().empty(); }, 15s))
                << "the item did not register; the program said:\n"
                << m_session.ProgramLog();
            ASSERT_TRUE(m_session.WaitForProgramInTree()) << "the program is not in the tree";
            ASSERT_EQ(m_host->WaitForIcon(before), "");
            return;
        }
        const auto icon = m_session.WaitForIcon();
        ASSERT_TRUE(icon) << "the icon did not dock; the program said:\n" << m_session.ProgramLog();
        m_icon = *icon;
        if (m_tree) {
            ASSERT_TRUE(m_session.WaitForProgramInTree()) << "the program is not in the tree";
        }
    }

    std::string Home() const { return m_session.Root(); }
    std::string Data() const { return m_session.Root() + "/data"; }
    std::string Recorder() const { return Home() + "/kestro-launch-recorder"; }

    // The menu file: the first two items start the recorder, with words of
    // each kind of quoting and with --stay; the third a program that is gone
    // when it is chosen; then an address and a file that is not there.
    std::string Definition() const {
        return "ITEM Record\n"
               "COMMENT \"" +
               Recorder() + "\" \"" + Home() +
               R"(/run.txt" "two words" "say \"hi\"" ~/in-home "\$HOME" plain)"
               "\nFUNCTION RUN\n"
               "ITEM Stay\n"
               "COMMENT \"" +
               Recorder() + "\" \"" + Home() +
               "/stay.txt\" --stay\n"
               "FUNCTION RUN\n"
               "ITEM Vanished program\n"
               "COMMENT ~/vanished --help\n"
               "FUNCTION RUN\n"
               "ITEM Address\n"
               "COMMENT " +
               kAddress +
               "\nFUNCTION OPEN\n"
               "ITEM Missing file\n"
               "COMMENT ~/no-such-file.txt\n"
               "FUNCTION OPEN\n";
    }

    // The recorder where the session's user can run it, a program that is
    // there while the file is read (so that nothing is reported of it), and
    // the recorder as the session's default handler of https: addresses, as
    // the desktop's opener looks for one.
    void PrepareHome() const {
        const auto runnable =
            std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
            std::filesystem::perms::others_exec;
        std::filesystem::copy_file(KESTRO_LAUNCH_RECORDER, Recorder());
        std::filesystem::permissions(Recorder(), runnable);
        WriteFile(Home() + "/vanished", "#!/bin/sh\n");
        std::filesystem::permissions(Home() + "/vanished", runnable);
        WriteFile(Data() + "/applications/kestro-e2e-browser.desktop",
                  "[Desktop Entry]\nType=Application\nName=Recording browser\nExec=" + Recorder() +
                      " " + Home() +
                      "/opened.txt %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n");
        WriteFile(Home() + "/config/mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/https=kestro-e2e-browser.desktop\n");
    }

    // Opens the menu (Kestro's popup on trayer, waybar's own drawing of it)
    // and leaves it open.
    void OpenMenu() {
        if (m_wayland) {
            m_rows = m_host->OpenMenu(kPopup);
            return;
        }
        // A right click now and then is lost: tried once more when nothing
        // came, unless the popup of the first came late. Clicks go to the
        // top and the bottom of the icon by turns: a choice made with keys
        // is quick, and a second click where the first was, that soon, is
        // the second half of a double click.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0 && !m_session.OtherWindows().empty()) {
                break;
            }
            EXPECT_TRUE(m_session.Xdotool("mousemove --window " + m_icon + " 11 " +
                                          (m_rightClicks++ % 2 ? "22" : "8") + " click 3"));
            if (WaitUntil([&] { return !m_session.OtherWindows().empty(); })) {
                break;
            }
        }
        ASSERT_FALSE(m_session.OtherWindows().empty()) << "no popup showed";
        if (m_tree) {
            EXPECT_TRUE(m_session.WaitForActive("popup-menu")) << "the popup has no keyboard";
        }
    }

    // Chooses `label` in the open menu; how many windows the tree had seen
    // shown before the choice.
    std::size_t ChooseInMenu(const std::string& label) {
        const std::size_t seen = m_tree ? m_session.Shown().size() : 0;
        if (m_wayland) {
            m_host->ClickRow(m_rows, label);
            return seen;
        }
        const auto at = std::find(kEntries.begin(), kEntries.end(), label);
        std::string keys;
        for (auto i = kEntries.begin(); i <= at && at != kEntries.end(); ++i) {
            keys += "Down ";
        }
        EXPECT_TRUE(m_session.Xdotool("key " + keys + "Return")) << label;
        return seen;
    }

    std::size_t Choose(const std::string& label) {
        OpenMenu();
        return ChooseInMenu(label);
    }

    void CloseMenu() {
        if (m_wayland) {
            return m_host->CloseMenu();
        }
        EXPECT_TRUE(m_session.Xdotool("key Escape"));
        EXPECT_TRUE(WaitUntil([&] { return m_session.OtherWindows().empty(); }))
            << "the popup stayed";
    }

    // No window of Kestro's came since the first `seen`: once the menu
    // shows again (Kestro has gone on past the choice), the tree saw nothing
    // else, and on sway Kestro has no window. The menu stays open.
    void ExpectOnlyTheMenuSince(std::size_t seen) {
        OpenMenu();
        if (m_wayland) {
            EXPECT_EQ(m_host->Toplevels(), std::vector<std::string>());
        }
        const std::vector<AccessibleWindow> shown = m_session.Shown();
        std::vector<std::string> roles;
        std::string described;
        for (std::size_t i = seen; i < shown.size(); ++i) {
            roles.push_back(shown[i].front().role);
            described += Describe(shown[i]);
        }
        // On trayer the popup is Kestro's own; waybar draws its menu itself.
        EXPECT_EQ(roles,
                  m_wayland ? std::vector<std::string>() : std::vector<std::string>{"popup-menu"})
            << "shown since the choice:\n"
            << described;
    }

    // A box with `text` showed after the first `seen` windows; it is closed.
    void ExpectBoxAndCloseIt(std::size_t seen, const std::string& text) {
        const auto box = m_session.WaitForShown("alert", seen);
        ASSERT_TRUE(box) << "no box showed; the program said:\n" << m_session.ProgramLog();
        EXPECT_EQ(box->front().name, "Kestro");
        EXPECT_TRUE(FindIn(*box, "label", text)) << Describe(*box);
        EXPECT_TRUE(FindIn(*box, "push-button", "OK")) << Describe(*box);
        if (m_wayland) {
            return m_host->CloseBox();
        }
        ASSERT_TRUE(m_session.WaitForActive("alert")) << "the box never had the keyboard";
        EXPECT_TRUE(m_session.Xdotool("key Return"));
        EXPECT_TRUE(WaitUntil([&] { return m_session.OtherWindows().empty(); }))
            << "the box stayed";
    }

    // The started program as the record shows it: apart from Kestro, on
    // what Kestro started with.
    void ExpectApartFromKestro(const LaunchRecord& record) const {
        EXPECT_EQ(record.cwd, std::filesystem::canonical(Home()).string());
        EXPECT_EQ(record.sid, record.pid) << "not in a session of its own";
        EXPECT_EQ(record.pgid, record.pid);
        EXPECT_NE(record.ppid, m_program) << "a child of Kestro's";
        const std::map<int, std::string> fds = {{0, "/dev/null"},
                                                {1, DescriptorTarget(m_program, 1)},
                                                {2, DescriptorTarget(m_program, 2)}};
        EXPECT_EQ(record.fds, fds) << "descriptors beside 0 to 2 are Kestro's";
        EXPECT_EQ(record.blocked, std::vector<int>()) << "signals blocked";
        EXPECT_EQ(record.ignored, std::vector<int>()) << "signals ignored";
        EXPECT_EQ(record.handled, std::vector<int>()) << "signals with a handler";
        EXPECT_EQ(Differences(StartEnvironment(m_program), record.environment), "")
            << "not the environment Kestro was started with";
    }

    // Process `pid`, ended, is reaped by whoever it went to; what came to
    // this process is reaped here, as the first process would.
    void ExpectGoneWithoutAZombie(pid_t pid) const {
        std::optional<ProcessState> state;
        EXPECT_TRUE(WaitUntil([&] {
            state = StateOf(pid);
            if (state && state->state == 'Z' && state->parent == ::getpid()) {
                ::waitpid(pid, nullptr, WNOHANG);
            }
            return !state;
        })) << "process "
            << pid << " is left in state " << state->state << " under process " << state->parent
            << " (Kestro is " << m_program << ")";
    }

    // Whatever Kestro started on the way (a child that starts the program
    // and ends, the opener) it has reaped.
    void ExpectNoZombieOfKestros() const {
        EXPECT_TRUE(WaitUntil([&] { return ZombiesOf(m_program).empty(); }))
            << "Kestro leaves zombies: " << testing::PrintToString(ZombiesOf(m_program));
    }

    XSession m_session;
    bool m_wayland = false;
    bool m_tree = true;
    pid_t m_program = 0;
    std::string m_icon; // on trayer
    int m_rightClicks = 0;
    std::unique_ptr<HostInput> m_input; // on waybar
    std::unique_ptr<HostMenu> m_host;
    std::vector<Row> m_rows;
};

struct Desktop {
    const char* name;
    const char* host;
};
void PrintTo(const Desktop& desktop, std::ostream* out) {
    *out << desktop.host;
}

// Case names: Hosts/EndToEndItemStartTest.X/Trayer and .../Waybar.
std::string DesktopName(const testing::TestParamInfo<Desktop>& desktop) {
    return desktop.param.name;
}

class EndToEndItemStartTest : public EndToEndItemStartFixture,
                              public testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override { Start(GetParam().host, XSession::Bus::Accessible); }
};

TEST_P(EndToEndItemStartTest, ARunItemStartsItsWordsApartFromKestroInTheHomeFolderAndShowsNoBox) {
    ASSERT_TRUE(Ignores(m_program, SIGUSR1) && Ignores(m_program, SIGPIPE))
        << "Kestro did not start with SIGUSR1 and SIGPIPE ignored";
    const std::size_t seen = Choose("Record");
    const auto record = LaunchRecord::WaitFor(Home() + "/run.txt");
    ASSERT_TRUE(record) << "nothing started; the program said:\n" << m_session.ProgramLog();
    EXPECT_EQ(record->args,
              (std::vector<std::string>{Recorder(), Home() + "/run.txt", "two words", "say \"hi\"",
                                        Home() + "/in-home", "$HOME", "plain"}));
    ExpectApartFromKestro(*record);
    ExpectOnlyTheMenuSince(seen);
    CloseMenu();
    // It ended at once, and nothing of it stays; Kestro goes on.
    ExpectGoneWithoutAZombie(record->pid);
    ExpectNoZombieOfKestros();
    EXPECT_FALSE(m_session.WaitForExit(0ms)) << m_session.ProgramLog();
}

TEST_P(EndToEndItemStartTest, ExitLeavesAStartedProgramRunningAndItsEndLeavesNoZombie) {
    Choose("Stay");
    const auto record = LaunchRecord::WaitFor(Home() + "/stay.txt");
    ASSERT_TRUE(record) << "nothing started; the program said:\n" << m_session.ProgramLog();
    EXPECT_EQ(record->args, (std::vector<std::string>{Recorder(), Home() + "/stay.txt", "--stay"}));
    EXPECT_NE(record->ppid, m_program) << "a child of Kestro's";

    OpenMenu();
    ChooseInMenu("Exit");
    const auto status = m_session.WaitForExit(10s);
    ASSERT_TRUE(status) << "Kestro did not end after Exit";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status << "\n" << m_session.ProgramLog();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << m_session.ProgramLog();

    const auto running = StateOf(record->pid);
    ASSERT_TRUE(running && running->state != 'Z') << "it ended with Kestro";
    ASSERT_EQ(::kill(record->pid, SIGTERM), 0);
    ExpectGoneWithoutAZombie(record->pid);
}

TEST_P(EndToEndItemStartTest, AnOpenItemOfAnAddressReachesTheSessionsDefaultHandler) {
    const std::size_t seen = Choose("Address");
    const auto record = LaunchRecord::WaitFor(Home() + "/opened.txt");
    ASSERT_TRUE(record) << "the handler did not start; the program said:\n"
                        << m_session.ProgramLog();
    EXPECT_EQ(record->args,
              (std::vector<std::string>{Recorder(), Home() + "/opened.txt", kAddress}));
    ExpectOnlyTheMenuSince(seen);
    CloseMenu();
    ExpectNoZombieOfKestros(); // the opener, once it handed the address on
}

// What cannot start gives a box with the reason, one after the other.
TEST_P(EndToEndItemStartTest, ItemsThatCannotStartGiveABoxNamingTheReason) {
    // Gone since the file was read: as when a program is removed.
    std::filesystem::remove(Home() + "/vanished");
    const struct {
        const char* item;
        const char* box;
    } rows[] = {
        {"Vanished program", "CANNOT RUN\nItem selected\nItem Name: Vanished program\n"
                             "Command line: ~/vanished --help\n"
                             "Reason: The system cannot find the file specified."},
        {"Missing file", "CANNOT OPEN\nItem selected\nItem Name: Missing file\n"
                         "Open: ~/no-such-file.txt\n"
                         "Reason: The system cannot find the file specified."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        ExpectBoxAndCloseIt(Choose(row.item), row.box);
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, EndToEndItemStartTest,
                         testing::Values(Desktop{"Trayer", "trayer"}, Desktop{"Waybar", "waybar"}),
                         DesktopName);

// With no session bus on X11, Kestro gives itself a bus address that stops
// the message-bus library from starting a bus: the program it starts does
// not get it, and starts on what Kestro started with.
class EndToEndItemStartWithoutABusTest : public EndToEndItemStartFixture {
protected:
    void SetUp() override { Start("trayer", XSession::Bus::None); }
};

TEST_F(EndToEndItemStartWithoutABusTest, OnTrayerTheProgramStartedGetsNoBusAddress) {
    ASSERT_FALSE(HasVariable(StartEnvironment(m_program), "DBUS_SESSION_BUS_ADDRESS"));
    Choose("Record");
    const auto record = LaunchRecord::WaitFor(Home() + "/run.txt");
    ASSERT_TRUE(record) << "nothing started; the program said:\n" << m_session.ProgramLog();
    EXPECT_FALSE(HasVariable(record->environment, "DBUS_SESSION_BUS_ADDRESS"));
    ExpectApartFromKestro(*record);
    ExpectGoneWithoutAZombie(record->pid);
}

} // namespace
