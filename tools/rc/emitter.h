// Writes a Script as one C++ source file: the kres tables, the picture files
// byte for byte, and a static registration of the module as the program's.
#pragma once

#include "tools/rc/script.h"

#include <string>

namespace rc {

class Emitter {
public:
    // source names the script in the generated file's opening comment.
    std::string Emit(const Script& script, const std::string& source) const;

private:
    void Strings(const Script& script, std::string& out) const;
    void Menus(const Script& script, std::string& out) const;
    void Dialogs(const Script& script, std::string& out) const;
    void Blobs(const std::vector<BlobResource>& blobs, const char* kind, std::string& out) const;
    void Version(const Script& script, std::string& out) const;
};

} // namespace rc
