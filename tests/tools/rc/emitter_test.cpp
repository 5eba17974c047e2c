// What the emitter writes around the tables: nothing taken from a script may
// leave a comment or a literal and become code.
#include "tools/rc/emitter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(RcEmitter, NamesWithLineBreaksStayInsideTheirComments) {
    rc::Script script;
    script.bitmaps.push_back({1, "pic\nint injected = 1;\r.bmp", "BM"});
    std::string out = rc::Emitter().Emit(script, "x\nint alsoInjected;.rc");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("njected") != std::string::npos) {
            EXPECT_EQ(line.rfind("//", 0), 0u) << line;
        }
        EXPECT_EQ(line.find('\r'), std::string::npos);
    }
    EXPECT_NE(out.find("// pic?int injected = 1;?.bmp"), std::string::npos) << out;
}

} // namespace
