#pragma once
// What the company passes keep from one cycle to the next and what they
// raise: the engine owns it and hands it to every pass, beside its services
// (EngineServices).
#include <string>
#include <vector>
#include "processors/Contadores.h"
#include "processors/PrintQueue.h"
#include "processors/ResumePoints.h"
#include "processors/RetrySchedule.h"

namespace velmora {

struct PassMemory {
    // The counters shown on the window.
    Contadores counters;
    // When the files left on a defect of their own are read again.
    RetrySchedule retries;
    // Where each walk goes on after a pass that yielded.
    ResumePoints walkPositions;
    // Authorised MDF-e the printing tool could not be started for: printed
    // again once the tool can be started.
    PrintQueue unprinted;
    // This cycle's notices for the state line: the files left in the return
    // folder on a defect of their own, the companies whose pass stopped.
    // Shown until a cycle goes by without one.
    std::vector<std::string> notices;
};

}   // namespace velmora
