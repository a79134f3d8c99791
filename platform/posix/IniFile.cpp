#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/Paths.h"
#include "platform/backend/IniFile.h"
#include "platform/posix/UniqueFd.h"

namespace velmora::platform {

namespace {

// The whole file, or nothing when it cannot be opened or read (a missing
// file, a folder, no permission all read as "no file"). The server's file
// lies on a share: a FIFO or a device in its place is never waited for nor
// read, only a plain file is (a link to one is, since a drive of the Wine
// map is itself a link).
std::optional<std::string> ReadWholeFile(const std::string& nativePath) {
    UniqueFd fd(open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (static_cast<uint64_t>(st.st_size) > kMaxIniBytes) return std::nullopt;
    std::string content;
    char buffer[8192];
    for (;;) {
        ssize_t got = read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        if (content.size() + static_cast<size_t>(got) > kMaxIniBytes) return std::nullopt;   // grew meanwhile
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
