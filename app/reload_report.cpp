#include "app/reload_report.h"

#include <string>

namespace {

// 64-bit FNV-1a: cheap next to reading the line, and no collision between
// two versions of one hand-edited file is worth guarding against.
constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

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
    m_nDigest = kOffsetBasis;
    const std::string_view path = pszPath ? pszPath : "";
    Feed(path.data(), path.size());
    Feed("", 1);
    return Check(pszPath, menu);
}

void CReloadReport::OnLine(int nLine, std::string_view line, bool bCut) {
    const std::uint64_t nSize = line.size();
    const unsigned char cut = bCut ? 1 : 0;
    Feed(&nSize, sizeof nSize);
    Feed(&cut, 1);
    Feed(line.data(), line.size());
    CMenuChecker::OnLine(nLine, line, bCut);
}

void CReloadReport::Feed(const void* pBytes, std::size_t nBytes) {
    const auto* p = static_cast<const unsigned char*>(pBytes);
    for (std::size_t i = 0; i < nBytes; ++i) {
        m_nDigest = (m_nDigest ^ p[i]) * kPrime;
    }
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
    std::string more = MoreText(Findings().size() - 1);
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
    const std::size_t nMore = Findings().size() - 1;
    if (nMore > 0) {
        line += " (" + MoreText(nMore) + "; kestro-menu-check " + std::string(path) +
                " lists them all)";
    }
    return line;
}
