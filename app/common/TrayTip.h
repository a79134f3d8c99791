#pragma once
// The tray icon's tip: the title, and below it the state line when there is
// one, so that a monitor put away still says why its counters stand still.
#include <string>

namespace velmora::app {

std::string TrayTip(const std::string& status);

}   // namespace velmora::app
