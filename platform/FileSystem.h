#pragma once
// File-system services. Every path given here is in the program's form and is
// passed through ToNative.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace velmora::platform {

struct LocalDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const LocalDateTime&) const = default;
};

bool FileExists(const std::string& path);   // a plain file, also through a link
bool FolderExists(const std::string& path);
// A plain file that is not a link: what a file of the exchange tree must be
// before the monitor reads, moves or prints it.
bool PlainFileExists(const std::string& path);
// True when some folder or file of `path` below `base` (both in program form,
// `path` starting with `base`) is a symbolic link. The exchange tree lives on
// a share anyone may write to: a linked "Erro" would send the company's files
// out of the tree. The base itself (the root the database names, a Wine
// drive) may be a link.
bool HasLinkBelow(const std::string& base, const std::string& path);

// The largest file of the exchange tree the monitor reads: real results are
// kilobytes, and a link to a device or a sparse file of gigabytes must not be
// read into memory.
inline constexpr uint64_t kMaxTreeFileBytes = 16u * 1024 * 1024;

// A file of the tree that is no plain file (a link, a FIFO, a device, a
// folder): it is never opened for reading.
class NotPlainFile : public Error {
public:
    using Error::Error;
    const char* TypeName() const noexcept override { return "ENotPlainFile"; }
};
// A plain file larger than the monitor reads.
class FileTooLarge : public Error {
public:
    using Error::Error;
    const char* TypeName() const noexcept override { return "EFileTooLarge"; }
};

// The whole of a plain file of at most `maxBytes`, opened without following a
// link and without blocking. Throws NotPlainFile, FileTooLarge, or Error when
// it cannot be opened or read.
std::string ReadPlainFile(const std::string& path, uint64_t maxBytes = kMaxTreeFileBytes);
// Creates one level; false when it could not be created (parents are not made).
bool CreateFolder(const std::string& path);

// "*" stands for any run of characters and "?" for one character, letter case
// is ignored (ASCII and the Latin-1 accented letters), the mask covers the
// whole name.
bool MatchesMask(const std::string& name, const std::string& mask);
// A name Windows could give a file: not empty, none of \ / : * ? " < > |
// and no control character (0x01-0x1F).
bool IsWindowsFileName(std::string_view name);

// Names (no folder) of the plain, non-hidden files of `folder` that match
// `mask`, ascending, ignoring letter case (names equal but for case in byte
// order). Hidden are names starting with "."; links, FIFOs, sockets and
// devices are never listed, whatever they point at. A name Windows cannot have (a "\" written on a Linux share, say) is
// never listed: the ERP and the transmitter could not have made it, and a
// path composed from it could lead out of the folder. Throws Error when the
// folder cannot be listed.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask);

// Moves a plain file to `to` and never replaces: when a file of that name (in
// any letter case) is already there, both are kept and the arriving one takes
// the first free name "<name>.2.<ext>", "<name>.3.<ext>", ... Returns the path
// (program form) it got; nullopt, with the file where it was, on failure. The
// destination's folder must not be a link. Across file systems the file is
// copied (never a link's target), flushed, put in place and only then removed
// from its folder.
std::optional<std::string> MoveFileKeepingBoth(const std::string& from, const std::string& to);
bool DeleteFile(const std::string& path);
// Rename that never replaces an existing file.
bool RenameFile(const std::string& from, const std::string& to);
// Copy; with failIfExists an existing destination is left alone (false). The
// copy keeps the source's last-write time, as a Windows copy does.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);

// A plain file's (not a link's) last write as the file system has it (to the nanosecond)
// and its size: enough to tell whether a file is still being written.
struct FileStamp {
    std::chrono::system_clock::time_point written;
    uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const std::string& path);

// Last-write time in local time, at the two-second resolution of DOS dates.
std::optional<LocalDateTime> LastWriteTime(const std::string& path);

// First line of a plain file as raw bytes (up to the first CR or LF, the end,
// or kFirstLineBytes); nullopt when the file cannot be opened or read, or is
// no plain file (a link or a FIFO is not opened).
inline constexpr size_t kFirstLineBytes = 8192;
std::optional<std::string> ReadFirstLine(const std::string& path);
// The same, but the file is shared with readers only: the read fails while
// another program holds it open for writing (under POSIX: while another
// process holds a write lock, fcntl F_WRLCK, on it).
std::optional<std::string> ReadFirstLineSharedRead(const std::string& path);

}   // namespace velmora::platform
