#include "platform/Locale.h"

#include <string_view>

#include "platform/backend/Locale.h"
#include "platform/win32/Wide.h"

namespace velmora::platform {

namespace {

std::string UserSetting(LCTYPE type) {
    wchar_t buffer[128];
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
    if (length <= 1) return {};
    return win32::Narrow(std::wstring_view(buffer, static_cast<size_t>(length - 1)));
}

// A Windows date or time picture ("dd/MM/yyyy", "HH:mm:ss", "h:mm:ss tt")
// in the strftime form the program formats with. A run of one letter is one
// field; text between single quotes is taken as it is (two quotes are one);
// a field without leading zero takes the "-" flag of strftime ("%-d").
std::string StrftimeFromPicture(std::string_view picture) {
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            size_t j = i + 1;
            for (; j < picture.size(); ++j) {
                if (picture[j] != '\'') {
                    out += picture[j] == '%' ? "%%" : std::string(1, picture[j]);
                } else if (j + 1 < picture.size() && picture[j + 1] == '\'') {
                    out += '\'';
                    ++j;
                } else {
                    break;
                }
            }
            i = j + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        switch (c) {
        case 'd': out += run == 1 ? "%-d" : run == 2 ? "%d" : run == 3 ? "%a" : "%A"; break;
        case 'M': out += run == 1 ? "%-m" : run == 2 ? "%m" : run == 3 ? "%b" : "%B"; break;
        case 'y': out += run == 1 ? "%-y" : run == 2 ? "%y" : "%Y"; break;
        case 'H': out += run == 1 ? "%-H" : "%H"; break;
        case 'h': out += run == 1 ? "%-I" : "%I"; break;
        case 'm': out += run == 1 ? "%-M" : "%M"; break;
        case 's': out += run == 1 ? "%-S" : "%S"; break;
        case 't': out += "%p"; break;
        case 'g': break;   // the era: none in the Gregorian calendar
        case '%': out.append(run * 2, '%'); break;
        default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

SYSTEMTIME SystemTimeOf(const LocalDateTime& when) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(when.year);
    time.wMonth = static_cast<WORD>(when.month);
    time.wDay = static_cast<WORD>(when.day);
    time.wHour = static_cast<WORD>(when.hour);
    time.wMinute = static_cast<WORD>(when.minute);
    time.wSecond = static_cast<WORD>(when.second);
    // The week day, which the names need, from the system's own calendar.
    FILETIME file{};
    if (::SystemTimeToFileTime(&time, &file)) ::FileTimeToSystemTime(&file, &time);
    return time;
}

// A name the user's locale gives a part of the date ("ddd", "MMMM") or the
// time ("tt").
std::string LocaleName(const SYSTEMTIME& time, const wchar_t* picture, bool ofTime) {
    wchar_t buffer[128];
    const int length = ofTime ? ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, picture, buffer, 128)
                              : ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, picture, buffer, 128, nullptr);
    if (length <= 1) return {};
    return win32::Narrow(std::wstring_view(buffer, static_cast<size_t>(length - 1)));
}

std::string Number(int value, bool padded, int width = 2) {
    std::string digits = std::to_string(value);
    if (padded && static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

}   // namespace

// The user's settings as Control Panel has them.
LocaleSettings backend::UserLocale() {
    LocaleSettings settings{"%d/%m/%Y", "%H:%M:%S", "."};
    if (std::string date = UserSetting(LOCALE_SSHORTDATE); !date.empty())
        settings.dateFormat = StrftimeFromPicture(date);
    if (std::string time = UserSetting(LOCALE_STIMEFORMAT); !time.empty())
        settings.timeFormat = StrftimeFromPicture(time);
    // A user may set no separator at all; a counter still shows its thousands.
    if (std::string separator = UserSetting(LOCALE_STHOUSAND); !separator.empty())
        settings.thousandsSeparator = separator;
    return settings;
}

// The strftime conversions a date or time picture turns into, written here:
// the C runtime's strftime knows no "-" flag and writes names in the C
// locale, not the user's.
std::string backend::FormatDateTime(const std::string& format, const LocalDateTime& when) {
    const SYSTEMTIME time = SystemTimeOf(when);
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        const bool padded = format[j] != '-';
        if (!padded && j + 1 < format.size()) ++j;
        const int hour12 = when.hour % 12 == 0 ? 12 : when.hour % 12;
        switch (format[j]) {
        case 'd': out += Number(when.day, padded); break;
        case 'e': out += (when.day < 10 && padded ? " " : "") + Number(when.day, false); break;
        case 'm': out += Number(when.month, padded); break;
        case 'Y': out += Number(when.year, padded, 4); break;
        case 'y': out += Number(when.year % 100, padded); break;
        case 'H': out += Number(when.hour, padded); break;
        case 'I': out += Number(hour12, padded); break;
        case 'M': out += Number(when.minute, padded); break;
        case 'S': out += Number(when.second, padded); break;
        case 'a': out += LocaleName(time, L"ddd", false); break;
        case 'A': out += LocaleName(time, L"dddd", false); break;
        case 'b': out += LocaleName(time, L"MMM", false); break;
        case 'B': out += LocaleName(time, L"MMMM", false); break;
        case 'p': out += LocaleName(time, L"tt", true); break;
        case '%': out += '%'; break;
        default: out.append(format, i, j - i + 1); break;   // not ours: as written
        }
        i = j;
    }
    return out;
}

LocalDateTime Now() {
    SYSTEMTIME time{};
    ::GetLocalTime(&time);
    return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

}   // namespace velmora::platform
