#pragma once
// What the file services (FileSystem.h) ask of the file system, counted: the
// exchange tree lives on the file server's share, where every call is a round
// trip the server must answer, so the count tells what a piece of work costs
// the share (a benchmark reads it before and after a tick).
#include <cstdint>

namespace velmora::platform {

// The calls this process's file services have made so far, each system call
// on a file or a folder: an open (its close counted with it), a look at a
// name, a read of a file or of a folder's names, a folder made, a rename.
// The letter-case look-ups of ToNative below a Wine drive are not counted.
uint64_t FileSystemCalls();

}   // namespace velmora::platform
