#include "platform/desktop/qt/qt_launch_focus.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
// Last: its macros (None, Bool...) would spoil what comes after.
#include <X11/Xlib.h>

namespace {

// The server answers a property change at once; past this something is
// wrong with it, and the program starts without a time in its id.
constexpr std::chrono::milliseconds kServerTimeLimit{250};

struct X11 {
    xcb_connection_t* connection = nullptr;
    const char* displayName = nullptr; // nullptr: DISPLAY's
};

std::optional<X11> QtX11() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app || !app->connection()) {
        return std::nullopt;
    }
    X11 x11;
    x11.connection = app->connection();
    if (Display* display = app->display()) {
        x11.displayName = XDisplayString(display);
    }
    return x11;
}

xcb_window_t RootOf(xcb_connection_t* connection, int screen) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && it.rem > 1; ++i) {
        xcb_screen_next(&it);
    }
    return it.data ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// The server's time now, the time of a property change on a window of our
// own. The change's event is read on a connection of our own: Qt reads every
// event of its connection itself, and this call cannot wait for Qt's loop.
// The choice that starts the program came a moment ago, from a popup of
// ours or from one the panel drew, whose input this process never sees:
// now stands for its time.
std::optional<std::uint32_t> ServerTime(const char* displayName, int& screen) {
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(
        xcb_connect(displayName, &screen));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) {
        return std::nullopt;
    }
    const xcb_window_t root = RootOf(c, screen);
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(c);
    const auto deadline = std::chrono::steady_clock::now() + kServerTimeLimit;
    while (!xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const bool ours =
                (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->window == window;
            const std::uint32_t time =
                ours ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
            std::free(event);
            if (ours) {
                return time;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    return std::nullopt;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// A message of the startup-notification protocol, to every client that
// listens on the root window: its bytes and the NUL after them, twenty to a
// client message, the first of a kind of its own, all from one window that
// names the message.
void Broadcast(xcb_connection_t* c, int screen, const std::string& message) {
    const xcb_atom_t begin = Atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(c, "_NET_STARTUP_INFO");
    const xcb_window_t root = RootOf(c, screen);
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) {
        return;
    }
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    const std::size_t size = message.size() + 1;
    for (std::size_t at = 0; at < size; at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, message.c_str() + at, std::min<std::size_t>(20, size - at));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_destroy_window(c, window);
    xcb_flush(c);
}

// A value of a message, quoted as the protocol has it.
std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// A name that goes into an id: no blank, quote or other byte that a reader
// of ids would have to think about.
std::string Plain(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
        if (!plain) {
            c = '_';
        }
    }
    return out;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return "localhost";
    }
    return name;
}

void SetVariable(std::vector<std::string>& environment, const std::string& name,
                 const std::string& value) {
    const std::string prefix = name + "=";
    std::erase_if(environment, [&](const std::string& e) { return e.starts_with(prefix); });
    environment.push_back(prefix + value);
}

} // namespace

std::string KQtLaunchFocus::Hand(KProcessRequest& request) {
    const std::optional<X11> x11 = QtX11();
    if (!x11) {
        return {};
    }
    int screen = 0;
    const std::optional<std::uint32_t> time = ServerTime(x11->displayName, screen);
    const std::string name = BaseName(request.program);
    std::string id = "kestro-" + std::to_string(::getpid()) + "-" + Plain(HostName()) + "-" +
                     Plain(name) + "-" + std::to_string(++m_launches);
    std::string message = "new: ID=";
    if (time) {
        id += "_TIME" + std::to_string(*time);
    }
    message += Quoted(id) + " NAME=" + Quoted(name) + " BIN=" + Quoted(name) +
               " SCREEN=" + std::to_string(screen);
    if (time) {
        message += " TIMESTAMP=" + std::to_string(*time);
    }
    // A program that never says its window is up (most programs started
    // from a command line) would keep a busy pointer going until the window
    // manager gives up on it: the launch is announced without feedback.
    message += " SILENT=1";
    m_screen = screen;
    Broadcast(x11->connection, screen, message);
    SetVariable(request.environment, "DESKTOP_STARTUP_ID", id);
    return id;
}

void KQtLaunchFocus::Failed(const std::string& startupId) {
    if (startupId.empty()) {
        return;
    }
    if (const std::optional<X11> x11 = QtX11()) {
        Broadcast(x11->connection, m_screen, "remove: ID=" + Quoted(startupId));
    }
}
