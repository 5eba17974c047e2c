#include "platform/winapi/internal/start_environment.h"

#include "platform/no_destructor.h"

#include <cstring>

extern char** environ;

namespace {

// Meant for this process alone: a program started from it would take the
// focus by a startup id or token that is not its own, long used up.
bool OnlyOurs(const char* variable) {
    for (const char* prefix : {"DESKTOP_STARTUP_ID=", "XDG_ACTIVATION_TOKEN="}) {
        if (std::strncmp(variable, prefix, std::strlen(prefix)) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> Snapshot() {
    std::vector<std::string> variables;
    for (char** variable = environ; variable && *variable; ++variable) {
        if (!OnlyOurs(*variable)) {
            variables.emplace_back(*variable);
        }
    }
    return variables;
}

// Kept to the very end: a program may be started while statics are going.
const std::vector<std::string>& Taken() {
    static KNoDestructor<std::vector<std::string>> taken(Snapshot());
    return *taken;
}

// Taken while statics are made, before main. That is early enough: nothing
// of ours changes the environment before main, and what does change it (the
// toolkit taking its startup id out, the desktop naming a bus of its own)
// happens once the desktop opens, which is after main has begun.
[[maybe_unused]] const bool g_taken = (Taken(), true);

} // namespace

const std::vector<std::string>& KStartEnvironment() {
    return Taken();
}

const char* KStartEnvironmentValue(const char* name) {
    const std::size_t length = std::strlen(name);
    for (const std::string& variable : Taken()) {
        if (variable.size() > length && variable[length] == '=' &&
            variable.compare(0, length, name) == 0) {
            return variable.c_str() + length + 1;
        }
    }
    return nullptr;
}
