/*
 * Keeps the text in a std::string and applies C string rules on top. The constructors, SetAt,
 * FormatV and += keep NULs out of m_str, so that GetLength agrees with strlen. GetBuffer and
 * GetBufferSetLength may pad with NULs, so ReleaseBuffer has to follow them before the length
 * means anything again. Out-of-range counts go through Clamp, and NULL pointers mostly through
 * OrEmpty.
 */
#include "platform/classlib/cstring.h"

#include "platform/winapi/ascii.h"

#include "platform/classlib/afx_functions.h"
#include "platform/winapi/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

LPCTSTR OrEmpty(LPCTSTR psz) {
    return psz ? psz : "";
}

// The sign is tested before the cast, since -1 as size_t would be huge: Clamp(-1, 4) is 0 and
// Clamp(10, 4) is 4.
std::size_t Clamp(int n, std::size_t limit) {
    return n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), limit);
}

// A fixed list instead of isspace, so the locale has no say and bytes above 127 are not blanks.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

// pch needs no terminator within nLength bytes. The five bytes "ab", NUL, "cd" give "ab"; NULL or
// a length of 0 or less gives the empty text.
CString::CString(LPCTSTR pch, int nLength) {
    if (pch && nLength > 0) {
        // The text still ends at a NUL inside the given length.
        const void* nul = std::memchr(pch, 0, static_cast<std::size_t>(nLength));
        const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - pch)
                                  : static_cast<std::size_t>(nLength);
        m_str.assign(pch, n);
    }
}

CString::CString(TCHAR ch, int nRepeat) {
    if (ch != '\0' && nRepeat > 0) {
        m_str.assign(static_cast<std::size_t>(nRepeat), ch);
    }
}

CString& CString::operator=(LPCTSTR psz) {
    m_str = OrEmpty(psz);
    return *this;
}

// Going through the TCHAR constructor makes a NUL empty the text.
CString& CString::operator=(TCHAR ch) {
    *this = CString(ch);
    return *this;
}

TCHAR CString::GetAt(int nIndex) const {
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_str.size()) {
        return '\0';
    }
    return m_str[static_cast<std::size_t>(nIndex)];
}

// Storing a NUL cuts the text: SetAt(2, '\0') on "abcd" leaves "ab". An index equal to the length
// is ignored, so this cannot append.
void CString::SetAt(int nIndex, TCHAR ch) {
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_str.size()) {
        return;
    }
    if (ch == '\0') {
        m_str.resize(static_cast<std::size_t>(nIndex));
    } else {
        m_str[static_cast<std::size_t>(nIndex)] = ch;
    }
}

// The block number is counted from 1: string 100 is in block (100 >> 4) + 1 = 7.
BOOL CString::LoadString(UINT nID) {
    // Strings are stored in blocks of sixteen; the block is the resource.
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE((nID >> 4) + 1), RT_STRING);
    // A string resource holds at most 65535 characters; grow until it fits.
    // The copy never splits a UTF-8 character, so a text cut short may stop up
    // to three bytes before the buffer's end: only a text shorter than that is
    // known to be whole.
    std::vector<char> buffer(256);
    for (;;) {
        const int n = ::LoadStringA(hInst, nID, buffer.data(), static_cast<int>(buffer.size()));
        if (n <= 0) {
            return FALSE;
        }
        // With 256 bytes a result of 251 is accepted, while 252 might be cut short and doubles the
        // buffer. The size test first holds at 524288 bytes, which bounds the loop.
        if (static_cast<std::size_t>(n) + 4 < buffer.size() || buffer.size() > 65536 * 4) {
            m_str.assign(buffer.data(), std::min(static_cast<std::size_t>(n), buffer.size() - 1));
            return TRUE;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void CString::Format(LPCTSTR lpszFormat, ...) {
    va_list args;
    va_start(args, lpszFormat);
    FormatV(lpszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCTSTR lpszFormat, va_list args) {
    if (!lpszFormat) {
        m_str.clear();
        return;
    }
    // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real
    // formatting.
    va_list probe;
    va_copy(probe, args);
    const int n = std::vsnprintf(nullptr, 0, lpszFormat, probe);
    va_end(probe);
    if (n <= 0) {
        m_str.clear();
        return;
    }
    // Formatting into a separate string lets the current text be one of the arguments, since m_str
    // is replaced only at the end.
    std::string out(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, lpszFormat, args);
    // A %c of NUL would end the text there.
    out.resize(std::strlen(out.c_str()));
    m_str = std::move(out);
}

void CString::MakeUpper() {
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), KAsciiUpper);
}

void CString::MakeLower() {
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), KAsciiLower);
}

CString CString::Left(int nCount) const {
    return CString(m_str.substr(0, Clamp(nCount, m_str.size())).c_str());
}

