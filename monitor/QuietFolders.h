#pragma once
// The one rule for a folder that is nearly always empty and is looked at
// every tick over a share (a company's "\Retorno\", its outboxes): on a
// workstation every listing is a round trip to the file server, a look at
// the folder's stamp is one call.
//
// A folder a listing found empty, whose stamp has not changed since, is not
// listed again. A folder's times have a resolution (a tick of the kernel's
// clock on Linux, two seconds on FAT, whatever a file server keeps), so a
// name made in the same tick as the folder's last change may leave the
// stamp as it was. The stamp is therefore trusted only once a second
// listing, made at least kFolderTimeResolution after the stamp was first
// seen (by this program's own clock, never the file server's), found the
// folder empty too: any name made after that listing falls in a later tick
// and changes the stamp. And since a share's folder times need not follow
// their names at all, a quiet folder is listed all the same every so often.
#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "platform/FileSystem.h"

namespace velmora {

// The coarsest time stamps a share may give a folder (FAT's two seconds).
inline constexpr std::chrono::seconds kFolderTimeResolution{2};

class QuietFolderRule {
public:
    using Clock = std::chrono::steady_clock;

    // A quiet folder is listed all the same once `relisting` has passed
    // since its last listing. Past `capacity` folders (the root changed
    // often) the memory starts afresh, every folder listed once more.
    QuietFolderRule(Clock::duration relisting, size_t capacity) : relisting_(relisting), capacity_(capacity) {}

    // True when `folder`, whose stamp is `stamp` now, need not be listed.
    bool Skip(const std::string& folder, const platform::FolderStamp& stamp, Clock::time_point now) const;
    // A listing of `folder` was made; `stamp` is what the look before it
    // saw. `settled`: nothing it found needs the folder listed again while
    // the stamp stays (it was empty, or the caller keeps the listing and
    // uses it); otherwise the folder is listed at every look.
    void Listed(const std::string& folder, const platform::FolderStamp& stamp, bool settled, Clock::time_point now);
    // The folder is listed at its next look (it has no stamp now: gone, or
    // a link).
    void Forget(const std::string& folder) { folders_.erase(folder); }
    // Every folder is listed at its next look.
    void Clear() { folders_.clear(); }

private:
    struct Entry {
        platform::FolderStamp stamp;   // as a settled listing found it
        Clock::time_point firstSeen;   // when a settled listing first found it so
        Clock::time_point listedAt;    // when a settled listing last found it so
        bool trusted = false;          // found so again kFolderTimeResolution after firstSeen
    };
    Clock::duration relisting_;
    size_t capacity_;
    std::unordered_map<std::string, Entry> folders_;
};

}   // namespace velmora
