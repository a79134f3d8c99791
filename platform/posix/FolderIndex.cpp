#include "platform/posix/FolderIndex.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/CallCount.h"
#include "platform/Text.h"
#include "platform/posix/UniqueDir.h"

namespace velmora::platform {

namespace {

using FolderStamp = FolderIndex::OwnNameChange::Stamp;
using Side = FolderIndex::OwnNameChange::Side;

FolderStamp StampOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev),
            static_cast<uint64_t>(st.st_ino),
            st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec,
            st.st_ctim.tv_nsec};
}

// Hands every name of `folder` to `take`; false when it cannot be read.
template <typename Take>
bool ReadNames(const std::string& folder, Take take) {
    UniqueDir dir(opendir(folder.c_str()));
    if (!dir) return false;
    while (const dirent* entry = readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") take(name);
    }
    return true;
}

// The name of `names` that equals `wanted` ignoring letter case; the exact
// one first, then the lowest in byte order, so the answer never depends on
// the order the folder lists them in.
std::optional<std::string> Pick(const std::vector<std::string>& names, std::string_view wanted) {
    const std::string* best = nullptr;
    for (const std::string& name : names) {
        // Every pair of letters folded together is encoded in the same number
        // of bytes, so names of another length never match.
        if (name.size() != wanted.size()) continue;
        if (name == wanted) return name;
        if (EqualsIgnoreCase(name, wanted) && (!best || name < *best)) best = &name;
    }
    if (!best) return std::nullopt;
    return *best;
}

// A hash of a name with its letter case folded (FoldCase): names equal
// ignoring case always have the same one.
uint64_t FoldedKey(std::string_view name) {
    uint64_t h = 0xcbf29ce484222325ull;   // FNV-1a over the folded code points
    auto add = [&h](char32_t c) {         // a code point at a time: a folder of 100,000 names is hashed in milliseconds
        h ^= c;
        h *= 0x100000001b3ull;
    };
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char c : name) add(static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c + 0x20 : c));   // as FoldCase does
    } else {
        for (char32_t c : FoldCase(name)) add(c);
    }
    // Spread the bits: the table takes the low ones as the bucket.
    h ^= h >> 31;
    h *= 0x7fb5d329728ea185ull;
    h ^= h >> 27;
    return h;
}

// The folded keys of a folder's names, as a multiset: two names equal but
// for case give the key twice.
using NameKeys = std::unordered_multiset<uint64_t>;

// The index of the folders the look-ups have met, kept while each folder's
// stamp stays the one the index was made for.
//
// The clock problem. A folder's modification and change times come from the
// kernel's coarse clock (a tick of 1 to 10 ms; a network file system's server
// has its own), so two changes within one tick can leave the same stamp: a
// listing read in the same tick as the folder's last change may miss a name
// made right after it, and the stamp would not tell. Hence two kinds of
// listing:
//  - read when the folder's last change is over 100 ms old ("settled"): any
//    later change gives another stamp, so the index is complete for as long
//    as the stamp holds;
//  - read while the folder is busy: used for the look-up that read it and
//    kept only as the base for this program's own next change there; a later
//    look-up with the same stamp reads the folder again, as a folder only
//    others write (the transmitter filling Autorizados\) must be read.
// This program's own changes (OwnNameChange) are applied to the index in
// place when the folder's stamp right before the change is the index's: the
// index then takes the stamp seen right after the change, and look-ups trust
// it without reading the folder. That is what keeps a drain into a big
// folder flat, and it has a price: a name another writer made between our
// stamp before and our change, or after it within the same clock tick,
// is not in the index although the stamp matches. (Kernels with fine-grained
// time stamps for watched files, Linux 6.13 on for ext4, xfs, btrfs and
// tmpfs, close the second window: the stat after our change makes the next
// change get a later time.) The windows are microseconds to one tick around
// each of our own changes, of the same kind as the unavoidable one between a
// look-up and the rename that follows it, but an index would carry such a
// name on. So an index followed through our own changes is trusted for a
// bounded amount of them, in proportion to its size (the read that renews it
// costs a constant per change), and for a minute at most; then the folder is
// read again. Any change by another writer outside those windows changes the
// stamp and the folder is read at the next look-up.
//
// What a stale index can do: an answer "a name of that case exists" is
// checked before it is used (the name is looked at, or the folder read), so
// it never names a file that is gone; an answer "no such name in any case"
// can only be stale within the windows above, and then the name is used as
// written: a file beside one that differs in case, never one overwritten.
class NameIndex {
public:
    std::optional<std::string> Find(const std::string& folder, const struct stat& st, std::string_view wanted) {
        const FolderStamp stamp = StampOf(st);
        const uint64_t key = FoldedKey(wanted);
        std::optional<std::string> check;   // an answer of a followed index, to look at
        {
            std::lock_guard lock(mutex_);
            if (auto it = entries_.find(folder); it != entries_.end() && it->second.stamp == stamp) {
                Entry& entry = it->second;
                if (Trusted(entry)) {
                    if (!entry.keys.contains(key)) return std::nullopt;
                    // A key with no names kept (a big folder), or a key of
                    // another name, is settled by reading the folder.
                    if (entry.names) check = Pick(*entry.names, wanted);
                    if (check && !entry.followed) return check;
                }
            }
        }
        if (check) {
            struct stat there {};
            if (lstat((folder + "/" + *check).c_str(), &there) == 0) return check;
        }
        return Read(folder, st, stamp, wanted, key);
    }

