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
#include "platform/Journal.h"
#include "platform/Paths.h"
#include "platform/CallCount.h"
#include "platform/backend/FileSystem.h"
#include "platform/posix/FolderIndex.h"
#include "platform/posix/UniqueFd.h"

namespace velmora::platform {

namespace {

// A descriptor the file services open, counted with the close its UniqueFd
// makes when the open succeeded.
int Opened(int fd) {
    backend::Count(backend::Counted::FileSystem, fd >= 0 ? 2 : 1);
    return fd;
}

// Any other call on the file system, counted once.
template <typename Result>
Result Counted(Result result) {
    backend::Count(backend::Counted::FileSystem);
    return result;
}

bool StatIs(const std::string& path, mode_t type) {
    struct stat st {};
    return Counted(stat(ToNative(path).c_str(), &st)) == 0 && (st.st_mode & S_IFMT) == type;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = Counted(write(fd, data, size));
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
            fd_ = UniqueFd(
                Opened(openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)));
            if (!fd_ && errno != EEXIST) break;
        }
        if (!fd_) name_.clear();
    }
    ~TempFile() {
        fd_.Reset();
        if (!name_.empty()) Counted(unlinkat(folder_, name_.c_str(), 0));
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

// Opens a file of the tree for reading, `name` in the folder `folder` (a
// descriptor, or AT_FDCWD for a path): a link is not followed and a FIFO
// does not block the open; only a plain file is kept. `shown` names it in
// the errors.
UniqueFd OpenPlainFile(int folder, const std::string& name, struct stat& st, const std::string& shown) {
    UniqueFd fd(Opened(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)));
    if (!fd) {
        const int error = errno;
        if (error == ELOOP) throw NotPlainFile("O arquivo " + shown + " é um link simbólico");
        throw Error("Não foi possível abrir o arquivo " + shown + ": " + std::strerror(error));
    }
    if (Counted(fstat(fd.Get(), &st)) != 0 || !S_ISREG(st.st_mode))
        throw NotPlainFile("O arquivo " + shown + " não é um arquivo comum");
    return fd;
}

UniqueFd OpenPlainFile(const std::string& native, struct stat& st) {
    return OpenPlainFile(AT_FDCWD, native, st, native);
}

// The whole of an open plain file of at most `maxBytes`.
std::string ReadAll(int fd, const struct stat& st, uint64_t maxBytes, const std::string& shown) {
    if (static_cast<uint64_t>(st.st_size) > maxBytes) throw FileTooLarge(shown, maxBytes);
    std::string content;
    content.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = Counted(read(fd, buffer, sizeof buffer));
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            throw Error("Não foi possível ler o arquivo " + shown + ": " + std::strerror(error));
        }
        if (got == 0) return content;
        // Still growing past the limit while it is read.
        if (content.size() + static_cast<size_t>(got) > maxBytes) throw FileTooLarge(shown, maxBytes);
        content.append(buffer, static_cast<size_t>(got));
    }
}

