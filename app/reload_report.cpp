#include "app/reload_report.h"

#include <functional>
#include <string>

namespace {

// The digest lives only as long as the process, so the library's own hash of
// a line serves (fast, and no collision between two versions of one
// hand-edited file is worth guarding against); the lines' hashes are chained
// FNV fashion, so that their order counts.
constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

std::uint64_t Chain(std::uint64_t nDigest, std::uint64_t nValue) {
    return (nDigest ^ nValue) * kPrime;
}

// At most nMaxBytes bytes of text, never ending inside a UTF-8 sequence.
std::string WholeCharacters(std::string_view text, std::size_t nMaxBytes) {
    if (text.size() <= nMaxBytes) {
        return std::string(text);
    }
    std::size_t n = nMaxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    return std::string(text.substr(0, n));
}

std::string MoreText(std::size_t nMore) {
    return nMore == 0 ? std::string() : "and " + std::to_string(nMore) + " more";
}

} // namespace

bool CReloadReport::Read(const char* pszPath, CDynamicMenu& menu) {
    m_nDigest = Chain(kOffsetBasis, std::hash<std::string_view>{}(pszPath ? pszPath : ""));
    return Check(pszPath, menu);
}

void CReloadReport::OnLine(int nLine, std::string_view line, bool bCut) {
    m_nDigest = Chain(m_nDigest, std::hash<std::string_view>{}(line));
    m_nDigest = Chain(m_nDigest, (static_cast<std::uint64_t>(line.size()) << 1) | (bCut ? 1 : 0));
    CMenuChecker::OnLine(nLine, line, bCut);
}

std::string CReloadReport::BalloonTitle(std::string_view path) const {
    const std::size_t nSlash = path.find_last_of('/');
    return std::string(nSlash == std::string_view::npos ? path : path.substr(nSlash + 1));
}

std::string CReloadReport::BalloonText(std::size_t nMaxBytes) const {
    if (Findings().empty()) {
        return {};
    }
    const Finding& first = Findings().front();
    std::string more = MoreText(FindingCount() - 1);
    if (!more.empty()) {
        more = "\n" + more;
    }
    std::string text = "Line " + std::to_string(first.nLine) + ": " + first.strMessage;
    // A long message gives way to the count, which always fits.
    if (text.size() + more.size() > nMaxBytes) {
        const std::string ellipsis = "...";
        const std::size_t nRoom = nMaxBytes > more.size() + ellipsis.size()
                                      ? nMaxBytes - more.size() - ellipsis.size()
                                      : 0;
        text = WholeCharacters(text, nRoom) + ellipsis;
    }
    return WholeCharacters(text + more, nMaxBytes);
}

std::string CReloadReport::ErrorLine(std::string_view path) const {
    if (Findings().empty()) {
        return {};
    }
    const Finding& first = Findings().front();
    std::string line = std::string(path) + ":" + std::to_string(first.nLine) +
                       ": warning: " + first.strMessage + " [" + first.strKind + "]";
    const std::size_t nMore = FindingCount() - 1;
    if (nMore > 0) {
        line += " (" + MoreText(nMore) + "; kestro-menu-check " + std::string(path) +
                " lists them all)";
    }
    return line;
}
