#pragma once
// FileListBox1: the hidden list the processors walk a folder with.
//
// The walk handles files in ascending name order (letter case ignored) and
// must also take a matching file that arrives while it runs. Reading the
// folder again after every file would make a backlog of N files cost N
// listings of up to N names; instead the list keeps the snapshot it read,
// hands out its names in order, and reads the folder again only when the
// snapshot is used up. The names taken in this walk that are still in the
// folder at a fresh listing (left behind: skipped, or their move failed) are
// remembered and stepped past; a fresh listing with nothing else ends the
// walk, so the walk always ends.
//
// The processors of a pass walk one folder with a mask each: they share
// one listing of it (ReturnListing), each taking the names its mask matches,
// so that a pass with nothing to do reads the folder once, not ten times. A
// walk reads it again only once it has handed out a name: its work may have
// taken time in which other names came, and the walks after it see them in
// the listing it read.
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace velmora {

// The listing of a pass's return folder, shared by its walks: the names that
// one of the processors' masks matches, in the order of ListFiles.
class ReturnListing {
public:
    // `folder` is held by the pass, which outlives the listing. The folder
    // is first read when a walk first asks for the names.
    ReturnListing(const platform::HeldFolder& folder, std::vector<std::string> masks);

    // Makes sure the listing holds the names `mask` matches: a mask it was
    // not made with is added, and the folder read again for it.
    void Cover(const std::string& mask);
    // The names of the latest listing, and the plain files it left out for
    // their names (see platform::IsWindowsFileName).
    const std::vector<std::string>& Names();
    const std::vector<std::string>& Refused();
    // Reads the folder again; the names of the listing it replaces.
    std::vector<std::string> Read();
    // True when the folder was read once and held no name for any mask: the
    // pass had nothing to take.
    bool FoundNothing() const { return reads_ == 1 && names_.empty(); }

private:
    const platform::HeldFolder& folder_;
    std::vector<std::string> masks_;
    std::vector<std::string> names_;
    std::vector<std::string> refused_;
    int reads_ = 0;
    bool stale_ = false;   // a mask was added since the last read
};

class FileList {
public:
    // Starts a fresh walk over the names of `listing` that match `mask` and
    // come after `after` in the listing's order (all of them when it is
    // empty): a walk that yielded goes on where it stopped.
    void Start(ReturnListing& listing, const std::string& mask, const std::string& after = "");
    // The next name of this walk not taken yet, or "" when there is none.
    std::string Next();
    // The plain files of this walk's listings whose names match the mask
    // but Windows could not have made or would read otherwise: never handed
    // out (see platform::IsWindowsFileName).
    const std::set<std::string>& Refused() const { return refused_; }

private:
    void Read();
    void TakeRefused();
    ReturnListing* listing_ = nullptr;
    std::string mask_;
    std::string after_;
    std::set<std::string> refused_;
    size_t position_ = 0;
    std::vector<size_t> handedOut_;   // the names of the current listing handed out, by position
    std::set<std::string> taken_;     // taken earlier and still in the folder
};

}   // namespace velmora
