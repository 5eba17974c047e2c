// Feeds arbitrary bytes to the resource compiler as a script, in memory: the
// parser must stop with a message or give tables the emitter can write,
// and never crash, hang or read out of bounds.
#include "tools/rc/emitter.h"
#include "tools/rc/parser.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char kHeader[] = "#ifndef IDS_H\n#define IDS_H\n#define IDS_A 1\n#define IDD_B (IDS_A + 99)\n"
                       "#ifndef IDC_STATIC\n#define IDC_STATIC (-1)\n#endif\n#endif\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string script(reinterpret_cast<const char*>(data), size);
    rc::Parser parser([&](const std::string& path) -> std::optional<std::string> {
        if (path == "fuzz.rc")
            return script;
        if (path.ends_with(".h"))
            return std::string(kHeader);
        if (path.ends_with(".bmp"))
            return "BM" + std::string(52, '\0');
        if (path.ends_with(".ico"))
            return std::string("\0\0\1\0\1\0", 6) + std::string(16, '\0');
        return std::nullopt;
    });
    rc::Script parsed;
    std::string error;
    if (parser.Parse("fuzz.rc", parsed, error))
        (void)rc::Emitter().Emit(parsed, "fuzz.rc");
    else if (error.empty())
        __builtin_trap(); // a failure always says why
    return 0;
}
