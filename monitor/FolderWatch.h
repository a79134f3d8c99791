#pragma once
// What the cycle remembers of each company's folders from one tick to the
// next, so that a company with nothing to do costs the file server two looks
// a tick (its folder and its "\Retorno\") instead of its whole tree and a
// listing: on a workstation every look is a round trip to the share.
//
// The tree is made and checked for links (CriaPastas) when the company is
// first seen, when its folder or its return folder looks other than at the
// last check (a folder of the tree made, removed, renamed or swapped for a
// link changes its parent's stamp), and every few minutes for the folders
// further down. The return folder is listed (its pass run) unless it is
// quiet: a pass found it with nothing to take and it looks the same now, and
// that look was trusted (QuietFolderRule, the rule the outboxes follow
// too): a file waits a tick or two at most, and even a share whose folder
// times do not follow their names has its quiet folders listed every minute.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "monitor/QuietFolders.h"
#include "platform/FileSystem.h"

namespace velmora {

// A company's tree is made and checked at least this often.
inline constexpr std::chrono::minutes kTreeCheckInterval{5};
// A quiet return folder is listed at least this often.
inline constexpr std::chrono::minutes kQuietListingInterval{1};

class FolderWatch {
public:
    using Clock = std::chrono::steady_clock;

    // One look at a company's folder and its "\Retorno\" (nullopt: not
    // there, or a link, or no folder).
    struct Look {
        std::optional<platform::FolderStamp> company, returnFolder;
        bool operator==(const Look&) const = default;
    };

    // Whether the tree of `company` (its folder's path) is to be made and
    // checked now.
    bool TreeDue(const std::string& company, const Look& look, Clock::time_point now) const;
    // The tree was made and checked; `look` is what was seen before.
    void TreeChecked(const std::string& company, const Look& look, Clock::time_point now);
    // Whether the return folder is to be listed (the company's pass run) now.
    bool PassDue(const std::string& company, const Look& look, Clock::time_point now) const;
    // The pass ran over the return folder `look` saw before it, at `now`;
    // `foundNothing` when its one listing held no file for any processor.
    void PassRan(const std::string& company, const Look& look, bool foundNothing, Clock::time_point now);
    // Every folder is looked at again, as at the first cycle.
    void Clear() {
        companies_.clear();
        quiet_.Clear();
    }

private:
    // Bounded: past this many company folders (the root changed often) the
    // watch starts afresh, every folder looked at once more.
    static constexpr size_t kMaxCompanies = 4096;

    struct Entry {
        std::optional<Look> checked;   // as seen before the last check of the tree
        Clock::time_point checkedAt;
    };
    Entry& At(const std::string& company);
    std::unordered_map<std::string, Entry> companies_;
    QuietFolderRule quiet_{kQuietListingInterval, kMaxCompanies};   // the return folders, by company
};

}   // namespace velmora
