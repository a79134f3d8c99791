/*
 * Creates a file that must not already exist and writes to it through one descriptor. Write, Sync
 * and Close raise FileWriteError on failure. The destructor closes the descriptor and, unless
 * kept_ is set, removes the name, but only while it still leads to the regular file made here.
 */
#include "platform/NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/Paths.h"

namespace velmora::platform {

// The descriptor, and the device and inode it was created as: the name is
// removed at the end only while it still leads to them.
struct NewFile::Handle {
    std::string native;   // the path as the system knows it
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

namespace {

std::string Why(const std::string& what, const std::string& path, int error) {
    return what + " \"" + path + "\". " + std::strerror(error);
}

}   // namespace

NewFile::NewFile(const std::string& path) : path_(path), handle_(std::make_unique<Handle>()) {
    Handle& h = *handle_;
    h.native = ToNative(path);
    // With O_EXCL and O_NOFOLLOW, an existing name, a link included, fails rather than being
    // overwritten or followed.
    h.fd = ::open(h.native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (h.fd < 0) throw FileCreateError(Why("Cannot create file", path_, errno));
    struct stat st {};
    if (::fstat(h.fd, &st) == 0) {
        h.device = st.st_dev;
        h.inode = st.st_ino;
    }
}

NewFile::~NewFile() {
    Handle& h = *handle_;
    if (h.fd >= 0) ::close(std::exchange(h.fd, -1));
    if (kept_) return;
    struct stat st {};
    // lstat follows no link, so a file or link swapped in at the name after creation is left
    // alone.
    if (::lstat(h.native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == h.device && st.st_ino == h.inode)
        ::unlink(h.native.c_str());
}

void NewFile::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    // A short write goes on from where it stopped: 10000 bytes may go as 8192, then 1808.
    while (size > 0) {
        ssize_t written = ::write(handle_->fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileWriteError(Why("Cannot write file", path_, errno));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void NewFile::Sync() {
    const int fd = handle_->fd;
    // After Close the descriptor is -1, so Sync fails with EBADF.
    if (fd < 0 || ::fsync(fd) != 0) throw FileWriteError(Why("Cannot flush file", path_, fd < 0 ? EBADF : errno));
}

void NewFile::Close() {
    Handle& h = *handle_;
    if (h.fd < 0) return;
    if (::close(std::exchange(h.fd, -1)) != 0) throw FileWriteError(Why("Cannot close file", path_, errno));
}

}   // namespace velmora::platform
