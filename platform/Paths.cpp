/*
 * Splits paths at either separator and picks which ProgramLocation answers. The three path helpers
 * share one cut point from LastSeparator. ScopedProgramLocation swaps an atomic pointer that
 * Current reads, and Current falls back to the system's location when it is null.
 */
#include "platform/Paths.h"

#include <atomic>

#include "platform/backend/Paths.h"

namespace velmora::platform {

namespace {

// Scans from the end. "C:\a\b.xml" gives 4, so FolderOf is "C:\a" and FileNameOf is "b.xml"; it
// gives npos when there is no separator.
size_t LastSeparator(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return i - 1;
    return std::string_view::npos;
}

// The location a ScopedProgramLocation put in place; null for the system's.
std::atomic<const ProgramLocation*> scopedLocation{nullptr};

}   // namespace

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string FileNameOf(std::string_view path) {
    size_t last = LastSeparator(path);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string FolderOf(std::string_view path) {
    size_t last = LastSeparator(path);
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

std::string FolderWithSeparatorOf(std::string_view path) {
    size_t last = LastSeparator(path);
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string WithoutTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.remove_suffix(1);
    return std::string(path);
}

const ProgramLocation& ProgramLocation::Current() {
    const ProgramLocation* scoped = scopedLocation.load();
    return scoped ? *scoped : backend::SystemProgramLocation();
}

ScopedProgramLocation::ScopedProgramLocation(const ProgramLocation& location)
    : previous_(scopedLocation.exchange(&location)) {}

ScopedProgramLocation::~ScopedProgramLocation() { scopedLocation.store(previous_); }

std::string ExecutablePath() { return ProgramLocation::Current().ExecutablePath(); }

}   // namespace velmora::platform
