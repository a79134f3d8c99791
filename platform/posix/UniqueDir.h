#pragma once
// An open folder listing (opendir), closed when it goes out of scope.
#include <dirent.h>

#include <memory>

namespace velmora::platform {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

}   // namespace velmora::platform
