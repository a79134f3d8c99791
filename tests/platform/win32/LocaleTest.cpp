// Where the Win32 back end reads the user's settings: the user's own, under
// Wine. The formatting both back ends share is in ../LocaleTest.cpp.
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/Wide.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;
namespace fs = std::filesystem;
using test::TempDir;

// The version line's date and time, and the counters' grouping, come from
// the user's settings: a file last written on 25 March 2019 at 14:37:22
// reads as each locale writes it. scripts/windows.sh runs the tests with
// Brazilian settings; the other rows say what another workstation shows.
TEST(Locale, TheVersionLineAndCountersFollowTheUsersSettings) {
    struct Case {
        const wchar_t* locale;
        const char* dateTime;
        const char* thousands;
    };
    const Case cases[] = {
        {L"pt-BR", "25/03/2019 14:37:22", "1.234.567"},
        {L"en-US", "3/25/2019 2:37:22 PM", "1,234,567"},
    };
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = L"";
    ASSERT_GT(::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
    const Case* expected = nullptr;
    for (const Case& c : cases)
        if (std::wstring(name) == c.locale) expected = &c;
    if (!expected) GTEST_SKIP() << "no expectations for the locale " << Narrow(name);

    TempDir folder;
    const std::string file = folder.Native("velmoraMonitorMDFe.exe");
    std::ofstream(fs::path(Widen(file))) << "program";
    SYSTEMTIME local{2019, 3, 1, 25, 14, 37, 22, 0}, utc{};
    ASSERT_TRUE(::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
    FILETIME written{};
    ASSERT_TRUE(::SystemTimeToFileTime(&utc, &written));
    {
        platform::win32::UniqueHandle handle(::CreateFileW(Widen(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(handle);
        ASSERT_TRUE(::SetFileTime(handle.Get(), nullptr, nullptr, &written));
    }
    const auto when = platform::LastWriteTime(file);
    ASSERT_TRUE(when);
    const platform::ScopedLocale users(platform::UserLocale());
    EXPECT_EQ(platform::FormatShortDate(*when) + " " + platform::FormatLongTime(*when), expected->dateTime);
    EXPECT_EQ(platform::FormatThousands(1234567), expected->thousands);
}

}   // namespace
}   // namespace velmora
