/*
 * Joins the title, the alarm count and the status line into the tray icon's tip.
 */
#include "app/common/TrayTip.h"

#include "monitor/Monitor.h"

namespace velmora::app {

std::string TrayTip(const std::string& status, int alarms) {
    std::string tip = kTitle;
    // Two alarms add the line "2 alarmes em Pendências"; one gives "1 alarme".
    if (alarms > 0) tip += "\n" + std::to_string(alarms) + (alarms == 1 ? " alarme" : " alarmes") + " em Pendências";
    if (!status.empty()) tip += "\n" + status;
    return tip;
}

}   // namespace velmora::app
