#pragma once
// The portable rule of IsProcessRunning, shared by the back ends: a back end
// only walks the system's processes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform::backend {

// True when the file-name part of `path` (a program's path or its first
// argument), or the whole of it, equals `exeName` ignoring letter case.
bool ProgramNameMatches(const std::string& path, const std::string& exeName);

// A process of the Windows process list: its program's file name and the
// session it runs in (nullopt when the system would not tell).
struct SessionProcess {
    std::string exeFile;
    std::optional<std::uint32_t> session;
};

// Whether one of `processes` runs the program `exeName` (the rule above) in
// `session`. On a terminal server every user's ERP is in the list; only the
// monitor's own session's counts, and a process whose session is unknown is
// taken for another's.
bool RunsInSession(const std::vector<SessionProcess>& processes, const std::string& exeName, std::uint32_t session);

}   // namespace velmora::platform::backend
