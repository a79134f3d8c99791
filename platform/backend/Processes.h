#pragma once
// The portable rule of IsProcessRunning, shared by the back ends: a back end
// only walks the system's processes.
#include <string>

namespace velmora::platform::backend {

// True when the file-name part of `path` (a program's path or its first
// argument), or the whole of it, equals `exeName` ignoring letter case.
bool ProgramNameMatches(const std::string& path, const std::string& exeName);

}   // namespace velmora::platform::backend
