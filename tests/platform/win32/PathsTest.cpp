// On Windows the program's paths are the system's: what only the Win32 back
// end does with them. What both systems share is in ../PathsTest.cpp.
#include "platform/Paths.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

// On Windows the program's paths are the system's: only the separators are
// made Windows' own, and no letter case is looked up.
TEST(ToNative, IsThePathItselfWithWindowsSeparators) {
    EXPECT_EQ(ToNative("C:\\MDFe\\123\\Retorno"), "C:\\MDFe\\123\\Retorno");
    EXPECT_EQ(ToNative("c:/mdfe/123/retorno/A.XML"), "c:\\mdfe\\123\\retorno\\A.XML");
    EXPECT_EQ(ToNative("\\\\srv\\share\\Dados"), "\\\\srv\\share\\Dados");
}
}   // namespace
}   // namespace velmora::platform
