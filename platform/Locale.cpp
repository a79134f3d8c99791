#include "platform/Locale.h"

#include <utility>

#include "platform/backend/Locale.h"

namespace velmora::platform {

namespace {

std::optional<LocaleSettings>& Settings() {
    static std::optional<LocaleSettings> settings;
    return settings;
}

}   // namespace

LocaleSettings UserLocale() { return backend::UserLocale(); }

LocaleSettings CurrentLocale() {
    // The locale is read once, as a Windows program reads its settings at start.
    if (!Settings()) Settings() = backend::UserLocale();
    return *Settings();
}

ScopedLocale::ScopedLocale(LocaleSettings settings) : previous_(std::exchange(Settings(), std::move(settings))) {}

ScopedLocale::~ScopedLocale() { Settings() = std::move(previous_); }

std::string FormatShortDate(const LocalDateTime& when) {
    return backend::FormatDateTime(CurrentLocale().dateFormat, when);
}

std::string FormatLongTime(const LocalDateTime& when) {
    return backend::FormatDateTime(CurrentLocale().timeFormat, when);
}

std::string FormatThousands(int64_t value) {
    const std::string separator = CurrentLocale().thousandsSeparator;
    // The magnitude as unsigned, so that the most negative value has one too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

}   // namespace velmora::platform
