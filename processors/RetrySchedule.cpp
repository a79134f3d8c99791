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
    if (it == files_.end() || it->second.stamp != stamp || now >= it->second.due) return std::nullopt;
    return it->second.notice;
}

void RetrySchedule::Left(const std::string& cnpj, const std::string& name,
                         const std::optional<platform::FileStamp>& stamp, std::string notice, Clock::time_point now) {
    const uint64_t key = KeyOf(cnpj, name);
    Clock::duration interval = kFirstRetry;
    if (const auto it = files_.find(key); it != files_.end() && it->second.stamp == stamp)
        interval = std::min<Clock::duration>(it->second.interval * 2, kLongestRetry);
    else if (files_.size() >= kMaxFiles) files_.clear();
    files_[key] = Entry{stamp, now + interval, interval, std::move(notice)};
}

void RetrySchedule::Forget(const std::string& cnpj, const std::string& name) { files_.erase(KeyOf(cnpj, name)); }

}   // namespace velmora
