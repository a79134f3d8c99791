#pragma once
// The user's short date, long time and thousands separator.
#include <cstdint>
#include <optional>
#include <string>
#include "platform/FileSystem.h"

namespace velmora::platform {

struct LocaleSettings {
    std::string dateFormat;           // strftime form, "%d/%m/%Y" for pt_BR
    std::string timeFormat;           // strftime form, "%H:%M:%S" for pt_BR
    std::string thousandsSeparator;   // "." for pt_BR
};

// Read from the user's settings now (under POSIX the locale's LC_TIME and
// LC_NUMERIC).
LocaleSettings UserLocale();
// What the program formats with: UserLocale() read once, as a Windows
// program reads its settings at start, unless a ScopedLocale is in place.
LocaleSettings CurrentLocale();

// Puts `settings` in place of the user's for as long as this object lives,
// and what was there before back when it goes (a test's locale).
class ScopedLocale {
public:
    explicit ScopedLocale(LocaleSettings settings);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::optional<LocaleSettings> previous_;
};

std::string FormatShortDate(const LocalDateTime& when);
std::string FormatLongTime(const LocalDateTime& when);
// The mask "###,##0": grouped thousands, at least one digit.
std::string FormatThousands(int64_t value);

// Today's local date and time.
LocalDateTime Now();

}   // namespace velmora::platform
