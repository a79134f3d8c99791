#include "processors/FileList.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace velmora {

ReturnListing::ReturnListing(const platform::HeldFolder& folder, std::vector<std::string> masks)
    : folder_(folder), masks_(std::move(masks)) {}

void ReturnListing::Cover(const std::string& mask) {
    if (std::find(masks_.begin(), masks_.end(), mask) != masks_.end()) return;
    masks_.push_back(mask);
    stale_ = reads_ > 0;
}

const std::vector<std::string>& ReturnListing::Names() {
    if (reads_ == 0 || stale_) Read();
    return names_;
}

const std::vector<std::string>& ReturnListing::Refused() {
    if (reads_ == 0 || stale_) Read();
    return refused_;
}

std::vector<std::string> ReturnListing::Read() {
    std::vector<std::string> refused;
    std::vector<std::string> fresh = folder_.ListMatching(masks_, &refused);
    ++reads_;
    stale_ = false;
    refused_ = std::move(refused);
    return std::exchange(names_, std::move(fresh));
}

namespace {

// The order of ListFiles: letter case ignored, names equal but for case in
// byte order.
bool ListedBefore(const std::string& a, const std::string& b) {
    const int order = platform::CompareIgnoreCase(a, b);
    return order != 0 ? order < 0 : a < b;
}

}   // namespace

void FileList::Start(ReturnListing& listing, const std::string& mask, const std::string& after) {
    listing_ = &listing;
    mask_ = mask;
    after_ = after;
    listing.Cover(mask);
    taken_.clear();
    refused_.clear();
    handedOut_.clear();
    position_ = 0;
    TakeRefused();
}

void FileList::TakeRefused() {
    for (const std::string& name : listing_->Refused())
        if (platform::MatchesMask(name, mask_)) refused_.insert(name);
}

void FileList::Read() {
    const std::vector<std::string> before = listing_->Read();
    const std::vector<std::string>& fresh = listing_->Names();
    // Of the names this walk took, only those still in the folder matter
    // from here on: files left behind (skipped, or whose move failed) are
    // stepped past. The names handed out are known by their place in the
    // listing being replaced, not copied one by one as they go, so a
    // backlog's walk holds its listing once, not twice.
    std::unordered_set<std::string_view> present(fresh.begin(), fresh.end());
    std::set<std::string> left;
    for (const std::string& name : taken_)
        if (present.count(name)) left.insert(name);
    for (size_t i : handedOut_)
        if (present.count(before[i])) left.insert(before[i]);
    taken_ = std::move(left);
    position_ = 0;
    handedOut_.clear();
    TakeRefused();
}

std::string FileList::Next() {
    for (;;) {
        const std::vector<std::string>& names = listing_->Names();
        while (position_ < names.size()) {
            const std::string& name = names[position_++];
            if (!platform::MatchesMask(name, mask_) || taken_.count(name)) continue;
            if (!after_.empty() && !ListedBefore(after_, name)) continue;
            handedOut_.push_back(position_ - 1);
            return name;
        }
        // The snapshot is used up. A listing from which this walk took
        // nothing ends it: nothing was handled since it was read (an idle
        // pass reads its folder once for all its walks).
        if (handedOut_.empty()) return "";
        // Files were handled since that listing: a fresh one brings the
        // files that arrived meanwhile, for this walk and the later ones.
        Read();
    }
}

}   // namespace velmora
