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

#include "tools/menu_check/menu_checker.h"

#include <cstdint>
#include <string>
#include <string_view>

class CReloadReport : public CMenuChecker {
public:
    // Only the first finding is worded; the others are counted.
    CReloadReport() : CMenuChecker(1) {}

    // Reads the file into menu, as the timer's reload does. False when the
    // file cannot be read, or stopped being readable halfway: there is then
    // nothing to report and no digest.
    bool Read(const char* pszPath, CDynamicMenu& menu);

    std::uint64_t Digest() const { return m_nDigest; }

    // The balloon's title: the file's name, without its folder.
    std::string BalloonTitle(std::string_view path) const;
    // The first finding with its line, and how many more there are; at most
    // nMaxBytes bytes of whole characters.
    std::string BalloonText(std::size_t nMaxBytes) const;
    // One line for standard error: the first finding as the checker words
    // it, how many more there are, and how to see them all.
    std::string ErrorLine(std::string_view path) const;

    void OnLine(int nLine, std::string_view line, bool bCut) override;

private:
    std::uint64_t m_nDigest = 0;
};