// Copies a plain file into a temporary file, with the source's permissions
// and times (a Windows copy keeps the last-write time, and the update check
// compares exactly that), flushed to disk. The source is never a link's
// target. The caller renames it into place.
bool CopyIntoTemp(int fromFolder, const std::string& from, TempFile& temp) {
    if (!temp) return false;
    struct stat st {};
    UniqueFd source;
    try {
        source = OpenPlainFile(fromFolder, from, st, from);
    } catch (const Error&) {
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t got = Counted(read(source.Get(), buffer, sizeof buffer));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        if (!WriteAll(temp.Fd(), buffer, static_cast<size_t>(got))) return false;
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (Counted(fchmod(temp.Fd(), st.st_mode & 07777)) != 0) return false;
    if (Counted(futimens(temp.Fd(), times)) != 0) return false;
    if (Counted(fsync(temp.Fd())) != 0) return false;
    return temp.CloseFd();
}

// rename(2) into `folder` that fails (EEXIST) instead of replacing an
// existing destination.
bool RenameNoReplace(int fromFolder, const char* from, int folder, const char* to) {
    if (Counted(renameat2(fromFolder, from, folder, to, RENAME_NOREPLACE)) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // The file system cannot rename without replacing: a hard link fails on
    // an existing name just as well.
    if (Counted(linkat(fromFolder, from, folder, to, 0)) != 0) return false;
    if (Counted(unlinkat(fromFolder, from, 0)) != 0) {
        const int error = errno;
        Counted(unlinkat(folder, to, 0));
        errno = error;
        return false;
    }
    return true;
}

using backend::Placement;

// Puts the file `from` of the folder `fromFolder` into `folder` as `leaf`,
// never replacing a file there; `nativeFrom` and `nativeTo` are their native
// paths, for the letter-case index. Across file systems the copy appears at
// the destination in one step and the source goes only once the copy is
// safely there; when the source cannot be removed, the copy goes again, so
// that the file is never in two places.
Placement PlaceNoReplace(int fromFolder, const std::string& from, int folder, const std::string& leaf,
                         const std::string& nativeFrom, const std::string& nativeTo, bool* renamed = nullptr) {
    FolderIndex::OwnNameChange change(nativeFrom, nativeTo);
    if (RenameNoReplace(fromFolder, from.c_str(), folder, leaf.c_str())) {
        change.Done();
        if (renamed) *renamed = true;
        return Placement::Placed;
    }
    if (errno == EEXIST) return Placement::Taken;
    if (errno != EXDEV) return Placement::Failed;
    TempFile temp(folder);
    if (!CopyIntoTemp(fromFolder, from, temp)) return Placement::Failed;
    if (!RenameNoReplace(folder, temp.Name().c_str(), folder, leaf.c_str()))
        return errno == EEXIST ? Placement::Taken : Placement::Failed;
    temp.Release();
    if (Counted(unlinkat(fromFolder, from.c_str(), 0)) != 0) {
        Counted(unlinkat(folder, leaf.c_str(), 0));
        return Placement::Failed;
    }
    change.Done();
    return Placement::Placed;
}

Placement PlaceNoReplace(const std::string& nativeFrom, int folder, const std::string& nativeTo) {
    return PlaceNoReplace(AT_FDCWD, nativeFrom, folder, FileNameOf(nativeTo), nativeFrom, nativeTo);
}

// The folder a native path names its file in ("." for a bare name, "/" for
// a file at the root). Named without a trailing "/", which would make the
// kernel follow a link O_NOFOLLOW is meant to refuse.
UniqueFd OpenFolderOf(const std::string& native, int extraFlags = 0) {
    std::string folder = FolderOf(native);
    if (folder.empty()) folder = !native.empty() && native.front() == '/' ? "/" : ".";
    return UniqueFd(Opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags)));
}

std::chrono::system_clock::time_point TimeOf(const timespec& time) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

FileStamp StampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.written = TimeOf(st.st_mtim);
    stamp.size = static_cast<uint64_t>(st.st_size);
    return stamp;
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
    if (Counted(fcntl(fd, F_OFD_SETLK, &lock)) == 0) return true;
    if (errno != EINVAL) return false;
    return Counted(fcntl(fd, F_SETLK, &lock)) == 0;
}

// The first line of a file of the tree, read through OpenPlainFile.
std::optional<std::string> FirstLineOfPlainFile(int folder, const std::string& name, bool sharedRead) {
    struct stat st {};
    UniqueFd fd;
    try {
        fd = OpenPlainFile(folder, name, st, name);
    } catch (const Error&) {
        return std::nullopt;
    }
    // A writer marks the file with a write lock; while it holds one the
    // marker is being written and must not be read. Our read lock goes with
    // the descriptor.
    if (sharedRead && !LockSharedRead(fd.Get())) return std::nullopt;
    return backend::FirstLine([&fd](char* buffer, size_t size) -> std::optional<size_t> {
        for (;;) {
            const ssize_t got = Counted(::read(fd.Get(), buffer, size));
            if (got >= 0) return static_cast<size_t>(got);
            if (errno != EINTR) return std::nullopt;
        }
    });
}

