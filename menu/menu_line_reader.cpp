#include "menu/menu_line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

MenuOpenFailure FailureOf(int nErrno) {
    switch (nErrno) {
    case ENOENT:
    case ENOTDIR:
        return MenuOpenFailure::Missing;
    case EACCES:
    case EPERM:
        return MenuOpenFailure::NoPermission;
    case EISDIR:
        return MenuOpenFailure::Directory;
    case ENXIO: // a socket, or a device with nothing behind it
        return MenuOpenFailure::NotRegularFile;
    default:
        return MenuOpenFailure::Other;
    }
}

} // namespace

CMenuLineReader::CMenuLineReader(size_t nBlockSize)
    : m_nCapacity(std::clamp(nBlockSize, MIN_BLOCK_SIZE, DEFAULT_BLOCK_SIZE)) {}

CMenuLineReader::CMenuLineReader(std::istream& in) : m_pStream(&in), m_nCapacity(0) {}

CMenuLineReader::~CMenuLineReader() {
    if (m_fd >= 0)
        close(m_fd);
}

// O_NONBLOCK keeps the open of a FIFO without a writer from waiting for one;
// once the file is known to be a regular one, reading it blocks as usual.
bool CMenuLineReader::Open(const char* pszPath) {
    m_nErrno = 0;
    int fd = open(pszPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_nErrno = errno;
        m_failure = FailureOf(m_nErrno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        m_nErrno = errno;
        m_failure = MenuOpenFailure::Other;
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        m_failure =
            S_ISDIR(st.st_mode) ? MenuOpenFailure::Directory : MenuOpenFailure::NotRegularFile;
        close(fd);
        return false;
    }
    int nFlags = fcntl(fd, F_GETFL);
    if (nFlags != -1)
        fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK);
    m_fd = fd;
    m_nRemaining = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    m_bOverBound = m_nRemaining > MAX_FILE_BYTES;
    m_nRemaining = std::min(m_nRemaining, MAX_FILE_BYTES);
    // A small file gets a buffer of its own size and is read in one go.
    if (m_nRemaining < m_nCapacity)
        m_nCapacity = std::max(static_cast<size_t>(m_nRemaining) + 1, MIN_BLOCK_SIZE);
    m_pBuffer.reset(new char[m_nCapacity]);
    m_pBlock = m_pBuffer.get();
    m_bInputEnded = m_nRemaining == 0;
    return true;
}

bool CMenuLineReader::More() const {
    if (m_pStream)
        return m_pStream->good();
    return m_fd >= 0 && !m_bExhausted;
}

bool CMenuLineReader::ReadLineSlowly() {
    m_pLine = m_szLine;
    m_nLineLength = 0;
    m_bLineCut = false;
    if (m_pStream)
        return ReadStreamLine();
    if (m_fd < 0 || m_bExhausted)
        return false;
    for (;;) {
        const char* pBegin = m_pBlock + m_nBegin;
        size_t nAvail = m_nEnd - m_nBegin;
        if (const void* pLf = std::memchr(pBegin, '\n', nAvail)) {
            size_t nLength = static_cast<size_t>(static_cast<const char*>(pLf) - pBegin);
            m_nBegin += nLength + 1;
            return Take(pBegin, nLength);
        }
        // No LF within more bytes than a line keeps: whatever follows, only
        // the head of this line is kept.
        if (nAvail > MAX_LINE_LENGTH)
            return TakeLong();
        if (m_bInputEnded) {
            // A read that failed, or the bound, cut this line short; it is
            // not used.
            if (nAvail == 0 || m_bReadFailed || m_bCutAtBound) {
                Exhaust();
                return false;
            }
            m_nBegin = m_nEnd;
            return Take(pBegin, nAvail);
        }
        Refill();
    }
}

