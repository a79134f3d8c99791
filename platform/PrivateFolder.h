#pragma once
// A folder of the user's own: what only this user may read or write (the
// journal, the single-instance marker).
#include <string>

namespace velmora::platform {

// Makes sure `folder` is a folder private to the current user: creates the
// missing parents (with the usual permissions) and the folder itself (0700);
// a folder of ours that already exists with wider permissions is tightened
// to 0700. False, and nothing is changed, when the path is not a folder, is a
// symbolic link, belongs to another user, or cannot be made or tightened.
bool EnsurePrivateFolder(const std::string& folder);

}   // namespace velmora::platform