CString CString::Mid(int nFirst) const {
    return Mid(nFirst, GetLength());
}

// The start is clamped first, so the subtraction cannot wrap. Mid(2, 10) on "abcd" starts at 2,
// takes min(10, 2) = 2 bytes and gives "cd".
CString CString::Mid(int nFirst, int nCount) const {
    const std::size_t first = Clamp(nFirst, m_str.size());
    return CString(m_str.substr(first, Clamp(nCount, m_str.size() - first)).c_str());
}

// n is at most the size, so a count that is too large gives the whole text.
CString CString::Right(int nCount) const {
    const std::size_t n = Clamp(nCount, m_str.size());
    return CString(m_str.substr(m_str.size() - n).c_str());
}

int CString::Find(TCHAR ch) const {
    return Find(ch, 0);
}

int CString::Find(TCHAR ch, int nStart) const {
    if (ch == '\0' || nStart < 0) {
        return -1;
    }
    const std::size_t i = m_str.find(ch, static_cast<std::size_t>(nStart));
    return i == std::string::npos ? -1 : static_cast<int>(i);
}

int CString::Find(LPCTSTR lpszSub) const {
    return Find(lpszSub, 0);
}

// A start equal to the length is allowed: an empty lpszSub matches there, so Find("", 3) on "abc"
// gives 3.
int CString::Find(LPCTSTR lpszSub, int nStart) const {
    if (!lpszSub || nStart < 0 || static_cast<std::size_t>(nStart) > m_str.size()) {
        return -1;
    }
    const std::size_t i = m_str.find(lpszSub, static_cast<std::size_t>(nStart));
    return i == std::string::npos ? -1 : static_cast<int>(i);
}

int CString::ReverseFind(TCHAR ch) const {
    if (ch == '\0') {
        return -1;
    }
    const std::size_t i = m_str.rfind(ch);
    return i == std::string::npos ? -1 : static_cast<int>(i);
}

void CString::TrimLeft() {
    const auto it = std::find_if_not(m_str.begin(), m_str.end(), IsBlank);
    m_str.erase(m_str.begin(), it);
}

void CString::TrimRight() {
    while (!m_str.empty() && IsBlank(m_str.back())) {
        m_str.pop_back();
    }
}

int CString::Compare(LPCTSTR psz) const {
    return std::strcmp(m_str.c_str(), OrEmpty(psz));
}

// Bytes compare as unsigned, so those above 127 sort after ASCII as in strcmp. Equal bytes that
// are both 0 end the loop with 0; "ABC" against "abd" gives 'c' - 'd' = -1.
int CString::CompareNoCase(LPCTSTR psz) const {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(OrEmpty(psz));
    for (;; ++a, ++b) {
        const int ca = static_cast<unsigned char>(KAsciiLower(static_cast<char>(*a)));
        const int cb = static_cast<unsigned char>(KAsciiLower(static_cast<char>(*b)));
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
}

// It grows but never shrinks. GetBuffer(10) on "abc" makes the length 10 with seven NULs, and
// ReleaseBuffer() brings it back to 3 if nothing was written. Later changes to the text may
// invalidate the pointer.
LPTSTR CString::GetBuffer(int nMinBufLength) {
    // std::string keeps a terminator after size(), so the caller may write
    // nMinBufLength bytes and one NUL.
    if (nMinBufLength > 0 && static_cast<std::size_t>(nMinBufLength) > m_str.size()) {
        m_str.resize(static_cast<std::size_t>(nMinBufLength), '\0');
    }
    return m_str.data();
}

// With "abc" and a NUL in the buffer, ReleaseBuffer(5) keeps 3 bytes and ReleaseBuffer(2) keeps 2.
void CString::ReleaseBuffer(int nNewLength) {
    const void* nul = std::memchr(m_str.data(), 0, m_str.size());
    const std::size_t upToNul =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - m_str.data()) : m_str.size();
    // A length past the buffer or past a NUL cannot be kept under C string rules.
    const std::size_t n =
        nNewLength < 0 ? upToNul : std::min(upToNul, static_cast<std::size_t>(nNewLength));
    m_str.resize(n);
}

// Unlike GetBuffer this also shortens the text, so the old content may be lost.
LPTSTR CString::GetBufferSetLength(int nNewLength) {
    m_str.resize(nNewLength > 0 ? static_cast<std::size_t>(nNewLength) : 0, '\0');
    return m_str.data();
}

CString& CString::operator+=(const CString& s) {
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(LPCTSTR psz) {
    m_str += OrEmpty(psz);
    return *this;
}

CString& CString::operator+=(TCHAR ch) {
    if (ch != '\0') {
        m_str += ch;
    }
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCTSTR b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCTSTR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, TCHAR b) {
    CString r(a);
    r += b;
    return r;
}

// A NUL on the left makes r empty, so the result is just b.
CString operator+(TCHAR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
