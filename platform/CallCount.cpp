/*
 * Keeps one process-wide relaxed atomic counter per backend::Counted value, which the file
 * services bump as they call and CountedCalls copies into a CallCounts snapshot.
 */
#include "platform/CallCount.h"

#include <atomic>

namespace velmora::platform {

namespace {

// One slot for each of Counted's four values, indexed by its underlying number.
std::atomic<uint64_t> counts[4]{};

}   // namespace

CallCounts CountedCalls() {
    CallCounts now;
    now.fileSystem = counts[static_cast<int>(backend::Counted::FileSystem)].load(std::memory_order_relaxed);
    now.moveNamesTried = counts[static_cast<int>(backend::Counted::MoveNameTried)].load(std::memory_order_relaxed);
    now.moveListings = counts[static_cast<int>(backend::Counted::MoveListing)].load(std::memory_order_relaxed);
    now.caseFolderReads = counts[static_cast<int>(backend::Counted::CaseFolderRead)].load(std::memory_order_relaxed);
    return now;
}

void backend::Count(Counted what, uint64_t made) {
    counts[static_cast<int>(what)].fetch_add(made, std::memory_order_relaxed);
}

}   // namespace velmora::platform
