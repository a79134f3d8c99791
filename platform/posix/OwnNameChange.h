#pragma once
// A change this program makes to the names of one or two folders (a rename, a
// link, an unlink), told to the letter-case look-ups of ToNative. They keep an
// index of the names of the folders they look into; a folder that the
// monitor fills (Retorno\OK\ holds every result ever handled) would
// otherwise be read whole at every move into it, since each move changes it.
// Made right before the change with the native path whose name leaves and the
// one whose name arrives ("" for none); Done() right after the change
// succeeded. Without Done() (the change failed) nothing is told: the folder's
// new state, if any, is noticed by its stamp and the folder read again.
#include <cstdint>
#include <string>

namespace velmora::platform {

class OwnNameChange {
public:
    OwnNameChange(const std::string& leaving, const std::string& arriving);
    // Always true, so that a success path can end in it.
    bool Done();

    // What tells one state of a folder from another (see posix/Paths.cpp).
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
