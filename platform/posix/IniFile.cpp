#include "platform/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/Paths.h"
#include "platform/backend/IniFile.h"
#include "platform/posix/UniqueFd.h"

namespace velmora::platform {

namespace {

// The whole file, or nothing when it cannot be opened or read (a missing
// file, a folder, no permission all read as "no file").
std::optional<std::string> ReadWholeFile(const std::string& nativePath) {
    UniqueFd fd(open(nativePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string content;
    char buffer[8192];
    for (;;) {
        ssize_t got = read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        content.append(buffer, static_cast<size_t>(got));
    }
}

}   // namespace

std::string ReadProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& defaultValue) {
    std::optional<std::string> raw = ReadWholeFile(ToNative(file));
    if (!raw) return defaultValue;
    return backend::ProfileValue(*raw, section, key, defaultValue);
}

}   // namespace velmora::platform
