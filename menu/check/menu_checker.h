// Words what the menu reader does with a definition file as warnings, each
// with its line, what happened and what to write instead:
//   menu.dat:4: warning: this line is taken as ... [swallowed]
// The checker reads nothing itself: the file is read by LoadFromFile, the
// reader of the tray menu, and the checker only listens to its reports, so
// the two can never disagree about what a file means. Whoever needs more of
// the same reading (the main frame's reload takes a digest of the lines) is
// the reader's listener itself and hands every report on to a checker it
// holds.
//
// Items that start something (RUN, OPEN) are also checked against the
// checker's own environment when it runs: a RUN item's program is looked up
// on its PATH (and from its HOME, where ~ and relative paths lead), and the
// file is judged for who else can change it, as the tray menu judges it when
// such an item is chosen. At most MAX_PROGRAM_LOOKUPS distinct programs are
// looked up per file, each once, so that a file of many RUN items (or a
// fuzzer's) costs a bounded number of look-ups; the programs past them get no
// finding.
#pragma once

#include "menu/dynamic_menu.h"
#include "menu/menu_read_observer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CMenuChecker final : public CMenuReadObserver {
public:
    struct Finding {
        int nLine = 0;
        std::string strKind; // a short name, shown in brackets after the message
        std::string strMessage;
    };

    static constexpr std::size_t MAX_PROGRAM_LOOKUPS = 16;

    CMenuChecker() = default;
    // Keeps only the first nKeep findings by line, counting the others: a
    // reader that needs no more keeps a file of many findings from costing
    // memory in proportion. Where reading stopped at a bound is kept besides.
    explicit CMenuChecker(std::size_t nKeep) : m_nKeep(nKeep) {}

    // Reads the file into menu and gathers the findings. False when the file
    // cannot be read, or stopped being readable halfway; Error() says why.
    bool Check(const char* pszPath, CDynamicMenu& menu);
    // The end of a reading that another listener drove, handing each of the
    // reader's reports on to the checker: bOpened is what LoadFromFile
    // returned. Gives what Check gives.
    bool Finish(const char* pszPath, bool bOpened);

    // In the order of their lines; where reading stopped at a bound comes
    // last.
    const std::vector<Finding>& Findings() const { return m_findings; }
    // The finding a report of one finding names: where reading stopped, as
    // the menu then lacks all that follows, else the first; null for none.
    const Finding* Headline() const;
    // All of them, those not kept included.
    std::size_t FindingCount() const { return m_nFindings; }
    const std::string& Error() const { return m_strError; }

    // The lines kestro-menu-check prints for the file: one per finding, then
    // one that sums the file up or says why it cannot be read.
    std::string Report(std::string_view path) const;

    // Whether any of the eight bytes of nWord is one that OnLine words a
    // finding for (a CR or a NUL). A listener that looks at every word of a
    // line anyway asks this rather than handing the line to OnLine, which
    // would look again, and calls CheckLineBytes for a line that holds one or
    // was cut.
    static bool WordHoldsLineFinding(std::uint64_t nWord) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHighs = 0x8080808080808080ull;
        const std::uint64_t nCrs = nWord ^ (kOnes * '\r');
        return (((nWord - kOnes) & ~nWord) | ((nCrs - kOnes) & ~nCrs)) & kHighs;
    }
    // Words what OnLine finds in a line: a cut, a CR, a NUL. Out of line, so
    // that the words of its findings cost a line that has none nothing.
    [[gnu::noinline]] void CheckLineBytes(int nLine, std::string_view line, bool bCut);

    void OnLine(int nLine, std::string_view line, bool bCut) override;
    void OnElementLine(int nLine, std::string_view line, MenuElement element,
                       std::size_t nAt) override;
    void OnConsumedLine(int nLine, std::string_view line, MenuLineUse use, MenuLineValue value,
                        std::size_t nAt) override;
    void OnBranchOpened(int nLine, const CMenuBranch* pBranch) override;
    void OnBranchClosed(int nLine) override;
    void OnStrayEndBranch(int nLine) override;
    void OnItem(int nLine, const CMenuNode& item) override;
    void OnOpenFailed(MenuOpenFailure failure, int nErrno) override;
    void OnReadFailed(int nLine, int nErrno) override;
    void OnReadStopped(int nLine, MenuReadBound bound) override;

private:
    // What WordHoldsLineFinding asks, for a whole line.
    static bool HoldsLineFinding(std::string_view line);

    struct OpenBranch {
        int nLine = 0;
        bool bFlattened = false;
        std::string strName;
    };

    void Add(int nLine, std::string_view kind, std::string message);
    void CheckPassedOver(int nLine, std::string_view line);
    void CheckDropped(int nLine, std::string_view line, MenuLineUse use);
    void CheckItemLine(int nLine, const CMenuNode& item);
    void CheckFunctionWord(const CMenuNode& item);
    void CheckShownText(int nLine, std::string_view what, std::string_view text);
    enum class Starter { Run, Open };
    void CheckStartingItem(int nLine, const CMenuNode& item, Starter starter);
    bool CheckHasData(int nLine, const CMenuNode& item, Starter starter);
    void CheckCommandLine(const CMenuNode& item);
    void CheckProgram(const std::string& word);
    std::string ProgramFinding(const std::string& word);
    void CheckOpenPath(const CMenuNode& item);
    void CheckFileTrust(const char* pszPath);
    std::string OpenBranchName() const;

    std::vector<Finding> m_findings;
    std::size_t m_nKeep = SIZE_MAX;
    std::size_t m_nFindings = 0;
    std::string m_strError;
    // Where reading stopped at a bound, 0 when it did not; its finding joins
    // the others once the file is read.
    int m_nStopLine = 0;
    Finding m_stop;

    std::vector<OpenBranch> m_open;
    int m_nBeginLine = 0;         // the BEGIN_BRANCH whose name line comes next
    int m_nNameLine = 0;          // the name line of the submenu opened last
    int m_nItemLine = 0;          // the ITEM line of the item being read
    bool m_bItemNoSpace = false;  // its line has no space: the whole line is the name
    bool m_bItemIndented = false; // its line has a space in front of ITEM
    int m_nCommentLine = 0;       // its COMMENT line, 0 when it has none
    int m_nFunctionLine = 0;      // its FUNCTION line, 0 when it has none
    int m_nItems = 0;
    int m_nBranches = 0;
    int m_nFirstUnroutedLine = 0; // the first item whose number is past the routed ones
    int m_nFirstUnroutedIndex = 0;
    int m_nUnrouted = 0;

    int m_nFirstStartingLine = 0; // the first RUN or OPEN item, 0 when there is none
    bool m_bReadEnvironment = false;
    std::string m_strSearchPath; // PATH and HOME, read at the first RUN item
    std::string m_strHome;
    struct LookedUp {
        std::string strWord;
        std::string strFinding; // empty when the program was found
    };
    std::vector<LookedUp> m_lookedUp;
};
