#include "platform/Paths.h"

// The Wine drive map (ToNative), the user's home and where the program runs.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend/Paths.h"
#include "platform/posix/FolderIndex.h"

namespace velmora::platform {

namespace {

// The Wine prefix whose dosdevices folder holds the drive map. Read on every
// call: the environment is the only configuration it has.
std::string WinePrefix() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
    return HomeFolder() + "/.wine";
}

std::string SlashesForward(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}   // namespace

std::string ToNative(std::string_view path) {
    // "\\server\share\rest": Wine keeps UNC shares under dosdevices/unc.
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        std::string native = WinePrefix() + "/dosdevices/unc/";
        const size_t unc = native.size();
        native += SlashesForward(path.substr(2));
        // Names below the share are matched as on a drive.
        size_t server = native.find('/', unc);
        size_t share = server == std::string::npos ? server : native.find('/', server + 1);
        if (share == std::string::npos) return native;
        return FolderIndex::MatchLetterCase(native, share + 1);
    }
    // "X:" or "X:\rest": the drive's entry in dosdevices, named in lower case.
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
        char drive = static_cast<char>(path[0] | 0x20);
        std::string native = WinePrefix() + "/dosdevices/" + drive + ":";
        const size_t fixed = native.size();
        std::string_view rest = path.substr(2);
        if (!rest.empty() && !IsSeparator(rest.front())) native += '/';
        native += SlashesForward(rest);
        return FolderIndex::MatchLetterCase(native, fixed);
    }
    // A native absolute path, a rooted "\folder" and a relative path only
    // change their separators: there is no drive below which to match.
    return SlashesForward(path);
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

namespace {

// The kernel's link to the program file of this process.
class ProcSelfExe : public ProgramLocation {
public:
    std::string ExecutablePath() const override {
        std::vector<char> buffer(256);
        for (;;) {
            ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (length < 0) return {};
            if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
            buffer.resize(buffer.size() * 2);
        }
    }
};

}   // namespace

const ProgramLocation& backend::SystemProgramLocation() {
    static const ProcSelfExe location{};
    return location;
}

}   // namespace velmora::platform
