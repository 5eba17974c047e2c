// Arbitrary bytes as a settings store: what is read must be written back so
// that a second reading finds the same keys, values and kept lines, and a
// change must keep every line it does not touch.
#include "platform/winapi/registry_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

std::string Folded(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    KRegistryFile file = KRegistryFile::Parse(bytes);
    if (file.GetForm() != KRegistryFile::Form::Store) {
        return 0;
    }
    const std::string written = file.Serialize();
    const KRegistryFile again = KRegistryFile::Parse(written);
    Require(again.Dump() == file.Dump());
    Require(again.Serialize() == written);

    // A change to one value leaves every other line where it was.
    const KRegistryPath key = {"Software", "Dornhaven", "Kestro"};
    KRegistryFile changed = again;
    changed.SetValue(key, KRegistryValue{"ChkPath", 1, std::string(bytes.substr(0, 40))});
    const KRegistryFile reread = KRegistryFile::Parse(changed.Serialize());
    Require(reread.Dump() == changed.Dump());
    const KRegistryValue* v = reread.FindValue(key, "chkpath");
    Require(v && v->type == 1 && v->data == bytes.substr(0, 40));
    // Every other line of the first reading is still there, in its order.
    const std::string before = again.Dump();
    const std::string after = changed.Dump();
    std::size_t at = 0;
    for (std::size_t from = 0; from < before.size();) {
        const std::size_t end = before.find('\n', from) + 1;
        const std::string line = before.substr(from, end - from);
        from = end;
        if (Folded(line).find("value \"chkpath\"") != std::string::npos) {
            continue;
        }
        at = after.find(line, at);
        Require(at != std::string::npos);
        at += line.size();
    }
    return 0;
}
