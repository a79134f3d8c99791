#include "platform/CallCount.h"

#include <atomic>

#include "platform/backend/FileSystem.h"

namespace velmora::platform {

namespace {

std::atomic<uint64_t> calls{0};

}   // namespace

uint64_t FileSystemCalls() { return calls.load(std::memory_order_relaxed); }

void backend::CountCalls(uint64_t made) { calls.fetch_add(made, std::memory_order_relaxed); }

}   // namespace velmora::platform
