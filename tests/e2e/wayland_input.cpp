// A pointer and a keyboard for a Wayland compositor that has none (headless
// sway), through its virtual-pointer and virtual-keyboard protocols. It
// reads commands from standard input, one a line, and answers each with
// "ok" (or "error: why") once the compositor has taken it:
//   move X Y          the pointer to X, Y in the layout
//   press|release|click left|right|middle
//   key NAME          a key press and release (an XKB keysym name: Return)
// One keyboard lives as long as this program: keys sent by short-lived
// keyboards were seen lost.
// Usage: kestro-e2e-wayland-input WIDTHxHEIGHT (the layout's extent)
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Filled in by Global while main's first roundtrip runs. A pointer still null after that means the
// compositor did not announce the interface, and main then gives up.
struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t /*version*/) {
    auto* globals = static_cast<Globals*>(data);
    // Only the first seat is taken, and both virtual devices are later made for it. A second seat
    // matches neither this test nor the ones below and is passed over.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

// Nothing bound here is followed after startup, so removals are ignored. The function must still
// exist, because libwayland aborts when an event arrives for a null listener entry.
void GlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {Global, GlobalRemoved};

// Milliseconds on the steady clock, cut to the 32 bits the protocol carries, so the value wraps
// after about 49.7 days. Wayland timestamps have no fixed starting point; only the differences
// between them mean anything.
uint32_t Now() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The keyboard's keymap: the default one, handed over in shared memory.
xkb_keymap* SendKeymap(zwp_virtual_keyboard_v1* keyboard, xkb_context* context) {
    // With all names null xkbcommon uses its default layout, which the XKB_DEFAULT_* variables can
    // change because the context is made without the flag that ignores them.
    xkb_rule_names names{};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        return nullptr;
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // The text format is passed as a null-terminated string, so the terminator is counted in the
    // size and written too.
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("kestro-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) {
        std::free(text);
        return nullptr;
    }
    std::free(text);
    zwp_virtual_keyboard_v1_keymap(keyboard, XKB_KEYMAP_FORMAT_TEXT_V1, fd,
                                   static_cast<uint32_t>(size));
    // libwayland duplicates the descriptor when the request is queued, so ours can be closed
    // before anything has been flushed to the compositor.
    close(fd);
    return keymap;
}

// The evdev code of the key that gives `name` at its first level, or -1.
int KeyFor(xkb_keymap* keymap, const std::string& name) {
    // Without flags the lookup is case-sensitive: "Return" is known, "return" is not and ends in
    // -1.
    const xkb_keysym_t wanted = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (wanted == XKB_KEY_NoSymbol) {
        return -1;
    }
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        // Layout 0, level 0 is what a key gives with no modifier held, and main never sends
        // modifiers. A symbol that needs Shift, such as "A" on a US layout, is therefore not
        // found.
        const int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        for (int i = 0; i < n; ++i) {
            if (syms[i] == wanted) {
                // For example, Return at XKB code 36 is sent as 28, which is KEY_ENTER.
                return static_cast<int>(code) - 8; // XKB codes are evdev's plus 8
            }
        }
    }
    return -1;
}

int ButtonFor(const std::string& name) {
    if (name == "left") {
        return BTN_LEFT;
    }
    if (name == "right") {
        return BTN_RIGHT;
    }
    if (name == "middle") {
        return BTN_MIDDLE;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    // Both numbers must parse. An extent of 0 gets through, but then every move is refused, since
    // no coordinate lies below it.
    if (argc != 2 || std::sscanf(argv[1], "%ux%u", &width, &height) != 2) {
        std::fputs("usage: kestro-e2e-wayland-input WIDTHxHEIGHT\n", stderr);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("kestro-e2e-wayland-input: no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &globals);
    // Global runs inside this call, so the pointers can be tested only after it returns.
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.pointers || !globals.keyboards) {
        std::fputs("kestro-e2e-wayland-input: the compositor offers no virtual pointer or "
                   "keyboard\n",
                   stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = context ? SendKeymap(keyboard, context) : nullptr;
    if (!keymap) {
        std::fputs("kestro-e2e-wayland-input: no keymap\n", stderr);
        return 1;
    }
    // Has the compositor take the keymap before the first command is read; the protocol treats a
    // key sent without a keymap as an error.
    wl_display_roundtrip(display);

    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command, what;
        // On a blank line `command` stays empty, no branch matches, and the line is still answered
        // with "ok".
        words >> command;
        std::string error;
        if (command == "move") {
            unsigned x = 0, y = 0;
            // Coordinates run from 0 to one less than the extent: for 1280x720 the last point
            // accepted is 1279 719.
            if (!(words >> x >> y) || x >= width || y >= height) {
                error = "move X Y within the layout";
            } else {
                // The position is sent as a fraction of the extent, x/width and y/height, so the
                // extent given on the command line must match the layout for the pointer to land
                // on X, Y. The frame closes the group of events.
                zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, width, height);
                zwlr_virtual_pointer_v1_frame(pointer);
            }
        } else if (command == "press" || command == "release" || command == "click") {
            words >> what;
            const int button = ButtonFor(what);
            if (button < 0) {
                error = "no button " + what;
            } else {
                // "click" passes this test and the one below, giving a press and a release, each
                // in a frame of its own.
                if (command != "release") {
                    zwlr_virtual_pointer_v1_button(pointer, Now(), button,
                                                   WL_POINTER_BUTTON_STATE_PRESSED);
                    zwlr_virtual_pointer_v1_frame(pointer);
                }
                if (command != "press") {
                    zwlr_virtual_pointer_v1_button(pointer, Now(), button,
                                                   WL_POINTER_BUTTON_STATE_RELEASED);
                    zwlr_virtual_pointer_v1_frame(pointer);
                }
            }
        } else if (command == "key") {
            words >> what;
            const int key = KeyFor(keymap, what);
            if (key < 0) {
                error = "no key " + what;
            } else {
                zwp_virtual_keyboard_v1_key(keyboard, Now(), key, WL_KEYBOARD_KEY_STATE_PRESSED);
                zwp_virtual_keyboard_v1_key(keyboard, Now(), key, WL_KEYBOARD_KEY_STATE_RELEASED);
            }
        } else if (!command.empty()) {
            error = "no command " + command;
        }
        // The roundtrip returns once the compositor has handled the requests above, which is what
        // makes "ok" mean more than "sent". It also runs after a refused command, so a lost
        // connection is noticed there too.
        if (wl_display_roundtrip(display) < 0) {
            std::cout << "error: the compositor went" << std::endl;
            return 1;
        }
        // std::endl flushes, so a test reading through a pipe gets each answer before it sends the
        // next command.
        std::cout << (error.empty() ? "ok" : "error: " + error) << std::endl;
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    zwlr_virtual_pointer_v1_destroy(pointer);
    // Disconnecting does not flush, so this roundtrip is what gets the two destroy requests
    // delivered.
    wl_display_roundtrip(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    wl_display_disconnect(display);
    return 0;
}
