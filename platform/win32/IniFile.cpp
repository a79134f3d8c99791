#include "platform/IniFile.h"

#include <optional>

#include "platform/Paths.h"
#include "platform/backend/IniFile.h"
#include "platform/win32/Wide.h"

namespace velmora::platform {

namespace {

// The whole file, or nothing when it cannot be opened or read (a missing
// file, a folder, no permission all read as "no file"). The ERP may be
// writing the file while we read it, so it is shared for everything.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    win32::UniqueHandle file(::CreateFileW(win32::Widen(ToNative(path)).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || ::GetFileType(file.Get()) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || static_cast<uint64_t>(size.QuadPart) > kMaxIniBytes) return std::nullopt;
    std::string content;
    char buffer[8192];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
        if (got == 0) return content;
        if (content.size() + got > kMaxIniBytes) return std::nullopt;   // grew meanwhile
        content.append(buffer, got);
    }
}

}   // namespace

// The file's bytes are read here and its text by the shared rules, which are
// those of GetPrivateProfileStringW (encodings by byte-order mark, quotes,
// comments, repeated sections): one reading on every system, where the
// system's own would differ from ours in its corners (it caches files, maps
// some names to the registry, and cuts values at a buffer's size).
std::string ReadProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& defaultValue) {
    std::optional<std::string> raw = ReadWholeFile(file);
    if (!raw) return defaultValue;
    return backend::ProfileValue(*raw, section, key, defaultValue);
}

}   // namespace velmora::platform
