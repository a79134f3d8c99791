#pragma once
// The letter-case look-ups below a Wine drive or share (MatchLetterCase) and
// the index of folder names that keeps them cheap, for the drive map of
// ToNative (posix/Paths.cpp).
//
// Windows and Wine find "C:\MDFe\Retorno" when the folder on disk is
// "c:\mdfe\retorno": below the drive each name is taken as it is when it
// exists and otherwise matched ignoring letter case against what its folder
// holds. The ERP stores paths typed by people, so the monitor resolves them
// the same way; otherwise it would look at (and create) a parallel tree.
//
// The index keeps the names of the folders the look-ups have met, for as
// long as each folder's stamp stays the one its names were read at. The
// program's own renames are part of its interface: the file system back end
// tells it of each (OwnNameChange), so that a folder the monitor fills is not
// read whole again at every move into it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::platform {

// One index for the process, shared by every thread.
class FolderIndex {
public:
    // `native` is a native path whose first `fixed` bytes are the drive's or
    // the share's folder. Below it, the first name that does not exist as
    // written is matched ignoring case, and so is every name after it; a
    // name with no match ends the work and the rest stays as written.
    static std::string MatchLetterCase(const std::string& native, size_t fixed);

    class OwnNameChange;
};

// A change this program makes to the names of one or two folders (a rename,
// a link, an unlink), told to the index. Made right before the change with
// the native path whose name leaves and the one whose name arrives ("" for
// none); Done() right after the change succeeded. Without Done() (the change
// failed) nothing is told: the folder's new state, if any, is noticed by its
// stamp and the folder read again.
class FolderIndex::OwnNameChange {
public:
    OwnNameChange(const std::string& leaving, const std::string& arriving);
    // Always true, so that a success path can end in it.
    bool Done();

    // What tells one state of a folder from another: a rename, a removal or
    // a new entry changes the modification and change times, and a folder
    // replaced by another of the same name has another inode.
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

}   // namespace velmora::platform
