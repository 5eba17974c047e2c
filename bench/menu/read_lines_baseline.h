// What reading a definition file costs at the least: the file read in the
// reader's own blocks and each LF found, nothing done with the lines. Both
// menu benchmarks measure against it.
#pragma once

#include "menu/menu_line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

// The number of LFs in the file at pszPath; -1 when it cannot be opened.
inline int64_t CountLinesOf(const char* pszPath, std::vector<char>& block) {
    block.resize(CMenuLineReader::DEFAULT_BLOCK_SIZE);
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    int64_t nLines = 0;
    ssize_t nRead;
    while ((nRead = read(fd, block.data(), block.size())) > 0) {
        const char* p = block.data();
        const char* pEnd = p + nRead;
        while (const void* pLf = std::memchr(p, '\n', static_cast<size_t>(pEnd - p))) {
            ++nLines;
            p = static_cast<const char*>(pLf) + 1;
        }
    }
    close(fd);
    return nLines;
}
