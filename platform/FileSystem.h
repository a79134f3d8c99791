#pragma once
// File-system services. Every path given here is in the program's form and is
// passed through ToNative.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace velmora::platform {

namespace backend {
class TakenNames;
}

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
// Creates the last folder of `path` (program form, below `base`), one level,
// reaching it from `base` without following a link on the way: a folder
// swapped for a link never gets a folder made where the link points. False
// when it could not be created.
bool CreateFolderBelow(const std::string& base, const std::string& path);

// A file of the tree that is no plain file (a link, a FIFO, a device, a
// folder): it is never opened for reading.
class NotPlainFile : public Error {
public:
    using Error::Error;
    const char* TypeName() const noexcept override { return "ENotPlainFile"; }
};
// A folder of the tree that is a link (a symbolic link, a junction, a mount
// point), or lies below one: it is never listed nor written into.
class FolderIsLink : public Error {
public:
    using Error::Error;
    const char* TypeName() const noexcept override { return "EPastaComLink"; }
};
// A plain file larger than the monitor reads.
class FileTooLarge : public Error {
public:
    // "O arquivo <shown> tem mais de <N> MB e não é lido", N in whole MiB.
    FileTooLarge(const std::string& shown, uint64_t maxBytes);
    const char* TypeName() const noexcept override { return "EFileTooLarge"; }
};

// The whole of a plain file of at most `maxBytes`, opened without following a
// link and without blocking. Throws NotPlainFile, FileTooLarge, or Error when
// it cannot be opened or read.
std::string ReadPlainFile(const std::string& path, uint64_t maxBytes);
// Creates one level; false when it could not be created (parents are not made).
bool CreateFolder(const std::string& path);

// "*" stands for any run of characters and "?" for one character, letter case
// is ignored (ASCII and the Latin-1 accented letters), the mask covers the
// whole name.
bool MatchesMask(const std::string& name, const std::string& mask);
// A name Windows could give a file and reads as it is: valid UTF-8, not
// empty, none of \ / : * ? " < > | and no control character (0x01-0x1F), not
// ending in a dot or a blank (Windows drops them, and would open another
// file), and no device (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, with the
// superscript digits too, CONIN$, CONOUT$: the part before the first dot,
// blanks after it dropped, in any letter case, whatever extension follows).
bool IsWindowsFileName(std::string_view name);

// Names (no folder) of the plain, non-hidden files of `folder` that match
// `mask`, ascending, ignoring letter case (names equal but for case in byte
// order). Hidden are names starting with "."; links, FIFOs, sockets and
// devices are never listed, whatever they point at. A name Windows cannot have (a "\" written on a Linux share, say) is
// never listed: the ERP and the transmitter could not have made it, and a
// path composed from it could lead out of the folder. Throws Error when the
// folder cannot be listed.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask);

// A plain file's (not a link's) last write as the file system has it (to the nanosecond)
// and its size: enough to tell whether a file is still being written.
struct FileStamp {
    std::chrono::system_clock::time_point written;
    uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// A folder of the exchange tree held open while a company pass works in it.
// Everything the pass does there (listing, reading, moving a file out or in)
// goes through the open folder, never again through its path: a folder
// renamed and replaced by a link meanwhile (while a question waits for its
// answer, say) changes nothing of what the pass reads or where its files go.
// On Windows the folder cannot even be renamed while it is held.
class HeldFolder {
public:
    // Opens the folder `path` (program form) that lies below `base`: `base`
    // is taken as it is (the root the database names, a Wine drive, may be a
    // link), every folder below it is opened without following a link.
    // Throws FolderIsLink when one of them is a link, Error when one is
    // missing or cannot be opened.
    HeldFolder(const std::string& base, const std::string& path);
    // The folder `path`, which must not be a link itself (the folders above
    // it may be).
    explicit HeldFolder(const std::string& path);
    // The folder `relative` (one name or more, program form) below the held
    // folder `parent`, reached from it without following a link.
    HeldFolder(const HeldFolder& parent, const std::string& relative);
    ~HeldFolder();
    HeldFolder(HeldFolder&&) noexcept;
    HeldFolder& operator=(HeldFolder&&) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // The path it was opened by, in program form, ending in a separator.
    const std::string& Path() const { return path_; }

