#pragma once
// The tray icon's tip: the title; below it how many alarms "Pendências"
// holds, when there is one; then the state line, when there is one, so that a
// monitor put away still says why its counters stand still. The alarms come
// before the state line because Windows cuts a tip at 127 characters.
#include <string>

namespace velmora::app {

std::string TrayTip(const std::string& status, int alarms = 0);

}   // namespace velmora::app
