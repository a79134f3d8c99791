#pragma once
// Who may change a file or folder the monitor runs or loads: the program's
// folder, the Firebird client beside it, the printing tool. Whoever can
// write one of them has a program of theirs run in the monitor of every
// user of the workstation.
#include <optional>
#include <string>

namespace velmora::platform {

// Why ordinary users may change what is at `path` (program form), for the
// journal: its owner is not an administrator (Windows: neither the
// Administrators group, SYSTEM nor TrustedInstaller; POSIX: neither root
// nor this user), or its access list lets Everyone, Authenticated Users,
// Users, Interactive or Guests write it (POSIX: its mode lets the group or
// everyone write); "" when none of that holds. nullopt when nothing is
// there or it cannot be looked at.
std::optional<std::string> WritableByOrdinaryUsers(const std::string& path);

}   // namespace velmora::platform
