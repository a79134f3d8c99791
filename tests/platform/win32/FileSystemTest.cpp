// What only the Win32 back end can be shown: names converted between UTF-8
// and UTF-16 exactly or not at all. The contract both back ends keep is in
// ../FileSystemTest.cpp.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Wide.h"
#include "processors/Pastas.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::TempDir;

// A path that is no exact UTF-8 is never opened under the name its lossy
// conversion would give, and a listed name that is no exact UTF-16 is
// never converted into another (Wine makes no such name to list).
TEST(Win32Files, NamesWhoseConversionIsNotExactAreNeverOpenedAsOthers) {
    TempDir dir;
    dir.Write("a\xEF\xBF\xBD-sit.xml", "U+FFFD");   // what "a\xE7-sit.xml" would become
    EXPECT_THROW(ReadPlainFile(dir.str() + "a\xE7-sit.xml", kMaxTreeFileBytes), Error);
    EXPECT_FALSE(PlainFileExists(dir.str() + "a\xE7-sit.xml"));
    EXPECT_EQ(win32::WidenExact("a\xE7"), std::nullopt);
    EXPECT_EQ(win32::NarrowExact(std::wstring(L"a") + wchar_t(0xD800)), std::nullopt);
}

}   // namespace
}   // namespace velmora::platform
