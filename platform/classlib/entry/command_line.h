// The executable's own command line, read the GNU way: long options may be
// shortened to any unique beginning ("--vers"), "--" ends the options, and
// nothing else is taken. The program reads no argument itself and takes no
// operand, so a word that is not one of the options is a mistake; so is a
// value given to an option that takes none ("--help=x"), and one missing or
// not a number where it takes one (--panel-wait SECONDS, given after an '='
// or as the next word). The whole line is read before anything acts: a
// mistake anywhere wins over --help and --version, and the first mistake is
// the one told; else the first of the two acts.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class KCommandLine {
public:
    enum class Action { Run, Help, Version, Mistake };

    // How long a copy started before the panel waits for a notification
    // area when the line does not say (--panel-wait).
    static constexpr std::chrono::seconds kDefaultPanelWait{120};

    explicit KCommandLine(const std::vector<std::string>& args);

    Action What() const { return m_action; }
    // For a mistake, what was wrong ("unrecognized option '--x'").
    const std::string& Mistake() const { return m_mistake; }
    // How long to wait for a notification area before the program starts
    // without one; zero: not at all.
    std::chrono::seconds PanelWait() const { return m_panelWait; }

    // What --help prints, and the line a mistake is followed by.
    static std::string HelpText();
    static std::string UsageLine();
    // What --version prints.
    static std::string VersionText();

private:
    // Reads one word; `next` is the word after it, which an option that
    // takes a value may take (then true).
    bool Read(const std::string& arg, const std::string* next);
    void ReadPanelWait(const std::string& value);
    void Refuse(std::string mistake);

    Action m_action = Action::Run;
    std::string m_mistake;
    bool m_optionsEnded = false;
    std::chrono::seconds m_panelWait = kDefaultPanelWait;
};
