#pragma once
// What each back end provides to the portable part of Locale.
#include <string>

#include "platform/Locale.h"

namespace velmora::platform::backend {

// The user's settings as the system has them (read once, by CurrentLocale).
LocaleSettings UserLocale();
// `when` written by a strftime format, with the week day and the year day
// filled in for formats that name them.
std::string FormatDateTime(const std::string& format, const LocalDateTime& when);

}   // namespace velmora::platform::backend
