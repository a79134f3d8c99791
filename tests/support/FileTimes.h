#pragma once
// Sets a file's last-write time to a local date-time (plus nanoseconds), the
// way a program file or a copy in the update folder carries its date.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#ifdef _WIN32
#include "platform/win32/Wide.h"   // windows.h without its min and max

#include "tests/support/TempDir.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace velmora::test {

inline void SetLocalWriteTime(const std::string& path, int year, int month, int day, int hour, int minute, int second,
                              long nanoseconds = 0) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
#ifdef _WIN32
    // FILETIME counts 100 ns from 1601; time_t seconds from 1970.
    const uint64_t ticks = (static_cast<uint64_t>(when) + 11644473600ull) * 10000000ull + nanoseconds / 100;
    const FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const HANDLE file = ::CreateFileW(U8(path).wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    const bool set = ::SetFileTime(file, nullptr, nullptr, &written) != 0;
    ::CloseHandle(file);
    ASSERT_TRUE(set) << path;
#else
    const timespec times[2] = {{when, nanoseconds}, {when, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
#endif
}

}   // namespace velmora::test
