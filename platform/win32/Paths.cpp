#include "platform/Paths.h"

#include <vector>

#include "platform/backend/Paths.h"
#include "platform/win32/KnownFolder.h"
#include "platform/win32/Wide.h"

namespace velmora::platform {

// On Windows the program's form of a path is the system's own: drive
// letters, shares and letter case are the file system's business. Only a
// "/" that crept in (from a test or a POSIX habit) becomes "\", which every
// Windows call takes alike but the "\\?\" and share forms do not.
std::string ToNative(std::string_view path) {
    std::string native(path);
    for (char& c : native)
        if (c == '/') c = '\\';
    return native;
}

// USERPROFILE first, as the command prompt and every Windows program see it;
// the shell's profile folder when the variable is not set (a service, a
// program started with a bare environment).
std::string HomeFolder() {
    if (std::string profile = win32::EnvironmentValue(L"USERPROFILE"); !profile.empty()) return profile;
    return win32::KnownFolder(FOLDERID_Profile);
}

namespace {

// The file this process was started from, as the loader recorded it.
class ModuleFileName : public ProgramLocation {
public:
    std::string ExecutablePath() const override {
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (length == 0) return {};
            // A full buffer means the path was cut: ask again with more room.
            if (length < buffer.size()) return win32::Narrow(std::wstring_view(buffer.data(), length));
            if (buffer.size() >= 32768) return {};
            buffer.resize(buffer.size() * 2);
        }
    }
};

}   // namespace

const ProgramLocation& backend::SystemProgramLocation() {
    static const ModuleFileName location{};
    return location;
}

}   // namespace velmora::platform
