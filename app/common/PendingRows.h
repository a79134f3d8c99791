#pragma once
// The lines of the "Pendências" page as both windows show them: an alarm
// marked as one, the list's own line when there is nothing.
#include <string>
#include <vector>

#include "monitor/UserInterface.h"

namespace velmora::app {

std::vector<std::string> PendingRows(const std::vector<UserInterface::PendingLine>& lines);

}   // namespace velmora::app
