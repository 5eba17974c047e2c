// What a started program is handed for the focus, on a real X server of
// the test's own (Xvfb): the startup id in its environment, and the
// startup-notification messages a window manager reads from the root window.
#include "platform/desktop/qt/qt_desktop.h"
#include "platform/desktop/qt/qt_launch_focus.h"
#include "x_display.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

// The font configuration library keeps caches it never frees; under the
// leak checker they are its, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Xvfb, and Qt on it; false when there is none.
bool StartDisplay() {
    // The server has to be up before QApplication is made, because Qt connects to its display in
    // that constructor.
    if (!StartXDisplay()) {
        return false;
    }
    // QApplication keeps a reference to argc and the argv pointer for its whole life, so all three
    // are static and outlast this call.
    static int argc = 1;
    static char name[] = "platform_qt_launch_focus_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives as long as the process
    return true;
}

// A client that listens on the root window, as a window manager does, and
// puts the startup-notification messages together again.
class Listener {
public:
    // A null display name makes xcb read DISPLAY, so StartDisplay has to have run. Make the
    // listener before the launch under test: the server delivers a message only to clients that
    // have already selected for it.
    Listener() : m_c(xcb_connect(nullptr, nullptr)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, root, XCB_CW_EVENT_MASK, &events);
        // Waiting for the atom's reply also sends the mask request queued before it. The server
        // takes requests in order, so the listener is subscribed by the time the constructor
        // returns.
        m_begin = Atom("_NET_STARTUP_INFO_BEGIN");
        m_more = Atom("_NET_STARTUP_INFO");
    }
    ~Listener() { xcb_disconnect(m_c); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // The next whole message; nullopt when none comes.
    std::optional<std::string> Next() {
        std::string message;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            // Empty xcb's own queue before polling. Waiting for the atom replies may already have
            // read events off the socket, and poll would not report those.
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                const bool done = Take(event, message);
                std::free(event);
                if (done) {
                    // Returning at the end of one message leaves later events queued, so the
                    // following call to Next gives the next message in order.
                    return message;
                }
            }
            // Waits at most 100 ms at a time, so that the five-second deadline is looked at again
            // even when nothing arrives.
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&fd, 1, 100);
        }
        return std::nullopt;
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    // True once `message` is whole.
    bool Take(xcb_generic_event_t* event, std::string& message) {
        // The top bit marks an event sent by another client, as these messages are. Without the
        // mask none of them would compare equal to a client message.
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (client->type == m_begin) {
            message.clear();
        } else if (client->type != m_more) {
            return false;
        }
        // Each event carries 20 bytes and a zero byte ends the text. A text of 45 bytes comes as
        // 20, 20 and 5 with the zero after them; one of exactly 40 needs a third event for its
        // zero.
        for (const std::uint8_t byte : client->data.data8) {
            if (byte == 0) {
                return true;
            }
            message += static_cast<char>(byte);
        }
        return false;
    }

    xcb_connection_t* m_c;
    xcb_atom_t m_begin = XCB_ATOM_NONE;
    xcb_atom_t m_more = XCB_ATOM_NONE;
};

class QtLaunchFocusTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qApp && !StartDisplay()) {
            GTEST_SKIP() << "no X server to start";
        }
    }
    static void TearDownTestSuite() { StopXDisplay(); }

    // The quotes and spaces test the escaping, and the old startup id between two other variables
    // shows whether it is replaced without disturbing its neighbours.
    static KProcessRequest Request() {
        KProcessRequest request;
        request.program = "/usr/bin/some \"odd\" program";
        request.args = {"program"};
        request.environment = {"PATH=/usr/bin", "DESKTOP_STARTUP_ID=an-old-one", "HOME=/home/x"};
        request.directory = "/";
        return request;
    }

    KQtLaunchFocus focus;
};

TEST_F(QtLaunchFocusTest, TheProgramGetsAStartupIdWithTheServersTimeAndItIsAnnounced) {
    Listener wm;
    KProcessRequest request = Request();
    const std::string id = focus.Hand(request);
    // Spaces and quotes in the program's name each become an underscore, so a space followed by a
    // quote gives two. The only group captures the server time for the checks below.
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(
        id, parts, std::regex(R"(kestro-\d+-[^ "]+-some__odd__program-\d+_TIME(\d+))")))
        << id;
    EXPECT_NE(std::stoul(parts[1].str()), 0u);
    // The inherited id is gone, the other variables keep their order, and the new id stands last.
    const std::vector<std::string> expected = {"PATH=/usr/bin", "HOME=/home/x",
                                               "DESKTOP_STARTUP_ID=" + id};
    EXPECT_EQ(request.environment, expected);
    const std::optional<std::string> message = wm.Next();
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, "new: ID=\"" + id + "\" NAME=\"some \\\"odd\\\" program\" BIN=\"some " +
                            "\\\"odd\\\" program\" SCREEN=0 TIMESTAMP=" + parts[1].str() +
                            " SILENT=1");
}

TEST_F(QtLaunchFocusTest, EachProgramGetsAnIdOfItsOwnAndOneThatFailedIsTakenBack) {
    Listener wm;
    KProcessRequest first = Request();
    KProcessRequest second = Request();
    const std::string one = focus.Hand(first);
    const std::string other = focus.Hand(second);
    EXPECT_NE(one, other);
    // Only the second id is taken back. Both announcements have to be read off first, so that the
    // third message can be compared with the removal.
    focus.Failed(other);
    ASSERT_TRUE(wm.Next());
    ASSERT_TRUE(wm.Next());
    EXPECT_EQ(wm.Next(), "remove: ID=\"" + other + "\"");
}

// Through the desktop: the program finds the id announced for it.
TEST_F(QtLaunchFocusTest, AProgramTheDesktopStartsFindsItsAnnouncedId) {
    char pattern[] = "/tmp/kestro-focus-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string out = std::string(pattern) + "/started";
    Listener wm;
    KQtDesktop desktop;
    KProcessRequest request;
    request.program = KESTRO_LAUNCH_RECORDER;
    request.args = {"kestro-launch-recorder", out};
    request.directory = pattern;
    ASSERT_EQ(desktop.StartProcess(request).outcome, KStartOutcome::kStarted);
    const std::optional<std::string> message = wm.Next();
    ASSERT_TRUE(message);
    // The match holds iterators into the searched string, so the message it came from must outlive
    // each use of it.
    std::smatch id;
    ASSERT_TRUE(std::regex_search(*message, id, std::regex(R"re(^new: ID="([^"]+_TIME\d+)")re")));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline) {
        ::usleep(10000);
    }
    std::stringstream record;
    record << std::ifstream(out).rdbuf();
    // The newlines on both sides make this match a whole line of the record, not an id that merely
    // begins the same.
    EXPECT_NE(record.str().find("\nenv DESKTOP_STARTUP_ID=" + id[1].str() + "\n"),
              std::string::npos)
        << record.str();

    // The id is announced before the start is known to fail, so a missing program yields a pair:
    // the announcement, then a removal with the same id.
    request.program = std::string(pattern) + "/missing";
    EXPECT_EQ(desktop.StartProcess(request).outcome, KStartOutcome::kNotFound);
    const std::optional<std::string> announced = wm.Next();
    ASSERT_TRUE(announced);
    ASSERT_TRUE(std::regex_search(*announced, id, std::regex(R"re(^new: ID="([^"]+)")re")));
    EXPECT_EQ(wm.Next(), "remove: ID=\"" + id[1].str() + "\"");
    std::filesystem::remove_all(pattern);
}

} // namespace
