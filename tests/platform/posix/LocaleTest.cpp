// Where the POSIX back end reads the user's settings: the locale of the
// environment. The formatting both back ends share is in ../LocaleTest.cpp.
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <locale.h>

#include "tests/platform/Helpers.h"

namespace velmora::platform {
namespace {

using test::ScopedEnv;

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

}   // namespace
}   // namespace velmora::platform
