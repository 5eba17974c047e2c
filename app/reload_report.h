// What the main frame's reload tells about the definition file it read: the
// checker's findings (the same that kestro-menu-check words), and a digest of
// what was read, so that a file whose content has not changed since the last
// reload is not reported again.
//
// The digest is taken over the file's path and the lines as the reader took
// them, in order: each line's kept bytes, its length and whether it was cut.
// So an edit the reader sees gives another digest; saving the same lines
// with other line ends, or changing what lies past the cut of an over-long
// line, does not, and reads the same menu with the same findings.
#pragma once

#include "menu/check/menu_checker.h"
#include "menu/menu_read_observer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The report is the reader's listener: it takes each line into the digest
// and hands every other report on to the checker it holds, so that one
// reading serves both. A line goes on only when it was cut or when the words
// the digest took show what the checker words about a line's bytes: the
// checker need not look at them again.
class CReloadReport : public CMenuReadObserver {
public:
    // Reads the file into menu, as the timer's reload does. False when the
    // file cannot be read, or stopped being readable halfway: there is then
    // nothing to report and no digest.
    bool Read(const char* pszPath, CDynamicMenu& menu);

    std::uint64_t Digest() const { return m_nDigest; }
    // In the order of their lines; only the first is kept, and where reading
    // stopped at a bound, the others are counted.
    const std::vector<CMenuChecker::Finding>& Findings() const { return m_checker.Findings(); }
    std::size_t FindingCount() const { return m_checker.FindingCount(); }

    // The balloon's title: the file's name, without its folder.
    std::string BalloonTitle(std::string_view path) const;
    // The checker's headline finding (where reading stopped, else the first)
    // with its line, and how many more there are; at most nMaxBytes bytes of
    // whole characters.
    std::string BalloonText(std::size_t nMaxBytes) const;
    // One line for standard error: the same finding as the checker words it,
    // how many more there are, and how to see them all.
    std::string ErrorLine(std::string_view path) const;

private:
    void OnLine(int nLine, std::string_view line, bool bCut) override;
    void OnElementLine(int nLine, std::string_view line, MenuElement element,
                       std::size_t nAt) override {
        m_checker.OnElementLine(nLine, line, element, nAt);
    }
    void OnConsumedLine(int nLine, std::string_view line, MenuLineUse use, MenuLineValue value,
                        std::size_t nAt) override {
        m_checker.OnConsumedLine(nLine, line, use, value, nAt);
    }
    void OnBranchOpened(int nLine, const CMenuBranch* pBranch) override {
        m_checker.OnBranchOpened(nLine, pBranch);
    }
    void OnBranchClosed(int nLine) override { m_checker.OnBranchClosed(nLine); }
    void OnStrayEndBranch(int nLine) override { m_checker.OnStrayEndBranch(nLine); }
    void OnItem(int nLine, const CMenuNode& item) override { m_checker.OnItem(nLine, item); }
    void OnOpenFailed(MenuOpenFailure failure, int nErrno) override {
        m_checker.OnOpenFailed(failure, nErrno);
    }
    void OnReadFailed(int nLine, int nErrno) override { m_checker.OnReadFailed(nLine, nErrno); }
    void OnReadStopped(int nLine, MenuReadBound bound) override {
        m_checker.OnReadStopped(nLine, bound);
    }

    // Only the first finding is worded; the others are counted.
    CMenuChecker m_checker{1};
    std::uint64_t m_nDigest = 0;
};
