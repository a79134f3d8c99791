#pragma once
// What the file services ask of the file system, counted: the exchange tree
// lives on the file server's share, where every call is a round trip the
// server must answer, so the counts tell what a piece of work costs the share
// (a benchmark and the tests read them before and after a tick, a move or a
// look-up).
#include <cstdint>

namespace velmora::platform {

struct CallCounts {
    // Each system call of this process's file services on a file or a
    // folder: an open (its close counted with it), a look at a name, a read
    // of a file or of a folder's names, a folder made, a rename. The
    // letter-case look-ups of ToNative below a Wine drive are not counted.
    uint64_t fileSystem = 0;
    // The names HeldFolder::MoveTo tried in a destination, and the listings
    // of a destination it read to find a free one.
    uint64_t moveNamesTried = 0;
    uint64_t moveListings = 0;
    // How many times the letter-case look-ups of ToNative read a folder
    // whole (0 where paths are native and nothing is looked up).
    uint64_t caseFolderReads = 0;
};

// The counts of this process so far.
CallCounts CountedCalls();

namespace backend {
enum class Counted { FileSystem, MoveNameTried, MoveListing, CaseFolderRead };
// Adds `made` to one count; the back ends and the portable parts count as
// they make each call.
void Count(Counted what, uint64_t made = 1);
}   // namespace backend

}   // namespace velmora::platform
