/*
 * Creates a file under a unique name, fills it in the constructor and deletes it in the
 * destructor; failures to create or write throw.
 */
#include "tests/support/temp_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

TempFile::TempFile(std::string_view bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestro-menu-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    // mkstemp has put the real name into pattern by now.
    m_strPath = pattern;
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("write failed");
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

TempFile::~TempFile() {
    std::remove(m_strPath.c_str());
}
