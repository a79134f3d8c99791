#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/posix/UniqueFd.h"

namespace velmora::platform {

bool EnsurePrivateFolder(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();   // "a/b/" is "a/b"
    if (path.has_parent_path() && path.parent_path() != path) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) return false;
    }
    // Made private from the first moment, not tightened afterwards.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // O_NOFOLLOW: a link planted in place of the folder is not followed to
    // wherever it points.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return false;
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    // Another user's folder is never ours to use, whatever its permissions.
    if (status.st_uid != ::geteuid()) return false;
    if ((status.st_mode & 07777) != 0700 && ::fchmod(fd.Get(), 0700) != 0) return false;
    return true;
}

}   // namespace velmora::platform
