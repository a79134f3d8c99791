#include "monitor/FolderWatch.h"

namespace velmora {

FolderWatch::Entry& FolderWatch::At(const std::string& company) {
    if (companies_.size() >= kMaxCompanies && !companies_.count(company)) companies_.clear();
    return companies_[company];
}

bool FolderWatch::TreeDue(const std::string& company, const Look& look, Clock::time_point now) const {
    const auto it = companies_.find(company);
    // A company or return folder that is not there, or is a link, is met by
    // the check at every tick: it makes what is missing, or refuses the
    // company.
    if (it == companies_.end() || !it->second.checked || !look.company || !look.returnFolder) return true;
    return *it->second.checked != look || now - it->second.checkedAt >= kTreeCheckInterval;
}

void FolderWatch::TreeChecked(const std::string& company, const Look& look, Clock::time_point now) {
    Entry& entry = At(company);
    entry.checked = look;
    entry.checkedAt = now;
}

bool FolderWatch::PassDue(const std::string& company, const Look& look, Clock::time_point now) const {
    const auto it = companies_.find(company);
    if (it == companies_.end() || !look.returnFolder) return true;
    const Entry& entry = it->second;
    return !entry.quiet || entry.empty != look.returnFolder || now - entry.listedAt >= kQuietListingInterval;
}

void FolderWatch::PassRan(const std::string& company, const Look& look, bool foundNothing, Clock::time_point now) {
    Entry& entry = At(company);
    if (!foundNothing || !look.returnFolder) {
        entry.empty.reset();
        entry.quiet = false;
        return;
    }
    if (entry.empty != look.returnFolder) {
        entry.empty = look.returnFolder;
        entry.firstSeen = now;
        entry.quiet = false;
    } else if (now - entry.firstSeen >= kFolderTimeResolution) {
        entry.quiet = true;
    }
    entry.listedAt = now;
}

}   // namespace velmora
