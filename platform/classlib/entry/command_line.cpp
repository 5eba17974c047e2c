/*
 * Turns the program's argument words into one action, a wait time and, for a bad line, an error
 * text. The constructor walks the words left to right and hands each to Read, which matches it
 * against a constant option table and records the outcome in the members. Refuse ends the walk, so
 * a later word cannot replace the first error. The static functions at the end only build text and
 * need no parsed line.
 */
#include "platform/classlib/entry/command_line.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

#ifndef KESTRO_VERSION
#error "KESTRO_VERSION names the project's version; the build defines it"
#endif

namespace {

struct KOption {
    const char* name;
    KCommandLine::Action action; // Run: a setting the program starts with
    bool takesSeconds = false;
};

constexpr std::array kOptions{
    KOption{"help", KCommandLine::Action::Help},
    KOption{"panel-wait", KCommandLine::Action::Run, true},
    KOption{"version", KCommandLine::Action::Version},
};

} // namespace

KCommandLine::KCommandLine(const std::vector<std::string>& args) {
    // Read returns true when it used the following word as a value, and the extra increment keeps
    // that word from being read again as an option.
    for (std::size_t i = 0; i < args.size() && m_action != Action::Mistake; ++i) {
        if (Read(args[i], i + 1 < args.size() ? &args[i + 1] : nullptr)) {
            ++i;
        }
    }
}

bool KCommandLine::Read(const std::string& arg, const std::string* next) {
    // The emptiness test must precede arg[0]; ruling out a lone "-" as well means arg[1] below is
    // a real character.
    if (m_optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
        Refuse("unexpected argument '" + arg + "'");
        return false;
    }
    if (arg == "--") {
        m_optionsEnded = true;
        return false;
    }
    if (arg[1] != '-') {
        Refuse("invalid option -- '" + arg.substr(1, 1) + "'");
        return false;
    }
    const std::size_t equals = arg.find('=');
    // For "--panel-wait=5" the '=' is at index 12, so 10 characters from index 2 give
    // "panel-wait".
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    const KOption* found = nullptr;
    int matches = 0;
    for (const KOption& option : kOptions) {
        const std::string full = option.name;
        // An exact name wins outright, dropping any prefix matches counted before it.
        if (full == name) {
            found = &option;
            matches = 1;
            break;
        }
        // An empty name, as in "--=x", would be a prefix of every option; skipping it makes the
        // word unrecognized, not ambiguous.
        if (!name.empty() && full.compare(0, name.size(), name) == 0) {
            found = &option;
            ++matches;
        }
    }
    if (matches != 1) {
        Refuse((matches == 0 ? "unrecognized option '" : "option '") + arg +
               (matches == 0 ? "'" : "' is ambiguous"));
        return false;
    }
    const std::string full = std::string("'--") + found->name + "'";
    if (!found->takesSeconds) {
        if (equals != std::string::npos) {
            Refuse("option " + full + " doesn't allow an argument");
        } else if (m_action == Action::Run) {
            // Only Run is replaced, so "--help --version" stays Help.
            m_action = found->action;
        }
        return false;
    }
    // As getopt takes a required argument: after the '=', else the next
    // word, whatever it is.
    if (equals != std::string::npos) {
        ReadPanelWait(arg.substr(equals + 1));
        return false;
    }
    if (!next) {
        Refuse("option " + full + " requires an argument");
        return false;
    }
    // "--panel-wait --help" therefore fails as an invalid number and shows no help.
    ReadPanelWait(*next);
    return true;
}

void KCommandLine::ReadPanelWait(const std::string& value) {
    // Digits alone: no sign, blank or unit, and no more than 32 bits hold.
    std::uint32_t seconds = 0;
    const char* end = value.data() + value.size();
    const auto [at, error] = std::from_chars(value.data(), end, seconds);
    // Parsing stops at the first non-digit, so "10s" leaves at short of end; "4294967296" sets the
    // error, as does an empty value.
    if (error != std::errc() || at != end) {
        Refuse("invalid number of seconds for '--panel-wait': '" + value + "'");
        return;
    }
    // When the option is repeated, the last value stands.
    m_panelWait = std::chrono::seconds(seconds);
}

void KCommandLine::Refuse(std::string mistake) {
    // Overwrites a Help or Version chosen by an earlier word.
    m_action = Action::Mistake;
    m_mistake = std::move(mistake);
}

std::string KCommandLine::UsageLine() {
    return "Usage: kestro [OPTION]...\n";
}

std::string KCommandLine::HelpText() {
    return UsageLine() +
           "Show one icon in the notification area; its right-click menu is read from a\n"
           "menu definition file of your own, again every N minutes.\n"
           "\n"
           "      --panel-wait=SECONDS  wait this long for a notification area (a panel\n"
           "                              with a tray) when there is none yet, before\n"
           "                              starting without one; 0: no wait (default " +
           std::to_string(kDefaultPanelWait.count()) +
           ")\n"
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
