#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/backend/FileSystem.h"
#include "platform/posix/OwnNameChange.h"
#include "platform/posix/UniqueDir.h"
#include "platform/posix/UniqueFd.h"

namespace velmora::platform {

namespace {

bool StatIs(const std::string& path, mode_t type) {
    struct stat st {};
    return stat(ToNative(path).c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A temporary file in a destination folder (given by its descriptor): hidden,
// so that no listing takes it for a result file while it is being written,
// created exclusively under a fresh name (a link planted under a name we
// might use is never written through), and removed again unless Release()
// hands it over to a rename.
class TempFile {
public:
    explicit TempFile(int folder) : folder_(folder) {
        for (int attempt = 0; attempt < 16 && !fd_; ++attempt) {
            name_ = ".velmora-" + RandomHex();
            fd_ = UniqueFd(openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!fd_ && errno != EEXIST) break;
        }
        if (!fd_) name_.clear();
    }
    ~TempFile() {
        fd_.Reset();
        if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    explicit operator bool() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.Get(); }
    const std::string& Name() const { return name_; }
    bool CloseFd() { return fd_.Close(); }
    void Release() { name_.clear(); }

private:
    static std::string RandomHex() {
        static std::mt19937_64 generator{std::random_device{}()};
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
        return text;
    }
    int folder_;
    std::string name_;
    UniqueFd fd_;
};

// Opens a file of the tree for reading: a link is not followed and a FIFO
// does not block the open; only a plain file is kept.
UniqueFd OpenPlainFile(const std::string& native, struct stat& st) {
    UniqueFd fd(open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        const int error = errno;
        if (error == ELOOP) throw NotPlainFile("O arquivo " + native + " é um link simbólico");
        throw Error("Não foi possível abrir o arquivo " + native + ": " + std::strerror(error));
    }
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw NotPlainFile("O arquivo " + native + " não é um arquivo comum");
    return fd;
}

// Copies a plain file into a temporary file, with the source's permissions
// and times (a Windows copy keeps the last-write time, and the update check
// compares exactly that), flushed to disk. The source is never a link's
// target. The caller renames it into place.
bool CopyIntoTemp(const std::string& nativeFrom, TempFile& temp) {
    if (!temp) return false;
    struct stat st {};
    UniqueFd source;
    try {
        source = OpenPlainFile(nativeFrom, st);
    } catch (const Error&) {
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t got = read(source.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        if (!WriteAll(temp.Fd(), buffer, static_cast<size_t>(got))) return false;
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (fchmod(temp.Fd(), st.st_mode & 07777) != 0) return false;
    if (futimens(temp.Fd(), times) != 0) return false;
    if (fsync(temp.Fd()) != 0) return false;
    return temp.CloseFd();
}

// rename(2) into `folder` that fails (EEXIST) instead of replacing an
// existing destination.
bool RenameNoReplace(int fromFolder, const char* from, int folder, const char* to) {
    if (renameat2(fromFolder, from, folder, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // The file system cannot rename without replacing: a hard link fails on
    // an existing name just as well.
    if (linkat(fromFolder, from, folder, to, 0) != 0) return false;
    if (unlinkat(fromFolder, from, 0) != 0) {
        const int error = errno;
        unlinkat(folder, to, 0);
        errno = error;
        return false;
    }
    return true;
}

enum class Placement { Placed, Taken, Failed };

// Puts the file `nativeFrom` into `folder` as `leaf`, never replacing a file
// there. Across file systems the copy appears at the destination in one step
// and the source goes only once the copy is safely there; when the source
// cannot be removed, the copy goes again, so that the file is never in two
// places.
Placement PlaceNoReplace(const std::string& nativeFrom, int folder, const std::string& nativeTo) {
    const std::string leaf = FileNameOf(nativeTo);
    OwnNameChange change(nativeFrom, nativeTo);
    if (RenameNoReplace(AT_FDCWD, nativeFrom.c_str(), folder, leaf.c_str())) {
        change.Done();
        return Placement::Placed;
    }
    if (errno == EEXIST) return Placement::Taken;
    if (errno != EXDEV) return Placement::Failed;
    TempFile temp(folder);
    if (!CopyIntoTemp(nativeFrom, temp)) return Placement::Failed;
    if (!RenameNoReplace(folder, temp.Name().c_str(), folder, leaf.c_str()))
        return errno == EEXIST ? Placement::Taken : Placement::Failed;
    temp.Release();
    if (unlink(nativeFrom.c_str()) != 0) {
        unlinkat(folder, leaf.c_str(), 0);
        return Placement::Failed;
    }
    change.Done();
    return Placement::Placed;
}

// The folder a native path names its file in ("." for a bare name, "/" for
// a file at the root). Named without a trailing "/", which would make the
// kernel follow a link O_NOFOLLOW is meant to refuse.
UniqueFd OpenFolderOf(const std::string& native, int extraFlags = 0) {
    std::string folder = FolderOf(native);
    if (folder.empty()) folder = !native.empty() && native.front() == '/' ? "/" : ".";
    return UniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags));
}

bool LockSharedRead(int fd) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;   // the whole file
    // Open-file-description locks conflict with write locks of other
    // processes and of other descriptors of our own; classic locks are the
    // fallback on kernels without them.
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINVAL) return false;
    return fcntl(fd, F_SETLK, &lock) == 0;
}

// The first line of a file of the tree, read through OpenPlainFile.
std::optional<std::string> FirstLineOfPlainFile(const std::string& path, bool sharedRead) {
    struct stat st {};
    UniqueFd fd;
    try {
        fd = OpenPlainFile(ToNative(path), st);
    } catch (const Error&) {
        return std::nullopt;
    }
    // A writer marks the file with a write lock; while it holds one the
    // marker is being written and must not be read. Our read lock goes with
    // the descriptor.
    if (sharedRead && !LockSharedRead(fd.Get())) return std::nullopt;
    return backend::FirstLine([&fd](char* buffer, size_t size) -> std::optional<size_t> {
        for (;;) {
            const ssize_t got = ::read(fd.Get(), buffer, size);
            if (got >= 0) return static_cast<size_t>(got);
            if (errno != EINTR) return std::nullopt;
        }
    });
}

}   // namespace

bool FileExists(const std::string& path) { return StatIs(path, S_IFREG); }

bool FolderExists(const std::string& path) { return StatIs(path, S_IFDIR); }

bool PlainFileExists(const std::string& path) {
    struct stat st {};
    return lstat(ToNative(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasLinkBelow(const std::string& base, const std::string& path) {
    if (path.compare(0, base.size(), base) != 0) return false;
    // Each name below the base in turn, resolved as the tree's paths are.
    for (size_t pos = base.size(); pos < path.size();) {
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > pos) {
            struct stat st {};
            if (lstat(ToNative(path.substr(0, end)).c_str(), &st) != 0)
                return false;   // not there: nothing below either
            if (S_ISLNK(st.st_mode)) return true;
        }
        pos = end + 1;
    }
    return false;
}

std::string ReadPlainFile(const std::string& path, uint64_t maxBytes) {
    struct stat st {};
    UniqueFd fd = OpenPlainFile(ToNative(path), st);
    auto tooLarge = [&] {
        return FileTooLarge("O arquivo " + path + " tem mais de " + std::to_string(maxBytes / (1024 * 1024)) +
                            " MB e não é lido");
    };
    if (static_cast<uint64_t>(st.st_size) > maxBytes) throw tooLarge();
    std::string content;
    content.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            throw Error("Não foi possível ler o arquivo " + path + ": " + std::strerror(error));
        }
        if (got == 0) return content;
        // Still growing past the limit while it is read.
        if (content.size() + static_cast<size_t>(got) > maxBytes) throw tooLarge();
        content.append(buffer, static_cast<size_t>(got));
    }
}

bool CreateFolder(const std::string& path) { return mkdir(ToNative(path).c_str(), 0777) == 0; }

std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask) {
    const std::string native = ToNative(folder);
    UniqueDir dir(opendir(native.c_str()));
    if (!dir) {
        int error = errno;
        throw Error("Cannot list the folder " + folder + ": " + std::strerror(error));
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name.empty() || name.front() == '.') continue;   // hidden, and "." / ".."
        if (!IsWindowsFileName(name)) continue;
        if (!MatchesMask(name, mask)) continue;
        struct stat st {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(std::move(name));
    }
    backend::SortAsListed(names);
    return names;
}

std::optional<std::string> MoveFileKeepingBoth(const std::string& from, const std::string& to) {
    const std::string nativeFrom = ToNative(from);
    const std::string folder = FolderWithSeparatorOf(to);
    const std::string name = FileNameOf(to);
    // A name that exists in another letter case is the same file on
    // Windows: ToNative finds it, and the rename then meets it.
    std::string nativeTo = ToNative(to);
    // The destination's folder is opened once, without following a link: a
    // linked "Erro" never receives the file, not even when it is swapped in
    // while the names are tried.
    UniqueFd dir = OpenFolderOf(nativeTo, O_NOFOLLOW);
    if (!dir) return std::nullopt;
    for (int number = 2; number <= 10000; ++number) {
        switch (PlaceNoReplace(nativeFrom, dir.Get(), nativeTo)) {
        case Placement::Placed: return folder + FileNameOf(nativeTo);
        case Placement::Taken: break;
        case Placement::Failed: return std::nullopt;
        }
        nativeTo = ToNative(folder + backend::NumberedName(name, number));
    }
    return std::nullopt;
}

bool DeleteFile(const std::string& path) {
    const std::string native = ToNative(path);
    OwnNameChange change(native, "");
    return unlink(native.c_str()) == 0 && change.Done();
}

bool RenameFile(const std::string& from, const std::string& to) {
    const std::string nativeTo = ToNative(to);
    UniqueFd dir = OpenFolderOf(nativeTo);
    if (!dir) return false;
    return PlaceNoReplace(ToNative(from), dir.Get(), nativeTo) == Placement::Placed;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    const std::string nativeFrom = ToNative(from);
    const std::string nativeTo = ToNative(to);
    if (failIfExists && access(nativeTo.c_str(), F_OK) == 0) return false;
    UniqueFd dir = OpenFolderOf(nativeTo);
    if (!dir) return false;
    const std::string leaf = FileNameOf(nativeTo);
    OwnNameChange change("", nativeTo);
    TempFile temp(dir.Get());
    if (!CopyIntoTemp(nativeFrom, temp)) return false;
    bool placed = failIfExists ? RenameNoReplace(dir.Get(), temp.Name().c_str(), dir.Get(), leaf.c_str())
                               : renameat(dir.Get(), temp.Name().c_str(), dir.Get(), leaf.c_str()) == 0;
    if (!placed) return false;
    temp.Release();
    return change.Done();
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (lstat(ToNative(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.written =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    stamp.size = static_cast<uint64_t>(st.st_size);
    return stamp;
}

std::optional<LocalDateTime> LastWriteTime(const std::string& path) {
    struct stat st {};
    if (stat(ToNative(path).c_str(), &st) != 0) return std::nullopt;
    std::tm local{};
    if (!localtime_r(&st.st_mtime, &local)) return std::nullopt;
    LocalDateTime when;
    when.year = local.tm_year + 1900;
    when.month = local.tm_mon + 1;
    when.day = local.tm_mday;
    when.hour = local.tm_hour;
    when.minute = local.tm_min;
    when.second = local.tm_sec & ~1;   // DOS dates count seconds in pairs
    return when;
}

std::optional<std::string> ReadFirstLine(const std::string& path) { return FirstLineOfPlainFile(path, false); }

std::optional<std::string> ReadFirstLineSharedRead(const std::string& path) { return FirstLineOfPlainFile(path, true); }

}   // namespace velmora::platform
