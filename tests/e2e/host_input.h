// Real input on a session's display: xdotool on X11, and on sway (which has
// no input devices when headless) our virtual pointer and keyboard client,
// one for the whole case, since keys from short-lived keyboards were lost.
#pragma once

#include "x_session.h"

#include <sys/types.h>

#include <string>

class HostInput {
public:
    explicit HostInput(const XSession& session);
    ~HostInput();
    HostInput(const HostInput&) = delete;
    HostInput& operator=(const HostInput&) = delete;

    // Empty when input can be given, else why not.
    const std::string& Error() const { return m_error; }

    enum class Button { Left, Right };
    bool Move(int x, int y);
    bool Click(Button button);
    // Two clicks as a person makes them, 80 ms apart.
    bool DoubleClick(Button button);
    // A key by its XKB name (Return, Escape, Down).
    bool Key(const std::string& name);

private:
    // Sends one command to the Wayland client and waits for its answer.
    bool Send(const std::string& command);

    const XSession& m_session;
    std::string m_error;
    pid_t m_client = 0;
    int m_to = -1;
    int m_from = -1;
};
