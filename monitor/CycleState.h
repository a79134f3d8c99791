#pragma once
// What the monitoring cycle keeps from one tick to the next: what the company
// passes keep and raise (PassMemory: the counters, the files left behind, the
// walks' positions, the MDF-e not printed, this cycle's notices), which
// companies' folders are looked into again (FolderWatch), "Pendências"
// (PendingWatch), the exchange root the journal last named, and whether the
// last cycle left a backlog.
#include <string>
#include "monitor/FolderWatch.h"
#include "monitor/PendingWatch.h"
#include "processors/PassMemory.h"

namespace velmora {

struct CycleState {
    PassMemory passes;
    FolderWatch folders;
    PendingWatch pending;
    std::string loggedRoot;   // the exchange root the journal last named
    bool backlog = false;     // a pass of the last cycle yielded with files left
};

// The window's state line: what it says and why.
struct StateLine {
    // What the state line says of the passes: "Parado: <error> — <file>"
    // while the cycle is stopped, else the last cycle's first notice; "" when
    // all went through.
    std::string stop;
    std::string status;            // what the monitor is doing, shown when no stop is
    std::string marker;            // Conectado.txt could not be read at the last look
    std::string shown;             // what the window shows now
    int retries = 0;               // ticks that tried again since the stop
    bool markerBoxShown = false;   // the unreadable marker's box, once per start
};

}   // namespace velmora