    // The names of its plain, non-hidden files that match any of `masks`,
    // from one read of the folder, in the order and by the rules of
    // ListFiles. The plain files whose names match but Windows could not
    // have, or would read otherwise (IsWindowsFileName), are never listed:
    // they go to `refused` (when given), so that someone can be told.
    std::vector<std::string> ListMatching(const std::vector<std::string>& masks,
                                          std::vector<std::string>* refused = nullptr) const;
    // The plain, non-hidden files that match `mask` with their stamps as
    // the listing has them (Windows gives them with the names; on Linux they
    // come from the one look a listing takes at each name anyway), at most
    // `limit` of them in the order the folder gives them, not sorted;
    // `more` says whether it held further ones. A name Windows could not
    // have is left out. Throws Error when the folder cannot be listed.
    struct StampedName {
        std::string name;
        FileStamp stamp;
    };
    std::vector<StampedName> ListStamped(const std::string& mask, size_t limit, bool& more) const;
    // A plain file of the folder (not a link) and its stamp; nullopt when
    // there is none of that name.
    std::optional<FileStamp> Stamp(const std::string& name) const;
    // ReadPlainFile of a file of the folder, and its first line as
    // ReadFirstLineSharedRead gives it, but shared with writers too.
    std::string Read(const std::string& name, uint64_t maxBytes) const;
    std::optional<std::string> FirstLine(const std::string& name) const;
    // The first `maxBytes` bytes of a plain file of the folder, whatever its
    // size, opened as Read opens it; `cut` when the file goes on past them.
    // Throws as Read does, FileTooLarge aside.
    struct Head {
        std::string bytes;
        bool cut = false;
    };
    Head ReadHead(const std::string& name, size_t maxBytes) const;
    // Moves the plain file `name` of this folder into `to` under its own name
    // (or `arriving`), never replacing anything there: when the name is taken
    // (in any letter case), it takes the first free one of
    // "<name>.2.<ext>", "<name>.3.<ext>"..., found from one listing of `to`,
    // which `to` keeps and follows for its later moves. The name it got
    // there; nullopt, with the file where it was, when it could not be moved.
    std::optional<std::string> MoveTo(const std::string& name, HeldFolder& to, const std::string& arriving = "");

    struct Native;   // the system's open folder

private:
    std::unique_ptr<Native> native_;
    std::string path_;
    std::unique_ptr<backend::TakenNames> taken_;   // the names of one listing, kept by MoveTo
};

bool RemoveFile(const std::string& path);
// Rename that never replaces an existing file.
bool RenameFile(const std::string& from, const std::string& to);
// Copy; with failIfExists an existing destination is left alone (false). The
// copy keeps the source's last-write time, as a Windows copy does.
bool CopyFileTo(const std::string& from, const std::string& to, bool failIfExists);

// What tells one state of a folder from another: which folder it is (its
// device and inode on Linux, its creation time on Windows) and when its names
// last changed (its modification and change times; Windows gives the first
// only). A name made, removed or renamed in it gives another stamp, except
// within the file system's time resolution of the last change.
struct FolderStamp {
    uint64_t device = 0, index = 0;
    std::chrono::system_clock::time_point created, modified, changed;
    bool operator==(const FolderStamp&) const = default;
};
// The stamp of the folder `path` itself, one look at its name, a link not
// followed: nullopt when nothing is there, or a link, or no folder.
std::optional<FolderStamp> FolderStampOf(const std::string& path);

// Last-write time in local time, at the two-second resolution of DOS dates.
std::optional<LocalDateTime> LastWriteTime(const std::string& path);

// The first line of a plain file as raw bytes (up to the first CR or LF, the
// end, or kFirstLineBytes), the file shared with readers only: the read fails
// while another program holds it open for writing (under POSIX: while another
// process holds a write lock, fcntl F_WRLCK, on it); nullopt then, and when
// the file cannot be opened or read, or is no plain file (a link or a FIFO is
// not opened).
inline constexpr size_t kFirstLineBytes = 8192;
std::optional<std::string> ReadFirstLineSharedRead(const std::string& path);

namespace detail {
// A test's stand-in for a file the system will not move (a share that lets
// the monitor read a file but not rename it, a file another program holds
// open on Windows): HeldFolder::MoveTo leaves every file whose name `refuse`
// accepts where it is, and says it could not be moved. Empty: none. On
// Linux it is asked after the file was looked at and before it is renamed,
// so that a test may swap the name for something else in between.
void RefuseMoves(std::function<bool(const std::string& name)> refuse);
bool MoveRefused(const std::string& name);
}   // namespace detail

}   // namespace velmora::platform
