/*
 * Remembers each folder's stamp from settled listings, so Skip spares a listing only while that
 * stamp is trusted, unchanged and younger than the relisting interval.
 */
#include "monitor/QuietFolders.h"

namespace velmora {

bool QuietFolderRule::Skip(const std::string& folder, const platform::FolderStamp& stamp, Clock::time_point now) const {
    const auto it = folders_.find(folder);
    return it != folders_.end() && it->second.trusted && it->second.stamp == stamp &&
           now - it->second.listedAt < relisting_;
}

void QuietFolderRule::Listed(const std::string& folder, const platform::FolderStamp& stamp, bool settled,
                             Clock::time_point now) {
    if (!settled) {
        folders_.erase(folder);
        return;
    }
    if (folders_.size() >= capacity_ && !folders_.count(folder)) folders_.clear();
    auto [it, added] = folders_.try_emplace(folder);
    Entry& entry = it->second;
    if (added || entry.stamp != stamp) {
        entry = Entry{stamp, now, now, false};
        return;
    }
    // A second settled look 1 s after firstSeen leaves the stamp untrusted; one at 2 s or later
    // trusts it.
    if (now - entry.firstSeen >= kFolderTimeResolution) entry.trusted = true;
    entry.listedAt = now;
}

}   // namespace velmora
