// The locale service, one contract for both back ends: dates, times and
// grouped thousands written with the settings in place, and the local time.
// Where the user's settings come from is each back end's own (the
// environment under POSIX, the user's settings under Wine): posix/ and
// win32/.
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <optional>

#include "tests/platform/Helpers.h"

namespace velmora::platform {
namespace {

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

TEST(Locale, NowIsTheLocalTime) {
    std::time_t before = std::time(nullptr);
    LocalDateTime now = Now();
    const std::tm local = test::LocalTm(before);
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_EQ(now.month, local.tm_mon + 1);
    EXPECT_EQ(now.day, local.tm_mday);
    EXPECT_EQ(now.hour, local.tm_hour);
    EXPECT_NEAR(now.minute * 60 + now.second, local.tm_min * 60 + local.tm_sec, 2);
}

}   // namespace
}   // namespace velmora::platform
