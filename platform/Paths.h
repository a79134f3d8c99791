#pragma once
// The program composes paths as text in the Windows form ("\" separators,
// joined by concatenation), because that is how the ERP stores them. Before a
// path reaches the operating system it goes through ToNative.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::platform {

// "\" becomes "/"; "X:\..." resolves through the Wine drive map
// ($WINEPREFIX, default ~/.wine, folder dosdevices, entry "x:" in lower case);
// "\\server\share\..." through dosdevices/unc/server/share. Below the drive's
// or the share's folder letter case is matched as Wine matches it: a name
// that exists as written is taken, otherwise the one of its folder that
// equals it ignoring case (EqualsIgnoreCase); the first name with no match
// (a folder still to be made, a file not there yet) and all after it stay as
// written. A native absolute path is used as it is and a relative path stays
// relative, both without any matching.
std::string ToNative(std::string_view path);

// A change this program makes to the names of one or two folders (a rename, a
// link, an unlink), told to the letter-case look-ups of ToNative. They keep an
// index of the names of the folders they look into; a folder that the
// monitor fills (Retorno\OK\ holds every result ever handled) would
// otherwise be read whole at every move into it, since each move changes it.
// Made right before the change with the native path whose name leaves and the
// one whose name arrives ("" for none); Done() right after the change
// succeeded. Without Done() (the change failed) nothing is told: the folder's
// new state, if any, is noticed by its stamp and the folder read again.
class OwnNameChange {
public:
    OwnNameChange(const std::string& leaving, const std::string& arriving);
    // Always true, so that a success path can end in it.
    bool Done();

    // What tells one state of a folder from another (see Paths.cpp).
    struct Stamp {
        uint64_t device = 0, inode = 0;
        int64_t modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Side {
        std::string folder, name;
        bool indexed = false;   // the folder had an index when the change began
        Stamp before;           // the folder's stamp right before the change
        bool existed = false;   // the name was there before (a replace)
    };

private:
    Side leaving_, arriving_;
};

// Both "\" and "/" separate folders here.
bool IsSeparator(char c);
// The part after the last separator (the whole text when there is none).
std::string FileNameOf(std::string_view path);
// Everything before the last separator, without it ("" when there is none).
std::string FolderOf(std::string_view path);
// Everything up to and including the last separator ("" when there is none).
std::string FolderWithSeparatorOf(std::string_view path);

// The user's home folder (HOME, else the password database); "" when unknown.
std::string HomeFolder();

// Full native path of the running program.
std::string ExecutablePath();
// Lets tests pretend the program runs from somewhere else ("" resets).
void OverrideExecutablePath(const std::string& path);

namespace detail {
// How many times the letter-case look-ups have read a folder whole, so that
// tests can tell an answer from the index from one read from the disk.
size_t FolderReads();
}   // namespace detail

}   // namespace velmora::platform
