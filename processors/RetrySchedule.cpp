/*
 * Two maps keyed by a hash of company and file name. files_ holds each file left on a defect of
 * its own, with its stamp, due time, interval and notice, and serves Waiting, Left and Forget.
 * unfinished_ holds when each file first looked unfinished, for Unfinished and Finished.
 */
#include "processors/RetrySchedule.h"

#include <algorithm>

namespace velmora {

uint64_t RetrySchedule::KeyOf(const std::string& cnpj, const std::string& name) {
    uint64_t h = 0xcbf29ce484222325ull;   // FNV-1a over the CNPJ, a NUL and the name
    auto add = [&h](const std::string& text) {
        for (char c : text) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ull;
        }
        // The extra multiply closes each text, so the point where the CNPJ ends and the name
        // begins enters the hash.
        h *= 0x100000001b3ull;
    };
    add(cnpj);
    add(name);
    return h;
}

std::optional<std::string> RetrySchedule::Waiting(const std::string& cnpj, const std::string& name,
                                                  const std::optional<platform::FileStamp>& stamp,
                                                  Clock::time_point now) const {
    const auto it = files_.find(KeyOf(cnpj, name));
    // A missing entry, a changed stamp or a passed due time all mean try now; the entry stays
    // until Left or Forget replaces it.
    if (it == files_.end() || it->second.stamp != stamp || now >= it->second.due) return std::nullopt;
    return it->second.notice;
}

void RetrySchedule::Left(const std::string& cnpj, const std::string& name,
                         const std::optional<platform::FileStamp>& stamp, std::string notice, Clock::time_point now) {
    const uint64_t key = KeyOf(cnpj, name);
    // A new file, or one whose stamp changed, starts again at kFirstRetry; if the map is full it
    // is cleared first.
    Clock::duration interval = kFirstRetry;
    // Left unchanged each time, a file waits 5, 10, 20, 40, 80 and 160 seconds, then 300 from
    // there on.
    if (const auto it = files_.find(key); it != files_.end() && it->second.stamp == stamp)
        interval = std::min<Clock::duration>(it->second.interval * 2, kLongestRetry);
    else if (files_.size() >= kMaxFiles) files_.clear();
    files_[key] = Entry{stamp, now + interval, interval, std::move(notice)};
}

RetrySchedule::Clock::time_point RetrySchedule::Unfinished(const std::string& cnpj, const std::string& name,
                                                           Clock::time_point now) {
    const uint64_t key = KeyOf(cnpj, name);
    if (const auto it = unfinished_.find(key); it != unfinished_.end()) return it->second;
    // Bounded like the schedule; past it the file seen longest ago gives way,
    // so that no file is counted from afresh while it is being watched.
    if (unfinished_.size() >= kMaxFiles)
        unfinished_.erase(std::min_element(unfinished_.begin(), unfinished_.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; }));
    unfinished_.emplace(key, now);
    return now;
}

void RetrySchedule::Finished(const std::string& cnpj, const std::string& name) {
    if (!unfinished_.empty()) unfinished_.erase(KeyOf(cnpj, name));
}

// Forget leaves unfinished_ alone and Finished leaves files_ alone, so a gone file needs both.
void RetrySchedule::Forget(const std::string& cnpj, const std::string& name) { files_.erase(KeyOf(cnpj, name)); }

}   // namespace velmora
