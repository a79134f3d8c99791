#pragma once
// The program composes paths as text in the Windows form ("\" separators,
// joined by concatenation), because that is how the ERP stores them. Before a
// path reaches the operating system it goes through ToNative.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::platform {

// The path as the operating system takes it. On Windows the program's form is
// the native one and is taken as it is. Elsewhere the program runs beside the
// ERP under Wine, and a Windows path goes through Wine's drive map: "\"
// becomes "/"; "X:\..." resolves through $WINEPREFIX (default ~/.wine),
// folder dosdevices, entry "x:" in lower case; "\\server\share\..." through
// dosdevices/unc/server/share. Below the drive's or the share's folder letter
// case is matched as Wine matches it: a name that exists as written is taken,
// otherwise the one of its folder that equals it ignoring case
// (EqualsIgnoreCase); the first name with no match (a folder still to be
// made, a file not there yet) and all after it stay as written. A native
// absolute path is used as it is and a relative path stays relative, both
// without any matching.
std::string ToNative(std::string_view path);

// Both "\" and "/" separate folders here.
bool IsSeparator(char c);
// The part after the last separator (the whole text when there is none).
std::string FileNameOf(std::string_view path);
// Everything before the last separator, without it ("" when there is none).
std::string FolderOf(std::string_view path);
// Everything up to and including the last separator ("" when there is none).
std::string FolderWithSeparatorOf(std::string_view path);
// The path without the separators at its end (a lone separator stays).
std::string WithoutTrailingSeparators(std::string_view path);

// The user's home folder (HOME, else the password database); "" when unknown.
std::string HomeFolder();

// Where the running program is. The configuration and the update folder are
// found beside it. What answers is the system, unless a ScopedProgramLocation
// has put another location in place: that is how a test makes the program
// "run" from a folder of its own.
class ProgramLocation {
public:
    virtual ~ProgramLocation() = default;
    // Full native path of the running program.
    virtual std::string ExecutablePath() const = 0;
    // The location in place: the innermost ScopedProgramLocation's, else the
    // system's.
    static const ProgramLocation& Current();
};

// Puts `location` in place for as long as this object lives and the previous
// one back when it goes; `location` must outlive it. Scopes nest and end in
// the reverse order of their start.
class ScopedProgramLocation {
public:
    explicit ScopedProgramLocation(const ProgramLocation& location);
    ~ScopedProgramLocation();
    ScopedProgramLocation(const ScopedProgramLocation&) = delete;
    ScopedProgramLocation& operator=(const ScopedProgramLocation&) = delete;

private:
    const ProgramLocation* previous_;
};

// Full native path of the running program: ProgramLocation::Current()'s.
std::string ExecutablePath();

}   // namespace velmora::platform
