// A uniquely named file in the temporary directory holding given bytes,
// removed again when the object goes.
#pragma once

#include <string>
#include <string_view>

class TempFile {
public:
    explicit TempFile(std::string_view bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* Path() const { return m_strPath.c_str(); }

private:
    std::string m_strPath;
};
