#include "app/common/TrayTip.h"

#include "monitor/Monitor.h"

namespace velmora::app {

std::string TrayTip(const std::string& status) {
    return status.empty() ? std::string(kTitle) : std::string(kTitle) + "\n" + status;
}

}   // namespace velmora::app
