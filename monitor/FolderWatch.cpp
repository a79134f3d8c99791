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
    return !look.returnFolder || !quiet_.Skip(company, *look.returnFolder, now);
}

void FolderWatch::PassRan(const std::string& company, const Look& look, bool foundNothing, Clock::time_point now) {
    if (look.returnFolder) quiet_.Listed(company, *look.returnFolder, foundNothing, now);
    else quiet_.Forget(company);
}

}   // namespace velmora
