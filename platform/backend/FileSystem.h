#pragma once
// The portable pieces of the file-system services that every back end uses,
// so that each back end holds only its system's calls.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velmora::platform::backend {

// A held folder's path as HeldFolder keeps it: ending in a separator.
std::string HeldPath(const std::string& path);

// The name a file takes when `name` is taken in its destination:
// "<stem>.<n>.<ext>" ("<name>.<n>" when the name has no extension).
std::string NumberedName(const std::string& name, int number);

// The names a destination folder held at one listing, letter case ignored
// (a 64-bit hash of each name's folded form: a folder of 100,000 names costs
// a few megabytes, and a name taken for another by a clash of hashes is
// merely passed over), and the names this program's moves put there since.
class TakenNames {
public:
    explicit TakenNames(const std::vector<std::string>& names);
    bool Has(std::string_view name) const;
    void Add(std::string_view name);
    // The first of "<name>.2.<ext>", "<name>.3.<ext>"... that is not taken.
    std::string FreeName(const std::string& name) const;

private:
    static uint64_t KeyOf(std::string_view name);
    std::unordered_set<uint64_t> keys_;
};

// What a back end's attempt to put a file under one name in a folder came to.
enum class Placement { Placed, Taken, Failed };

// The file moves of HeldFolder::MoveTo, portable around the system's one
// step: `place` puts the file `name` of `from` into `to` under a given name,
// never replacing; `listAll` gives every name `to` holds (files, folders and
// links alike: each takes a name); `firstName` the name to try first (the
// name itself, or the one of its letter case already in the folder). The
// taken names of `to` are read at the first name found taken and kept in
// `taken` for later moves into it; read again once, when a name they say is
// free turns out taken (another workstation was quicker).
std::optional<std::string> MoveKeepingBoth(const std::string& name, const std::string& firstName,
                                           std::unique_ptr<TakenNames>& taken,
                                           const std::function<Placement(const std::string& leaf)>& place,
                                           const std::function<std::vector<std::string>()>& listAll);

// The order of ListFiles: ascending ignoring letter case, names equal but for
// case in byte order.
void SortAsListed(std::vector<std::string>& names);

// Fills `buffer` with up to `size` bytes of an open file: how many came (0 at
// its end), or nullopt when the read failed.
using ReadSome = std::function<std::optional<size_t>(char* buffer, size_t size)>;

// The first line of an open file as HeldFolder::FirstLine gives it: the bytes up to
// the first CR or LF, the end, or kFirstLineBytes, whichever comes first;
// nullopt when a read failed.
std::optional<std::string> FirstLine(const ReadSome& read);

}   // namespace velmora::platform::backend
