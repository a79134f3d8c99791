#pragma once
// What the POSIX shortcut writes into a desktop entry.
#include <string>

namespace velmora::platform::posix {

// The Exec value of a desktop entry that starts `program` with no arguments:
// quoted and escaped the way freedesktop.org desktop entries require.
std::string DesktopExecValue(const std::string& program);

}   // namespace velmora::platform::posix
