// The library's string: narrow bytes of the system code page with C string
// semantics (the text ends at its first NUL), copied by value.
//
// Rules a caller may rely on: a NULL LPCTSTR reads as the empty text; an index
// or count outside the text is clamped (GetAt past the end gives '\0');
// GetBuffer keeps the current text and leaves room for at least the asked
// number of bytes plus a terminator; ReleaseBuffer(-1) takes the length up to
// the first NUL in the buffer.
#pragma once

#include "platform/winapi/types.h"

#include <cstdarg>
#include <string>

class CString {
public:
    CString() = default;
    CString(LPCTSTR psz) : m_str(psz ? psz : "") {}
    CString(LPCTSTR pch, int nLength);
    // A NUL character gives the empty text, as it would end a C string.
    CString(TCHAR ch, int nRepeat = 1);
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCTSTR psz);
    CString& operator=(TCHAR ch);

    operator LPCTSTR() const { return m_str.c_str(); }

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }

    TCHAR GetAt(int nIndex) const;
    TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, TCHAR ch);

    // Loads string nID of the module that holds it; FALSE (text unchanged)
    // when there is no such string.
    BOOL LoadString(UINT nID);

    // printf-style formatting into a text of any length.
    void Format(LPCTSTR lpszFormat, ...);
    void FormatV(LPCTSTR lpszFormat, va_list args);

    // Only the bytes a-z (A-Z) change; other bytes, multibyte sequences
    // included, are left alone.
    void MakeUpper();
    void MakeLower();

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    // Index of the first match, or -1.
    int Find(TCHAR ch) const;
    int Find(TCHAR ch, int nStart) const;
    int Find(LPCTSTR lpszSub) const;
    int Find(LPCTSTR lpszSub, int nStart) const;
    int ReverseFind(TCHAR ch) const;

    void TrimLeft();
    void TrimRight();

    // Byte comparison as strcmp; CompareNoCase folds a-z only.
    int Compare(LPCTSTR psz) const;
    int CompareNoCase(LPCTSTR psz) const;

    LPTSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);
    LPTSTR GetBufferSetLength(int nNewLength);

    CString& operator+=(const CString& s);
    CString& operator+=(LPCTSTR psz);
    CString& operator+=(TCHAR ch);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCTSTR b);
    friend CString operator+(LPCTSTR a, const CString& b);
    friend CString operator+(const CString& a, TCHAR b);
    friend CString operator+(TCHAR a, const CString& b);

private:
    std::string m_str;
};

inline bool operator==(const CString& a, const CString& b) {
    return a.Compare(b) == 0;
}
inline bool operator==(const CString& a, LPCTSTR b) {
    return a.Compare(b) == 0;
}
inline bool operator==(LPCTSTR a, const CString& b) {
    return b.Compare(a) == 0;
}
inline bool operator!=(const CString& a, const CString& b) {
    return a.Compare(b) != 0;
}
inline bool operator!=(const CString& a, LPCTSTR b) {
    return a.Compare(b) != 0;
}
inline bool operator!=(LPCTSTR a, const CString& b) {
    return b.Compare(a) != 0;
}
inline bool operator<(const CString& a, const CString& b) {
    return a.Compare(b) < 0;
}
inline bool operator<(const CString& a, LPCTSTR b) {
    return a.Compare(b) < 0;
}
inline bool operator<(LPCTSTR a, const CString& b) {
    return b.Compare(a) > 0;
}
inline bool operator>(const CString& a, const CString& b) {
    return a.Compare(b) > 0;
}
inline bool operator>(const CString& a, LPCTSTR b) {
    return a.Compare(b) > 0;
}
inline bool operator>(LPCTSTR a, const CString& b) {
    return b.Compare(a) < 0;
}
inline bool operator<=(const CString& a, const CString& b) {
    return a.Compare(b) <= 0;
}
inline bool operator<=(const CString& a, LPCTSTR b) {
    return a.Compare(b) <= 0;
}
inline bool operator<=(LPCTSTR a, const CString& b) {
    return b.Compare(a) >= 0;
}
inline bool operator>=(const CString& a, const CString& b) {
    return a.Compare(b) >= 0;
}
inline bool operator>=(const CString& a, LPCTSTR b) {
    return a.Compare(b) >= 0;
}
inline bool operator>=(LPCTSTR a, const CString& b) {
    return b.Compare(a) <= 0;
}
