#include "platform/classlib/entry/command_line.h"

#include <array>

#ifndef KESTRO_VERSION
#error "KESTRO_VERSION names the project's version; the build defines it"
#endif

namespace {

struct KOption {
    const char* name;
    KCommandLine::Action action;
};

constexpr std::array kOptions{
    KOption{"help", KCommandLine::Action::Help},
    KOption{"version", KCommandLine::Action::Version},
};

} // namespace

KCommandLine::KCommandLine(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (m_action == Action::Mistake) {
            return;
        }
        Read(arg);
    }
}

void KCommandLine::Read(const std::string& arg) {
    if (m_optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
        m_action = Action::Mistake;
        m_mistake = "unexpected argument '" + arg + "'";
        return;
    }
    if (arg == "--") {
        m_optionsEnded = true;
        return;
    }
    if (arg[1] != '-') {
        m_action = Action::Mistake;
        m_mistake = "invalid option -- '" + arg.substr(1, 1) + "'";
        return;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    const KOption* found = nullptr;
    int matches = 0;
    for (const KOption& option : kOptions) {
        const std::string full = option.name;
        if (full == name) {
            found = &option;
            matches = 1;
            break;
        }
        if (!name.empty() && full.compare(0, name.size(), name) == 0) {
            found = &option;
            ++matches;
        }
    }
    if (matches != 1) {
        m_action = Action::Mistake;
        m_mistake = (matches == 0 ? "unrecognized option '" : "option '") + arg +
                    (matches == 0 ? "'" : "' is ambiguous");
        return;
    }
    if (equals != std::string::npos) {
        m_action = Action::Mistake;
        m_mistake = std::string("option '--") + found->name + "' doesn't allow an argument";
        return;
    }
    if (m_action == Action::Run) {
        m_action = found->action;
    }
}

std::string KCommandLine::UsageLine() {
    return "Usage: kestro [OPTION]...\n";
}

std::string KCommandLine::HelpText() {
    return UsageLine() +
           "Show one icon in the notification area; its right-click menu is read from a\n"
           "menu definition file of your own, again every N minutes.\n"
           "\n"
           "      --help     display this help and exit\n"
           "      --version  output version information and exit\n"
           "\n"
           "One copy runs for each user: started again while one runs, kestro says so\n"
           "on standard error and ends with status 0, leaving the running one alone.\n"
           "\n"
           "The settings are in $XDG_CONFIG_HOME/kestro/registry.txt (else\n"
           "~/.config/kestro/registry.txt). Full documentation: man kestro\n";
}

std::string KCommandLine::VersionText() {
    return "kestro " KESTRO_VERSION "\n";
}
