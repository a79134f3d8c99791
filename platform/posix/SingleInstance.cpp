#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/posix/UniqueFd.h"

namespace velmora::platform {

namespace {

// The runtime folder is the user's own only when it is theirs and closed to
// others; a runtime folder pointed at a shared place falls back to the home.
bool PrivateRuntimeFolder(const char* folder) {
    if (!folder || folder[0] != '/') return false;
    struct stat status {};
    if (::stat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}   // namespace

std::string InstanceFolder(const std::string& appFolder) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); PrivateRuntimeFolder(runtime)) return runtime;
    const std::string home = HomeFolder();
    if (home.empty() || home[0] != '/') return {};
    const std::string folder = home + "/.local/state/" + appFolder;
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

// The descriptor that holds the lock: closing it lets go.
struct InstanceLock::OpenFile {
    UniqueFd fd;
};

InstanceLock::InstanceLock(std::string path) : path_(std::move(path)) {}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::TryAcquire() {
    if (held_) return true;
    if (path_.empty()) throw InstanceLockUnavailable("no private folder for the single-instance lock");
    // O_NOFOLLOW: a link in the file's place is not opened through;
    // O_NONBLOCK: a FIFO there does not hold the start; O_CLOEXEC: the
    // programs this one starts (the updater among them) do not inherit the
    // lock and keep it after this process ends.
    UniqueFd fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd)
        throw InstanceLockUnavailable("cannot open the single-instance lock " + path_ + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        throw InstanceLockUnavailable("the single-instance lock " + path_ + " is not a regular file of this user");
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return false;
        throw InstanceLockUnavailable("cannot lock " + path_ + ": " + std::strerror(errno));
    }
    // Whatever an earlier holder left in the file gives way to our process id:
    // only a help for whoever looks, the lock itself is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.Get(), 0) == 0) {
        [[maybe_unused]] ssize_t written = ::pwrite(fd.Get(), pid.data(), pid.size(), 0);
    }
    if ((status.st_mode & 07777) != 0600) ::fchmod(fd.Get(), 0600);
    held_ = std::make_unique<OpenFile>(OpenFile{std::move(fd)});
    return true;
}

}   // namespace velmora::platform
