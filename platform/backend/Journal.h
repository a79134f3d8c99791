#pragma once
// What each back end provides to the portable journal (the rotation, the
// escaping and the writing are shared): that its files are the user's alone
// and stay the monitor's own.
#include <cstdio>
#include <string>

namespace velmora::platform::backend {

// Makes sure `file` is a file of the user's alone that the logger may open
// (creating it); throws std::runtime_error when something else is in its
// place or it cannot be made private.
void PrepareJournalFile(const std::string& file);
// A rotated file an older run left with wider permissions is tightened; one
// that cannot be is left alone for the rotation to push out.
void TightenJournalFile(const std::string& file);
// The programs the monitor starts do not inherit the open journal.
void KeepFromChildren(std::FILE* stream);

}   // namespace velmora::platform::backend