std::string WithoutTrailingSlashes(std::string native) {
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

// A name of a file in a folder: no separator, not "." nor "..".
bool IsLeaf(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The native folder `native` reached from the open folder `start` (whose
// native path is `startNative`) one name at a time, none of them followed if
// it is a link. `path` names it in the errors.
UniqueFd OpenFrom(int start, const std::string& startNative, const std::string& native, const std::string& path) {
    auto cannot = [&](int error) { return Error("Cannot list the folder " + path + ": " + std::strerror(error)); };
    const std::string prefix = startNative == "/" ? startNative : startNative + "/";
    if (native != startNative && native.compare(0, prefix.size(), prefix) != 0) throw cannot(ENOENT);
    UniqueFd fd;   // the folder reached so far; `start` until the first name
    for (size_t pos = prefix.size(); pos < native.size();) {
        size_t end = native.find('/', pos);
        if (end == std::string::npos) end = native.size();
        const std::string name = native.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty()) continue;
        if (!IsLeaf(name)) throw cannot(EINVAL);
        const int from = fd ? fd.Get() : start;
        UniqueFd next(Opened(openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
        if (!next) {
            const int error = errno;
            struct stat st {};
            if (Counted(fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW)) == 0 && S_ISLNK(st.st_mode))
                throw FolderIsLink("A pasta " + path + " passa por um link simbólico");
            throw cannot(error);
        }
        fd = std::move(next);
    }
    if (!fd) fd = UniqueFd(Opened(openat(start, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));   // the start itself
    if (!fd) throw cannot(errno);
    return fd;
}

// The same from the folder `nativeBase`, taken as it is (a link there is
// followed).
UniqueFd OpenBelow(const std::string& nativeBase, const std::string& native, const std::string& path) {
    UniqueFd base(Opened(open(nativeBase.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!base) throw Error("Cannot list the folder " + path + ": " + std::strerror(errno));
    if (native == nativeBase) return base;
    return OpenFrom(base.Get(), nativeBase, native, path);
}

// Every name of the open folder but "." and "..", each handed to `take` with
// its type as the folder gives it (DT_UNKNOWN when the file system does not
// say), read with getdents64 straight on the descriptor: readdir would open
// it anew, look at it and ask for its flags before the first read, four calls
// on the share for nothing. A descriptor that was read before (a held
// folder's) is read again from its start: `rewind`.
template <typename Take>
void EachName(int folder, const std::string& path, Take take, bool rewind = true) {
    auto cannot = [&](int error) { return Error("Cannot list the folder " + path + ": " + std::strerror(error)); };
    // One whose position cannot be set back is read through a new
    // descriptor of its own.
    UniqueFd again;
    int fd = folder;
    if (rewind && Counted(lseek(folder, 0, SEEK_SET)) != 0) {
        again = UniqueFd(Opened(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        if (!again) throw cannot(errno);
        fd = again.Get();
    }
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got = Counted(getdents64(fd, buffer, sizeof buffer));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw cannot(errno);
        }
        if (got == 0) return;
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            take(entry->d_name, entry->d_type);
        }
    }
}

// A plain file of the open folder, as a listing takes it: a name the
// folder itself gives as something else (a folder, a link, a FIFO) is never
// looked at; any other is looked at, without following a link.
bool IsListedPlainFile(int folder, const char* name, unsigned char type) {
    if (type != DT_REG && type != DT_UNKNOWN) return false;
    struct stat st {};
    return Counted(fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW)) == 0 && S_ISREG(st.st_mode);
}

}   // namespace

bool FileExists(const std::string& path) { return StatIs(path, S_IFREG); }

bool FolderExists(const std::string& path) { return StatIs(path, S_IFDIR); }

bool PlainFileExists(const std::string& path) {
    struct stat st {};
    return Counted(lstat(ToNative(path).c_str(), &st)) == 0 && S_ISREG(st.st_mode);
}

bool HasLinkBelow(const std::string& base, const std::string& path) {
    if (path.compare(0, base.size(), base) != 0) return false;
    // Each name below the base in turn, resolved as the tree's paths are.
    for (size_t pos = base.size(); pos < path.size();) {
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > pos) {
            struct stat st {};
            if (Counted(lstat(ToNative(path.substr(0, end)).c_str(), &st)) != 0)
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
    return ReadAll(fd.Get(), st, maxBytes, path);
}

bool CreateFolder(const std::string& path) { return Counted(mkdir(ToNative(path).c_str(), 0777)) == 0; }

bool CreateFolderBelow(const std::string& base, const std::string& path) {
    const std::string native = WithoutTrailingSlashes(ToNative(path));
    const std::string leaf = FileNameOf(native);
    if (!IsLeaf(leaf)) return false;
    try {
        const std::string parent = WithoutTrailingSeparators(FolderOf(WithoutTrailingSeparators(path)));
        UniqueFd folder =
            OpenBelow(WithoutTrailingSlashes(ToNative(base)), WithoutTrailingSlashes(FolderOf(native)), parent);
        return Counted(mkdirat(folder.Get(), leaf.c_str(), 0777)) == 0;
    } catch (const Error&) {
        return false;
    }
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask) {
    const std::string native = ToNative(folder);
    UniqueFd dir(Opened(open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!dir) {
        int error = errno;
        throw Error("Cannot list the folder " + folder + ": " + std::strerror(error));
    }
    std::vector<std::string> names;
    EachName(
        dir.Get(), folder,
        [&](const char* entry, unsigned char type) {
            std::string name = entry;
            if (name.front() == '.') return;   // hidden
            if (!IsWindowsFileName(name)) return;
            if (!MatchesMask(name, mask)) return;
            if (IsListedPlainFile(dir.Get(), entry, type)) names.push_back(std::move(name));
        },
        false);
    backend::SortAsListed(names);
    return names;
}

bool RemoveFile(const std::string& path) {
    const std::string native = ToNative(path);
    FolderIndex::OwnNameChange change(native, "");
    return Counted(unlink(native.c_str())) == 0 && change.Done();
}

bool RenameFile(const std::string& from, const std::string& to) {
    const std::string nativeTo = ToNative(to);
    UniqueFd dir = OpenFolderOf(nativeTo);
    if (!dir) return false;
    return PlaceNoReplace(ToNative(from), dir.Get(), nativeTo) == Placement::Placed;
}

bool CopyFileTo(const std::string& from, const std::string& to, bool failIfExists) {
    const std::string nativeFrom = ToNative(from);
    const std::string nativeTo = ToNative(to);
    if (failIfExists && Counted(access(nativeTo.c_str(), F_OK)) == 0) return false;
    UniqueFd dir = OpenFolderOf(nativeTo);
    if (!dir) return false;
    const std::string leaf = FileNameOf(nativeTo);
    FolderIndex::OwnNameChange change("", nativeTo);
    TempFile temp(dir.Get());
    if (!CopyIntoTemp(AT_FDCWD, nativeFrom, temp)) return false;
    bool placed = failIfExists ? RenameNoReplace(dir.Get(), temp.Name().c_str(), dir.Get(), leaf.c_str())
                               : Counted(renameat(dir.Get(), temp.Name().c_str(), dir.Get(), leaf.c_str())) == 0;
    if (!placed) return false;
    temp.Release();
    return change.Done();
}

std::optional<FolderStamp> FolderStampOf(const std::string& path) {
    // Named without a "/" at its end, which would make lstat follow a link.
    const std::string native = WithoutTrailingSlashes(ToNative(path));
    struct stat st {};
    if (Counted(lstat(native.c_str(), &st)) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    FolderStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.index = static_cast<uint64_t>(st.st_ino);
    stamp.modified = TimeOf(st.st_mtim);
    stamp.changed = TimeOf(st.st_ctim);
    return stamp;
}

std::optional<LocalDateTime> LastWriteTime(const std::string& path) {
    struct stat st {};
    if (Counted(stat(ToNative(path).c_str(), &st)) != 0) return std::nullopt;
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

std::optional<std::string> ReadFirstLineSharedRead(const std::string& path) {
    return FirstLineOfPlainFile(AT_FDCWD, ToNative(path), true);
}

// ---------------------------------------------------------------- held folders

struct HeldFolder::Native {
    UniqueFd fd;
    std::string native;   // the native path it was opened by, no "/" at its end
};

HeldFolder::HeldFolder(const std::string& base, const std::string& path)
    : native_(std::make_unique<Native>()), path_(backend::HeldPath(path)) {
    native_->native = WithoutTrailingSlashes(ToNative(path));
    native_->fd = OpenBelow(WithoutTrailingSlashes(ToNative(base)), native_->native, path);
}

HeldFolder::HeldFolder(const HeldFolder& parent, const std::string& relative)
    : native_(std::make_unique<Native>()), path_(parent.path_ + backend::HeldPath(relative)) {
    native_->native = WithoutTrailingSlashes(ToNative(path_));
    native_->fd = OpenFrom(parent.native_->fd.Get(), parent.native_->native, native_->native, path_);
}

HeldFolder::~HeldFolder() = default;
HeldFolder::HeldFolder(HeldFolder&&) noexcept = default;
HeldFolder& HeldFolder::operator=(HeldFolder&&) noexcept = default;

std::vector<std::string> HeldFolder::ListMatching(const std::vector<std::string>& masks,
                                                  std::vector<std::string>* refused) const {
    std::vector<std::string> names;
    const int folder = native_->fd.Get();
    EachName(folder, path_, [&](const char* entry, unsigned char type) {
        std::string name = entry;
        if (name.front() == '.') return;   // hidden
        if (std::none_of(masks.begin(), masks.end(), [&](const std::string& mask) { return MatchesMask(name, mask); }))
            return;
        if (!IsListedPlainFile(folder, entry, type)) return;
        if (IsWindowsFileName(name)) names.push_back(std::move(name));
        else if (refused) refused->push_back(std::move(name));
    });
    backend::SortAsListed(names);
    return names;
}

std::vector<HeldFolder::StampedName> HeldFolder::ListStamped(const std::string& mask, size_t limit, bool& more) const {
    std::vector<StampedName> found;
    more = false;
    const int folder = native_->fd.Get();
    EachName(folder, path_, [&](const char* entry, unsigned char type) {
        if (more || entry[0] == '.' || !MatchesMask(entry, mask)) return;
        if (type != DT_REG && type != DT_UNKNOWN) return;
        if (found.size() == limit) {
            more = true;   // no further look at the names past the limit
            return;
        }
        struct stat st {};
        if (Counted(fstatat(folder, entry, &st, AT_SYMLINK_NOFOLLOW)) != 0 || !S_ISREG(st.st_mode)) return;
        if (IsWindowsFileName(entry)) found.push_back({entry, StampOf(st)});
    });
    return found;
}

std::optional<FileStamp> HeldFolder::Stamp(const std::string& name) const {
    struct stat st {};
    if (!IsLeaf(name) || Counted(fstatat(native_->fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW)) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return StampOf(st);
}

std::string HeldFolder::Read(const std::string& name, uint64_t maxBytes) const {
    const std::string shown = path_ + name;
    if (!IsLeaf(name)) throw Error("Não foi possível abrir o arquivo " + shown);
    struct stat st {};
    UniqueFd fd = OpenPlainFile(native_->fd.Get(), name, st, shown);
    return ReadAll(fd.Get(), st, maxBytes, shown);
}

HeldFolder::Head HeldFolder::ReadHead(const std::string& name, size_t maxBytes) const {
    const std::string shown = path_ + name;
    if (!IsLeaf(name)) throw Error("Não foi possível abrir o arquivo " + shown);
    struct stat st {};
    UniqueFd fd = OpenPlainFile(native_->fd.Get(), name, st, shown);
    Head head;
    // One byte beyond tells a file that goes on.
    const size_t limit = maxBytes + 1;
    char buffer[65536];
    while (head.bytes.size() < limit) {
        const ssize_t got = Counted(read(fd.Get(), buffer, std::min(sizeof buffer, limit - head.bytes.size())));
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            throw Error("Não foi possível ler o arquivo " + shown + ": " + std::strerror(error));
        }
        if (got == 0) break;
        head.bytes.append(buffer, static_cast<size_t>(got));
    }
    head.cut = head.bytes.size() > maxBytes;
    if (head.cut) head.bytes.resize(maxBytes);
    return head;
}

std::optional<std::string> HeldFolder::FirstLine(const std::string& name) const {
    if (!IsLeaf(name)) return std::nullopt;
    return FirstLineOfPlainFile(native_->fd.Get(), name, false);
}

std::optional<std::string> HeldFolder::MoveTo(const std::string& name, HeldFolder& to, const std::string& arriving) {
    const std::string wanted = arriving.empty() ? name : arriving;
    struct stat st {};
    if (!IsLeaf(name) || !IsLeaf(wanted) ||
        Counted(fstatat(native_->fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW)) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (detail::MoveRefused(name)) return std::nullopt;
    // Below a Wine drive the name may be there in another letter case:
    // ToNative says which, and that name is tried first.
    const std::string first = FileNameOf(ToNative(to.path_ + wanted));
    const std::string nativeFrom = native_->native + "/" + name;
    Native& destination = *to.native_;
    return backend::MoveKeepingBoth(
        wanted, IsLeaf(first) ? first : wanted, to.taken_,
        [&](const std::string& leaf) {
            bool renamed = false;
            const Placement placed = PlaceNoReplace(native_->fd.Get(), name, destination.fd.Get(), leaf, nativeFrom,
                                                    destination.native + "/" + leaf, &renamed);
            if (placed != Placement::Placed || !renamed) return placed;
            // A rename goes by name: what was looked at above may have been
            // swapped meanwhile for a link or a folder, which would now be
            // filed as a result. What arrived must be the very file looked
            // at; anything else goes back where it was, and is told of.
            struct stat arrived {};
            if (Counted(fstatat(destination.fd.Get(), leaf.c_str(), &arrived, AT_SYMLINK_NOFOLLOW)) == 0 &&
                arrived.st_dev == st.st_dev && arrived.st_ino == st.st_ino)
                return placed;
            const bool back = RenameNoReplace(destination.fd.Get(), leaf.c_str(), native_->fd.Get(), name.c_str());
            journal::Write(
                "arquivo " + path_ + name + " trocado por outra coisa durante a mudança para " + to.path_ +
                (back ? ": devolvido, não movido" : ": não pôde ser devolvido, ficou como " + to.path_ + leaf));
            return Placement::Failed;
        },
        [&] {
            std::vector<std::string> all;
            EachName(destination.fd.Get(), to.path_,
                     [&](const char* entry, unsigned char) { all.emplace_back(entry); });
            return all;
        });
}

}   // namespace velmora::platform
