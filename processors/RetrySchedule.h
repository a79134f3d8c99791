#pragma once
// Files a pass left in the return folder for a defect of their own (a
// document that stays unreadable, a value that cannot be converted or
// stored): each is tried again after an interval that doubles from 5 seconds
// up to 5 minutes, instead of being read again at every tick. A file that
// changes meanwhile (another size or write time: its writer completed it
// late) is tried at once. Files that only wait (a record an ERP user holds, a
// file still being written) are never held back here.
//
// It also remembers since when a result has looked unfinished (it did not
// parse while it was fresh or changing): a writer completes a result within
// seconds, so one that still does not parse kLongestWrite after it was first
// seen so is a defect of its own, whatever its time stamp says (junk dated
// in the future looks fresh for ever).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/FileSystem.h"

namespace velmora {

inline constexpr std::chrono::seconds kFirstRetry{5};
inline constexpr std::chrono::seconds kLongestRetry{300};
inline constexpr std::chrono::seconds kLongestWrite{60};

class RetrySchedule {
public:
    using Clock = std::chrono::steady_clock;

    // What the state line said when the file was left, while it is not due
    // again; nullopt when it is to be tried now.
    std::optional<std::string> Waiting(const std::string& cnpj, const std::string& name,
                                       const std::optional<platform::FileStamp>& stamp, Clock::time_point now) const;
    // The file was left on a defect of its own, as `stamp` shows it: the
    // next try comes after the first interval, or after twice the last one
    // when it was left before as it is.
    void Left(const std::string& cnpj, const std::string& name, const std::optional<platform::FileStamp>& stamp,
              std::string notice, Clock::time_point now);
    // Handled, gone, or left only to wait: tried at every tick again.
    void Forget(const std::string& cnpj, const std::string& name);
    size_t Size() const { return files_.size(); }

    // The file did not parse and looks unfinished: when it was first seen so
    // (`now` the first time).
    Clock::time_point Unfinished(const std::string& cnpj, const std::string& name, Clock::time_point now);
    // The file parsed, or is gone.
    void Finished(const std::string& cnpj, const std::string& name);

private:
    // Bounded: a share full of broken files costs at most this many entries
    // (a few hundred bytes each); past it the schedule starts afresh.
    static constexpr size_t kMaxFiles = 4096;

    struct Entry {
        std::optional<platform::FileStamp> stamp;
        Clock::time_point due;
        Clock::duration interval{};
        std::string notice;
    };
    // Files by a 64-bit hash of the company and the name: the schedule never
    // keeps more of a name than its notice.
    static uint64_t KeyOf(const std::string& cnpj, const std::string& name);
    std::unordered_map<uint64_t, Entry> files_;
    std::unordered_map<uint64_t, Clock::time_point> unfinished_;   // since when each looked unfinished
};

}   // namespace velmora
