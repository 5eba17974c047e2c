// The lines of a menu definition file, one at a time: from a file read in
// large blocks through a bounded buffer, or from a stream.
//
// A line is the run of bytes up to the next LF; the LF goes, and so does one
// CR right in front of it (or in front of the end of the input). A line keeps
// at most MAX_LINE_LENGTH bytes; the rest of a longer one is passed over
// without being held, however long it is. The input's last bytes make a line
// even without an LF.
//
// Only a regular file is read, and only as far as the size it had when it was
// opened and at most MAX_FILE_BYTES of it, so that neither a FIFO or a device
// nor a file that keeps growing or has no end can hold the reader up. The
// line that bound cuts is not handed out. This is the one file of the menu tree that speaks to the
// system directly: the standard library cannot open a file without blocking
// nor tell a regular file from a FIFO once it is open.
#pragma once

#include "menu/menu_read_observer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string_view>

class CMenuLineReader {
public:
    static constexpr size_t MAX_LINE_LENGTH = 1023;
    static constexpr size_t DEFAULT_BLOCK_SIZE = 64 * 1024;
    // Room for the longest kept line, a CR and one byte that tells an
    // over-long line apart.
    static constexpr size_t MIN_BLOCK_SIZE = MAX_LINE_LENGTH + 2;
    // What is read of a file at most: room for CDynamicMenu::MAX_ENTRIES
    // entries of 80 bytes of lines each, a name, a COMMENT and a FUNCTION.
    static constexpr std::uint64_t MAX_FILE_BYTES = std::uint64_t{16} << 20;

    // For a file opened later with Open, read nBlockSize bytes at a time
    // (kept between MIN_BLOCK_SIZE and DEFAULT_BLOCK_SIZE).
    explicit CMenuLineReader(size_t nBlockSize = DEFAULT_BLOCK_SIZE);
    // For the lines of a stream, read up to each LF as they are asked for.
    explicit CMenuLineReader(std::istream& in);
    ~CMenuLineReader();
    CMenuLineReader(const CMenuLineReader&) = delete;
    CMenuLineReader& operator=(const CMenuLineReader&) = delete;

    // Opens a regular file for reading without blocking; false, with
    // OpenFailure() and Error() telling why, for anything else.
    bool Open(const char* pszPath);
    MenuOpenFailure OpenFailure() const { return m_failure; }
    // The errno of a failed open or read; 0 when there was none.
    int Error() const { return m_nErrno; }

    // The next line; false, with Line() empty, when no line could be read.
    // A line that lies whole in the block is taken here, without a call;
    // anything else (a stream, the end of a block, an over-long line) goes
    // the long way.
    bool ReadLine() {
        const char* pBegin = m_pBlock + m_nBegin;
        const void* pLf = std::memchr(pBegin, '\n', m_nEnd - m_nBegin);
        if (!pLf)
            return ReadLineSlowly();
        size_t nLength = static_cast<size_t>(static_cast<const char*>(pLf) - pBegin);
        m_nBegin += nLength + 1;
        return Take(pBegin, nLength);
    }
    // Valid until the next ReadLine.
    std::string_view Line() const { return {m_pLine, m_nLineLength}; }
    // The line was longer than what is kept.
    bool LineCut() const { return m_bLineCut; }
    // Lines read so far; the number of the current line.
    int LineNumber() const { return m_nLineNumber; }
    // False once no more lines can come: for a stream, as soon as it is no
    // longer good; for a file, once ReadLine has found nothing more.
    bool More() const;
    // A read failed; the line it cut short was not handed out.
    bool ReadFailed() const { return m_bReadFailed; }
    // The file was larger than MAX_FILE_BYTES and reading ended there: the
    // lines from LineNumber() + 1 on were not handed out.
    bool Truncated() const { return m_bTruncated; }

private:
    bool ReadLineSlowly();
    bool ReadStreamLine();
    bool Take(const char* pBegin, size_t nLength) {
        ++m_nLineNumber;
        if (nLength > 0 && pBegin[nLength - 1] == '\r')
            --nLength;
        m_bLineCut = nLength > MAX_LINE_LENGTH;
        m_pLine = pBegin;
        m_nLineLength = m_bLineCut ? MAX_LINE_LENGTH : nLength;
        return true;
    }
    bool TakeLong();
    void Refill();
    // No more lines come.
    void Exhaust();

    std::istream* m_pStream = nullptr;
    int m_fd = -1;
    size_t m_nCapacity;
    // The block buffer, taken from the heap once the file is open, sized to
    // the file when it is small. Until then m_pBlock points at m_szLine,
    // with nothing in it to read.
    std::unique_ptr<char[]> m_pBuffer;
    char* m_pBlock = m_szLine;
    size_t m_nBegin = 0; // unread bytes are [m_nBegin, m_nEnd)
    size_t m_nEnd = 0;
    // Bytes still to read of the size the file had when it was opened, up
    // to MAX_FILE_BYTES.
    std::uint64_t m_nRemaining = 0;
    // The file was larger than MAX_FILE_BYTES when it was opened.
    bool m_bOverBound = false;
    bool m_bInputEnded = false;
    // The input ended at MAX_FILE_BYTES, not at the file's end: what is left
    // unread of the line being read is not handed out.
    bool m_bCutAtBound = false;
    bool m_bExhausted = false;
    bool m_bReadFailed = false;
    bool m_bTruncated = false;
    MenuOpenFailure m_failure = MenuOpenFailure::Other;
    int m_nErrno = 0;

    const char* m_pLine = m_szLine;
    size_t m_nLineLength = 0;
    bool m_bLineCut = false;
    int m_nLineNumber = 0;
    // A stream's lines, and the kept part of a file's over-long line, which
    // outlives the blocks it came in.
    char m_szLine[MAX_LINE_LENGTH + 3] = {};
};
