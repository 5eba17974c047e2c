#include "app/reload_report.h"

#include <cstring>
#include <string>

namespace {

// The digest lives only as long as the process, and no collision between two
// versions of one hand-edited file is worth guarding against; what counts is
// that it costs next to nothing per line. The bytes go in eight at a time,
// each word folded in by a multiply and a shift, both of which can be undone:
// for a given digest so far, two different words always give two different
// digests. A line's length follows its bytes, so that where lines end counts.
constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;

std::uint64_t Fold(std::uint64_t nDigest, std::uint64_t nWord) {
    nDigest = (nDigest ^ nWord) * kMultiplier;
    return nDigest ^ (nDigest >> 29);
}

std::uint64_t Load64(const char* p) {
    std::uint64_t n;
    std::memcpy(&n, p, sizeof n);
    return n;
}

std::uint64_t Load32(const char* p) {
    std::uint32_t n;
    std::memcpy(&n, p, sizeof n);
    return n;
}

// Every byte reaches the digest, the last ones through a word that may
// overlap the one before it; together with the length that follows, the
// words tell two lines apart. Each word is also asked whether it holds what
// the checker words a finding for, so that no second pass over the line is
// needed for that.
template <class Look>
std::uint64_t FoldBytes(std::uint64_t nDigest, std::string_view bytes, Look look) {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    const auto Take = [&nDigest, &look](std::uint64_t nWord) {
        look(nWord);
        nDigest = Fold(nDigest, nWord);
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            Take(Load64(p + i));
        Take(Load64(p + n - 8));
    } else if (n >= 4) {
        Take((Load32(p) << 32) | Load32(p + n - 4));
    } else if (n > 0) {
        // The bytes no line byte fills are 0xFF, which the look passes over.
        const auto Byte = [p](std::size_t i) { return static_cast<unsigned char>(p[i]); };
        Take(0xFFFFFFFFFF000000ull | (std::uint64_t{Byte(0)} << 16) | (Byte(n / 2) << 8) |
             Byte(n - 1));
    }
    return nDigest;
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
    const std::string_view path = pszPath ? pszPath : "";
    m_nDigest = Fold(FoldBytes(kOffsetBasis, path, [](std::uint64_t) {}), path.size());
    return m_checker.Finish(pszPath, menu.LoadFromFile(pszPath, this));
}

void CReloadReport::OnLine(int nLine, std::string_view line, bool bCut) {
    bool bFinding = false;
    const auto Look = [&bFinding](std::uint64_t nWord) {
        bFinding = bFinding || CMenuChecker::WordHoldsLineFinding(nWord);
    };
    m_nDigest = Fold(FoldBytes(m_nDigest, line, Look),
                     (static_cast<std::uint64_t>(line.size()) << 1) | (bCut ? 1 : 0));
    // What the checker's own OnLine would find, told by the words above.
    if (bCut || bFinding)
        m_checker.CheckLineBytes(nLine, line, bCut);
}

std::string CReloadReport::BalloonTitle(std::string_view path) const {
    const std::size_t nSlash = path.find_last_of('/');
    return std::string(nSlash == std::string_view::npos ? path : path.substr(nSlash + 1));
}

std::string CReloadReport::BalloonText(std::size_t nMaxBytes) const {
    const CMenuChecker::Finding* pHeadline = m_checker.Headline();
    if (!pHeadline) {
        return {};
    }
    const CMenuChecker::Finding& headline = *pHeadline;
    std::string more = MoreText(FindingCount() - 1);
    if (!more.empty()) {
        more = "\n" + more;
    }
    std::string text = "Line " + std::to_string(headline.nLine) + ": " + headline.strMessage;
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
    const CMenuChecker::Finding* pHeadline = m_checker.Headline();
    if (!pHeadline) {
        return {};
    }
    const CMenuChecker::Finding& headline = *pHeadline;
    std::string line = std::string(path) + ":" + std::to_string(headline.nLine) +
                       ": warning: " + headline.strMessage + " [" + headline.strKind + "]";
    const std::size_t nMore = FindingCount() - 1;
    if (nMore > 0) {
        line += " (" + MoreText(nMore) + "; kestro-menu-check " + std::string(path) +
                " lists them all)";
    }
    return line;
}
