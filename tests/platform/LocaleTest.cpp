// The locale service in both suites: the settings the version line and the
// counters are written with, from the environment on Linux and from the
// user's settings under Wine.
#ifndef _WIN32

#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <climits>
#include <ctime>

#include "tests/platform/Helpers.h"

namespace velmora::platform {
namespace {

using test::ScopedEnv;

const LocaleSettings kBrazil{"%d/%m/%Y", "%H:%M:%S", "."};
const LocaleSettings kComma{"%m/%d/%Y", "%I:%M:%S %p", ","};

TEST(Locale, FormatsWithTheInjectedSettings) {
    const LocalDateTime when{2015, 3, 10, 14, 5, 8};
    struct Case {
        LocaleSettings settings;
        std::string date, time, thousand;
    } cases[] = {
        {kBrazil, "10/03/2015", "14:05:08", "1.000"},
        {kComma, "03/10/2015", "02:05:08 PM", "1,000"},
    };
    for (const auto& c : cases) {
        ScopedLocale scoped(c.settings);
        EXPECT_EQ(FormatShortDate(when), c.date);
        EXPECT_EQ(FormatLongTime(when), c.time);
        EXPECT_EQ(FormatThousands(1000), c.thousand);
    }
    ScopedLocale brazil(kBrazil);
    EXPECT_EQ(FormatShortDate({2024, 2, 29, 0, 0, 0}) + " " + FormatLongTime({2024, 2, 29, 0, 0, 0}),
              "29/02/2024 00:00:00");
}

TEST(Locale, GroupsThousandsWithAtLeastOneDigit) {
    std::optional<ScopedLocale> scoped;
    scoped.emplace(kBrazil);
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1234, "1.234"},
        {100000, "100.000"},
        {1234567, "1.234.567"},
        {-1, "-1"},
        {-999, "-999"},
        {-1234567, "-1.234.567"},
        {2147483647, "2.147.483.647"},
        {INT64_MIN, "-9.223.372.036.854.775.808"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.value), c.text) << c.value;

    scoped.reset();
    scoped.emplace(LocaleSettings{"%d/%m/%Y", "%H:%M:%S", "\xC2\xA0"});   // a multi-byte separator
    EXPECT_EQ(FormatThousands(-1234567), "-1\xC2\xA0"
                                         "234\xC2\xA0"
                                         "567");
}

TEST(Locale, ReadsTheUserLocaleFromTheEnvironment) {
    // The C locale is always there; it groups nothing, so the separator
    // falls back to a comma.
    ScopedEnv all("LC_ALL", "C");
    const LocaleSettings c = UserLocale();
    EXPECT_EQ(c.dateFormat, "%m/%d/%y");
    EXPECT_EQ(c.timeFormat, "%H:%M:%S");
    EXPECT_EQ(c.thousandsSeparator, ",");

    // A locale that is not installed falls back to the C settings.
    ScopedEnv missing("LC_ALL", "xx_YY.UTF-8");
    EXPECT_EQ(UserLocale().thousandsSeparator, ",");
}

TEST(Locale, ReadsBrazilianSettingsWhenInstalled) {
    ScopedEnv all("LC_ALL", "pt_BR.UTF-8");
    locale_t brazil = newlocale(LC_TIME_MASK, "pt_BR.UTF-8", nullptr);
    if (brazil == nullptr) GTEST_SKIP() << "pt_BR.UTF-8 not installed";
    freelocale(brazil);
    ScopedLocale user(UserLocale());
    // What the user sees, whatever form the locale writes its formats in
    // (glibc's long time is "%T").
    const LocalDateTime when{2019, 3, 25, 14, 37, 22};
    EXPECT_EQ(FormatShortDate(when), "25/03/2019");
    EXPECT_EQ(FormatLongTime(when), "14:37:22");
    EXPECT_EQ(FormatThousands(1234), "1.234");
    EXPECT_EQ(CurrentLocale().thousandsSeparator, ".");
}

TEST(Locale, NowIsTheLocalTime) {
    std::time_t before = std::time(nullptr);
    LocalDateTime now = Now();
    std::tm local{};
    localtime_r(&before, &local);
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_EQ(now.month, local.tm_mon + 1);
    EXPECT_EQ(now.day, local.tm_mday);
    EXPECT_EQ(now.hour, local.tm_hour);
    EXPECT_NEAR(now.minute * 60 + now.second, local.tm_min * 60 + local.tm_sec, 2);
}

}   // namespace
}   // namespace velmora::platform

#else   // the Win32 back end

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Locale.h"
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
TEST(Win32Locale, TheVersionLineAndCountersFollowTheUsersSettings) {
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

#endif