// The head goes to m_szLine, since the blocks that follow overwrite the
// buffer; the rest is passed over block by block, up to its LF or the end.
bool CMenuLineReader::TakeLong() {
    std::memcpy(m_szLine, m_pBlock + m_nBegin, MAX_LINE_LENGTH);
    m_nBegin += MAX_LINE_LENGTH;
    size_t nRest = 0;
    char cLast = m_szLine[MAX_LINE_LENGTH - 1];
    for (;;) {
        const char* pBegin = m_pBlock + m_nBegin;
        size_t nAvail = m_nEnd - m_nBegin;
        if (const void* pLf = std::memchr(pBegin, '\n', nAvail)) {
            size_t nLength = static_cast<size_t>(static_cast<const char*>(pLf) - pBegin);
            if (nLength > 0)
                cLast = pBegin[nLength - 1];
            nRest += nLength;
            m_nBegin += nLength + 1;
            break;
        }
        if (nAvail > 0)
            cLast = pBegin[nAvail - 1];
        nRest += nAvail;
        m_nBegin = m_nEnd;
        if (m_bInputEnded) {
            if (m_bReadFailed || m_bCutAtBound) {
                Exhaust();
                return false;
            }
            break;
        }
        Refill();
    }
    ++m_nLineNumber;
    // A line of exactly MAX_LINE_LENGTH bytes and its CR is kept whole.
    m_bLineCut = !(nRest == 1 && cLast == '\r');
    m_pLine = m_szLine;
    m_nLineLength = MAX_LINE_LENGTH;
    return true;
}

// Moves the unread bytes (less than a line's worth) to the front and reads
// what fits behind them, never past the size the file had when it was opened.
void CMenuLineReader::Refill() {
    size_t nAvail = m_nEnd - m_nBegin;
    if (m_nBegin > 0) {
        std::memmove(m_pBlock, m_pBlock + m_nBegin, nAvail);
        m_nBegin = 0;
        m_nEnd = nAvail;
    }
    size_t nWant = m_nCapacity - m_nEnd;
    if (m_nRemaining < nWant)
        nWant = static_cast<size_t>(m_nRemaining);
    ssize_t nRead;
    do {
        nRead = read(m_fd, m_pBlock + m_nEnd, nWant);
    } while (nRead < 0 && errno == EINTR);
    if (nRead < 0) {
        m_nErrno = errno;
        m_bReadFailed = true;
        m_bInputEnded = true;
        return;
    }
    m_nEnd += static_cast<size_t>(nRead);
    m_nRemaining -= static_cast<std::uint64_t>(nRead);
    // A file that shrank since it was opened ends where it ends now.
    if (nRead == 0 || m_nRemaining == 0)
        m_bInputEnded = true;
    if (nRead != 0 && m_nRemaining == 0)
        m_bCutAtBound = m_bOverBound;
}

void CMenuLineReader::Exhaust() {
    m_bExhausted = true;
    m_bTruncated = m_bCutAtBound;
}

// The stream is read up to each LF as the line is asked for and no further,
// so that what follows an element stays in the stream.
bool CMenuLineReader::ReadStreamLine() {
    std::istream& in = *m_pStream;
    in.getline(m_szLine, sizeof m_szLine);
    std::streamsize nRead = in.gcount();
    if (nRead == 0 || in.bad())
        return false;
    ++m_nLineNumber;
    size_t nLength;
    bool bCut = false;
    if (in.fail()) {
        // The buffer filled before an LF came: the line goes on.
        in.clear(in.rdstate() & ~std::ios::failbit);
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        nLength = sizeof m_szLine - 1;
        bCut = true;
    } else if (in.eof()) {
        nLength = static_cast<size_t>(nRead);
    } else {
        nLength = static_cast<size_t>(nRead) - 1;
    }
    if (!bCut && nLength > 0 && m_szLine[nLength - 1] == '\r')
        --nLength;
    m_bLineCut = nLength > MAX_LINE_LENGTH;
    m_nLineLength = std::min(nLength, MAX_LINE_LENGTH);
    return true;
}
