#pragma once
// What each back end provides to the portable part of Paths.
#include "platform/Paths.h"

namespace velmora::platform::backend {

// The running program's location as the system reports it.
const ProgramLocation& SystemProgramLocation();

}   // namespace velmora::platform::backend
