// The launcher that the first run puts on a Linux desktop: its Exec value
// must start the program whatever its path holds.
#include <gtest/gtest.h>

#include "platform/posix/DesktopEntry.h"

namespace velmora::platform {
namespace {

TEST(DesktopExecValue, QuotedAndEscapedForDesktopEntries) {
    struct Case {
        const char* program;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/velmora/velmoraMonitorMDFe", R"("/opt/velmora/velmoraMonitorMDFe")"},
        {"/opt/meu sistema/prog", R"("/opt/meu sistema/prog")"},
        {"/opt/a$b`c/prog", R"("/opt/a\\$b\\`c/prog")"},
        {"/opt/a\"b/prog", R"("/opt/a\\"b/prog")"},
        {"/opt/a\\b/prog", R"("/opt/a\\\\b/prog")"},
        {"/opt/100%/prog", R"("/opt/100%%/prog")"},
    };
    for (const auto& c : cases) EXPECT_EQ(posix::DesktopExecValue(c.program), c.exec) << c.program;
}

}   // namespace
}   // namespace velmora::platform