    // Before this program changes `side`'s folder.
    void Before(Side& side) {
        if (side.name.empty()) return;
        {
            std::lock_guard lock(mutex_);
            side.indexed = entries_.count(side.folder) != 0;
        }
        if (!side.indexed) return;
        struct stat st {};
        side.indexed = stat(side.folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        side.before = StampOf(st);
        struct stat there {};
        side.existed = lstat((side.folder + "/" + side.name).c_str(), &there) == 0;
    }

    // After the change succeeded: every indexed folder of the two sides.
    void After(const Side& leaving, const Side& arriving) {
        const bool sameFolder = leaving.indexed && arriving.indexed && leaving.folder == arriving.folder;
        if (leaving.indexed) Follow(leaving.folder, leaving.before, &leaving, sameFolder ? &arriving : nullptr);
        if (arriving.indexed && !sameFolder) Follow(arriving.folder, arriving.before, nullptr, &arriving);
    }

private:
    // Names kept as they are (for the case-blind answer without a read) up
    // to this many; above it only their keys.
    static constexpr size_t kKeepNames = 2048;
    // Folders with more names are not indexed: read at every look-up. The
    // cap is each folder's own: the "\Retorno\OK\" of several companies,
    // each with years of results, are all kept, where a cap on all of them
    // together had every one of them read again at each company's turn.
    static constexpr size_t kMaxIndexedNames = 250000;
    // At most this many folders; past it the one read longest ago gives
    // way, one at a time.
    static constexpr size_t kMaxFolders = 256;
    // A followed index is read again after this many own changes plus one
    // for every kNamesPerChange names it holds, or after kFollowFor.
    static constexpr size_t kFollowChanges = 64;
    static constexpr size_t kNamesPerChange = 16;
    static constexpr std::chrono::seconds kFollowFor{60};

    struct Entry {
        FolderStamp stamp;
        bool complete = false;   // read settled and not changed since
        NameKeys keys;
        std::optional<std::vector<std::string>> names;   // while small
        size_t followed = 0;                             // own changes since the read
        std::chrono::steady_clock::time_point followedSince;
        std::chrono::steady_clock::time_point readAt;   // when the folder was read
    };

    static bool Settled(const struct stat& st) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        auto ms = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
        return ms(now) - ms(st.st_mtim) > 100;
    }

    static bool Trusted(const Entry& entry) {
        if (entry.complete) return true;
        if (entry.followed == 0) return false;   // a busy folder's listing, not followed
        return entry.followed <= kFollowChanges + entry.keys.size() / kNamesPerChange &&
               std::chrono::steady_clock::now() - entry.followedSince < kFollowFor;
    }

