// The executable's own command line, read the GNU way: long options may be
// shortened to any unique beginning ("--vers"), "--" ends the options, and
// nothing else is taken. The program reads no argument itself and takes no
// operand, so a word that is not one of the options is a mistake; so is a
// value given to an option ("--help=x"). The whole line is read before
// anything acts: a mistake anywhere wins over --help and --version, and the
// first mistake is the one told; else the first of the two acts.
#pragma once

#include <string>
#include <vector>

class KCommandLine {
public:
    enum class Action { Run, Help, Version, Mistake };

    explicit KCommandLine(const std::vector<std::string>& args);

    Action What() const { return m_action; }
    // For a mistake, what was wrong ("unrecognized option '--x'").
    const std::string& Mistake() const { return m_mistake; }

    // What --help prints, and the line a mistake is followed by.
    static std::string HelpText();
    static std::string UsageLine();
    // What --version prints.
    static std::string VersionText();

private:
    void Read(const std::string& arg);

    Action m_action = Action::Run;
    std::string m_mistake;
    bool m_optionsEnded = false;
};
