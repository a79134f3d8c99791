/*
 * Creates a file through POSIX open, writes to it, and removes it when the object goes unless Keep
 * was called. The constructor records the file's device and inode. The destructor unlinks the name
 * only while it still leads to that same regular file.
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

namespace {

std::string Why(const std::string& what, const std::string& path, int error) {
    return what + " \"" + path + "\". " + std::strerror(error);
}

}   // namespace

NewFile::NewFile(const std::string& path) : path_(path), native_(ToNative(path)) {
    // O_EXCL with O_CREAT fails on any existing name, a dangling link included, and O_NOFOLLOW
    // keeps a link from being followed.
    fd_ = ::open(native_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) throw FileCreateError(Why("Cannot create file", path_, errno));
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
}

NewFile::~NewFile() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (kept_) return;
    struct stat st {};
    // lstat rather than stat, so a link now standing at the name is seen as a link and left alone.
    if (::lstat(native_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(native_.c_str());
}

void NewFile::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the loop goes on until all are written, retrying
    // on EINTR.
    while (size > 0) {
        ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileWriteError(Why("Cannot write file", path_, errno));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void NewFile::Sync() {
    if (fd_ < 0 || ::fsync(fd_) != 0) throw FileWriteError(Why("Cannot flush file", path_, fd_ < 0 ? EBADF : errno));
}

void NewFile::Close() {
    if (fd_ < 0) return;
    // fd_ is -1 before the result is checked, so the destructor does not close it again after a
    // failed close.
    if (::close(std::exchange(fd_, -1)) != 0) throw FileWriteError(Why("Cannot close file", path_, errno));
}

}   // namespace velmora::platform