    std::optional<std::string> Read(const std::string& folder, const struct stat& st, const FolderStamp& stamp,
                                    std::string_view wanted, uint64_t key) {
        // Keys are taken as the names come; the names themselves are kept
        // only while they are few (a big folder's would cost megabytes).
        Entry entry;
        entry.stamp = stamp;
        entry.complete = Settled(st);
        entry.names.emplace();
        std::vector<std::string> candidates;
        size_t count = 0;
        const bool read = ReadNames(folder, [&](std::string_view name) {
            const uint64_t k = FoldedKey(name);
            if (++count <= kMaxIndexedNames) entry.keys.insert(k);
            if (k == key) candidates.emplace_back(name);
            if (entry.names && entry.names->size() < kKeepNames) entry.names->emplace_back(name);
            else entry.names.reset();
        });
        backend::Count(backend::Counted::CaseFolderRead);
        if (!read || count > kMaxIndexedNames) {
            std::lock_guard lock(mutex_);
            entries_.erase(folder);
            return read ? Pick(candidates, wanted) : std::nullopt;
        }
        std::optional<std::string> found = Pick(candidates, wanted);

        std::lock_guard lock(mutex_);
        // A read in place of a followed index (an answer a big folder's keys
        // could not give) is followed on: it is as fresh as that index.
        if (auto old = entries_.find(folder); old != entries_.end() && old->second.stamp == stamp &&
                                              old->second.followed > 0 && Trusted(old->second) && !entry.complete) {
            entry.followed = 1;
            entry.followedSince = std::chrono::steady_clock::now();
        }
        entries_.erase(folder);
        if (entries_.size() >= kMaxFolders)
            entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                return a.second.readAt < b.second.readAt;
            }));
        entry.readAt = std::chrono::steady_clock::now();
        entries_.emplace(folder, std::move(entry));
        return found;
    }

    // Applies this program's own change to `folder`'s index, or gives the
    // index up when the folder is not as the change left it.
    void Follow(const std::string& folder, const FolderStamp& before, const Side* leaving, const Side* arriving) {
        struct stat st {};
        const bool folderThere = stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // The names as the change should have left them (a link to itself,
        // or a rename between two links of one file, changes nothing).
        auto there = [&](const Side* side) {
            struct stat entry {};
            return lstat((folder + "/" + side->name).c_str(), &entry) == 0;
        };
        const bool same = leaving && arriving && leaving->name == arriving->name;
        bool as = folderThere && !same;
        if (as && leaving) as = !there(leaving);
        if (as && arriving) as = there(arriving);

        std::lock_guard lock(mutex_);
        auto it = entries_.find(folder);
        if (it == entries_.end()) return;
        Entry& entry = it->second;
        if (same && folderThere && entry.stamp == before) {
            entry.stamp = StampOf(st);   // nothing to change but the stamp
            return;
        }
        if (!as || entry.stamp != before) {
            entries_.erase(it);
            return;
        }
        if (leaving) {
            if (auto one = entry.keys.find(FoldedKey(leaving->name)); one != entry.keys.end()) entry.keys.erase(one);
            if (entry.names) std::erase(*entry.names, leaving->name);
        }
        if (arriving && !arriving->existed) {
            entry.keys.insert(FoldedKey(arriving->name));
            if (entry.names) entry.names->push_back(arriving->name);
            if (entry.names && entry.names->size() > kKeepNames) entry.names.reset();
        }
        if (entry.keys.size() > kMaxIndexedNames) {
            entries_.erase(it);
            return;
        }
        if (entry.followed++ == 0) entry.followedSince = std::chrono::steady_clock::now();
        entry.complete = false;
        entry.stamp = StampOf(st);
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

NameIndex& Index() {
    static NameIndex index;
    return index;
}

// A native path's folder (trailing separators left out, as the look-ups name
// folders) and name; no name for "", ".", ".." or a path with no folder.
void SplitNative(const std::string& path, Side& side) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return;
    size_t end = slash;
    while (end > 1 && path[end - 1] == '/') --end;
    side.folder = path.substr(0, end);
    side.name = std::move(name);
}

bool StatFolder(const std::string& path, struct stat& st) {
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}   // namespace

std::string FolderIndex::MatchLetterCase(const std::string& native, size_t fixed) {
    struct stat st {};
    if (stat(native.c_str(), &st) == 0) return native;   // everything exists as written

    // The names below the fixed part: [begin, end) of each, empty ones left out.
    struct Span {
        size_t begin, end;
    };
    std::vector<Span> spans;
    for (size_t pos = fixed; pos < native.size();) {
        size_t slash = native.find('/', pos);
        if (slash == std::string::npos) slash = native.size();
        if (slash > pos) spans.push_back({pos, slash});
        pos = slash + 1;
    }
    if (spans.empty()) return native;

    auto folderBefore = [&](size_t i) {
        size_t end = spans[i].begin;
        while (end > 1 && native[end - 1] == '/') --end;
        return native.substr(0, end);
    };
    // The deepest folder that exists as written.
    size_t first = spans.size();
    struct stat folderStat {};
    while (first > 0) {
        --first;
        if (StatFolder(folderBefore(first), folderStat)) break;
        if (first == 0) return native;   // not even the drive exists
    }

    std::string folder = folderBefore(first);
    std::string out = native.substr(0, spans[first].begin);
    size_t done = spans[first].begin;   // native[done..] is still to be copied
    for (size_t i = first; i < spans.size(); ++i) {
        const std::string_view name = std::string_view(native).substr(spans[i].begin, spans[i].end - spans[i].begin);
        // "." and ".." are not names in a folder; what follows stays as written.
        if (name == "." || name == "..") break;
        std::string found(name);
        std::string candidate = folder + "/" + found;
        struct stat candidateStat {};
        const bool last = i + 1 == spans.size();
        bool exact =
            i != first && (last ? lstat(candidate.c_str(), &candidateStat) == 0 : StatFolder(candidate, candidateStat));
        if (!exact) {
            std::optional<std::string> match = Index().Find(folder, folderStat, name);
            if (!match) break;
            found = std::move(*match);
            candidate = folder + "/" + found;
            if (!last && !StatFolder(candidate, candidateStat)) break;
        }
        out.append(native, done, spans[i].begin - done);
        out += found;
        done = spans[i].end;
        folder = std::move(candidate);
        folderStat = candidateStat;
    }
    out.append(native, done, std::string::npos);
    return out;
}

FolderIndex::OwnNameChange::OwnNameChange(const std::string& leaving, const std::string& arriving) {
    SplitNative(leaving, leaving_);
    SplitNative(arriving, arriving_);
    Index().Before(leaving_);
    Index().Before(arriving_);
}

bool FolderIndex::OwnNameChange::Done() {
    if (leaving_.indexed || arriving_.indexed) Index().After(leaving_, arriving_);
    return true;
}

}   // namespace velmora::platform
