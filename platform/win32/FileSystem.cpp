#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdint>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/backend/FileSystem.h"
#include "platform/win32/Wide.h"

namespace velmora::platform {

namespace {

using win32::Narrow;
using win32::SystemMessage;
using win32::UniqueFind;
using win32::UniqueHandle;
using win32::Widen;

// Everyone else may go on reading, writing, renaming or deleting while we
// read: the transmitter must never meet a sharing violation because of us.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring WideNative(const std::string& path) { return Widen(ToNative(path)); }

// Attributes of the name itself (a link's own, not its target's); nullopt
// when nothing of that name is there.
std::optional<DWORD> AttributesOf(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(WideNative(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
}

// A plain file: no folder, no reparse point (symbolic link, junction, mount
// point), no device.
bool IsPlain(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// What the name leads to, links followed: opened for its attributes only,
// which no other program's sharing can refuse.
std::optional<BY_HANDLE_FILE_INFORMATION> FollowedInfo(const std::string& path) {
    UniqueHandle file(::CreateFileW(WideNative(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !::GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
    return info;
}

// Opens a file of the tree for reading without following a reparse point,
// shared as `share` says; only a plain file on disk is kept. A name that
// cannot be opened because it is a folder or a link is told apart from one
// that is not there or not ours to read.
UniqueHandle OpenPlainFile(const std::string& path, DWORD share, uint64_t& size) {
    const std::wstring native = WideNative(path);
    UniqueHandle file(::CreateFileW(native.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        if (auto attributes = AttributesOf(path); attributes && !IsPlain(*attributes))
            throw NotPlainFile("O arquivo " + path + " não é um arquivo comum");
        throw Error("Não foi possível abrir o arquivo " + path + ": " + SystemMessage(error));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.Get(), &info) ||
        !IsPlain(info.dwFileAttributes))
        throw NotPlainFile("O arquivo " + path + " não é um arquivo comum");
    size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return file;
}

// At most `limit` bytes read from `file`; false when a read fails.
bool ReadUpTo(HANDLE file, std::string& out, size_t limit) {
    char buffer[65536];
    while (out.size() < limit) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - out.size()));
        if (!::ReadFile(file, buffer, want, &got, nullptr)) return false;
        if (got == 0) return true;
        out.append(buffer, got);
    }
    return true;
}

// The first line of a file of the tree, opened through OpenPlainFile.
std::optional<std::string> FirstLineOfPlainFile(const std::string& path, DWORD share) {
    try {
        uint64_t size = 0;
        UniqueHandle file = OpenPlainFile(path, share, size);
        return backend::FirstLine([&file](char* buffer, size_t bytes) -> std::optional<size_t> {
            DWORD got = 0;
            if (!::ReadFile(file.Get(), buffer, static_cast<DWORD>(bytes), &got, nullptr)) return std::nullopt;
            return got;
        });
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The destination folder of a move, held open for as long as the names are
// tried: it must be a real folder, not a link to one, and without
// FILE_SHARE_DELETE nobody can rename it away and put a link in its place
// meanwhile.
UniqueHandle HoldFolder(const std::string& folder) {
    std::wstring native = Widen(ToNative(folder));
    if (native.empty()) native = L".";
    // The name's own attributes first: some file systems (Wine's among them)
    // tell a link only there, not through the handle opened on it.
    const DWORD named = ::GetFileAttributesW(native.c_str());
    if (named == INVALID_FILE_ATTRIBUTES || (named & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return UniqueHandle();
    UniqueHandle handle(::CreateFileW(native.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle || !::GetFileInformationByHandle(handle.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return UniqueHandle();
    return handle;
}

// The system's answer to a move or copy onto a name that is taken.
bool NameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

enum class Placement { Placed, Taken, Failed };

// Puts the file `from` at `to`, never replacing what is there (in any letter
// case). Within a volume the system renames it. Across volumes it is copied
// (failing on a taken name), flushed, and only then removed from its folder;
// when it cannot be removed the copy goes again, so that the file is never in
// two places. MOVEFILE_COPY_ALLOWED is not used for this: a move that
// copies but cannot delete the source reports success and leaves both.
Placement PlaceNoReplace(const std::wstring& from, const std::wstring& to) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return Placement::Placed;
    DWORD error = ::GetLastError();
    if (error == ERROR_NOT_SAME_DEVICE) {
        // CopyFileW keeps the last-write time, as every Windows move does.
        if (!::CopyFileW(from.c_str(), to.c_str(), TRUE)) {
            error = ::GetLastError();
        } else {
            UniqueHandle copy(::CreateFileW(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            if (copy && ::FlushFileBuffers(copy.Get()) && copy.Close() && ::DeleteFileW(from.c_str()))
                return Placement::Placed;
            copy.Reset();
            ::DeleteFileW(to.c_str());
            return Placement::Failed;
        }
    }
    // A folder of that name is a taken name as well.
    if (NameTaken(error) || ::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) return Placement::Taken;
    return Placement::Failed;
}

// 100-nanosecond ticks since 1601 as the system clock's time.
std::chrono::system_clock::time_point TimeOf(const FILETIME& time) {
    constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
        kTicksFrom1601To1970;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ticks * 100)));
}

}   // namespace

bool FileExists(const std::string& path) {
    auto info = FollowedInfo(path);
    return info && (info->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool FolderExists(const std::string& path) {
    auto info = FollowedInfo(path);
    return info && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PlainFileExists(const std::string& path) {
    auto attributes = AttributesOf(path);
    return attributes && IsPlain(*attributes);
}

bool HasLinkBelow(const std::string& base, const std::string& path) {
    if (path.compare(0, base.size(), base) != 0) return false;
    // Each name below the base in turn; a junction or mount point redirects
    // as a symbolic link does.
    for (size_t pos = base.size(); pos < path.size();) {
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > pos) {
            auto attributes = AttributesOf(path.substr(0, end));
            if (!attributes) return false;   // not there: nothing below either
            if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
        }
        pos = end + 1;
    }
    return false;
}

std::string ReadPlainFile(const std::string& path, uint64_t maxBytes) {
    uint64_t size = 0;
    UniqueHandle file = OpenPlainFile(path, kShareAll, size);
    auto tooLarge = [&] {
        return FileTooLarge("O arquivo " + path + " tem mais de " + std::to_string(maxBytes / (1024 * 1024)) +
                            " MB e não é lido");
    };
    if (size > maxBytes) throw tooLarge();
    std::string content;
    content.reserve(static_cast<size_t>(size));
    // One byte beyond the limit tells a file still growing past it.
    const size_t limit = static_cast<size_t>(std::min<uint64_t>(maxBytes, SIZE_MAX - 1)) + 1;
    if (!ReadUpTo(file.Get(), content, limit))
        throw Error("Não foi possível ler o arquivo " + path + ": " + SystemMessage(::GetLastError()));
    if (content.size() > maxBytes) throw tooLarge();
    return content;
}

bool CreateFolder(const std::string& path) { return ::CreateDirectoryW(WideNative(path).c_str(), nullptr) != 0; }

std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask) {
    std::wstring pattern = WideNative(folder);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    // Every name is asked for and the mask applied here: the system's own
    // matching also tries the 8.3 short names, so that "*.xml" would list
    // "a.xmlx" (short name "A~1.XML").
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    UniqueFind find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH));
    std::vector<std::string> names;
    if (!find) {
        const DWORD error = ::GetLastError();
        // An empty drive root has not even "." and "..".
        if (error == ERROR_FILE_NOT_FOUND) return names;
        throw Error("Cannot list the folder " + folder + ": " + SystemMessage(error));
    }
    do {
        if (!IsPlain(entry.dwFileAttributes)) continue;
        std::string name = Narrow(entry.cFileName);
        if (name.empty() || name.front() == '.') continue;   // hidden, and "." / ".."
        if (!IsWindowsFileName(name)) continue;
        if (!MatchesMask(name, mask)) continue;
        names.push_back(std::move(name));
    } while (::FindNextFileW(find.Get(), &entry));
    if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES)
        throw Error("Cannot list the folder " + folder + ": " + SystemMessage(error));
    backend::SortAsListed(names);
    return names;
}

std::optional<std::string> MoveFileKeepingBoth(const std::string& from, const std::string& to) {
    // Only a plain file moves: across volumes the system would copy a link's
    // target in its place.
    if (!PlainFileExists(from)) return std::nullopt;
    const std::string folder = FolderWithSeparatorOf(to);
    const std::string name = FileNameOf(to);
    UniqueHandle held = HoldFolder(FolderOf(to));
    if (!held) return std::nullopt;
    const std::wstring nativeFrom = WideNative(from);
    std::string leaf = name;
    for (int number = 2; number <= 10000; ++number) {
        switch (PlaceNoReplace(nativeFrom, WideNative(folder + leaf))) {
        case Placement::Placed: return folder + leaf;
        case Placement::Taken: break;
        case Placement::Failed: return std::nullopt;
        }
        leaf = backend::NumberedName(name, number);
    }
    return std::nullopt;
}

bool DeleteFile(const std::string& path) { return ::DeleteFileW(WideNative(path).c_str()) != 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    if (!PlainFileExists(from)) return false;
    return PlaceNoReplace(WideNative(from), WideNative(to)) == Placement::Placed;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    // The source is never a link's target, and a link or folder in the
    // destination's place is never written through.
    if (!PlainFileExists(from)) return false;
    if (auto attributes = AttributesOf(to); attributes && !IsPlain(*attributes)) return false;
    // CopyFileW keeps the last-write time, which the update check compares.
    return ::CopyFileW(WideNative(from).c_str(), WideNative(to).c_str(), failIfExists ? TRUE : FALSE) != 0;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WideNative(path).c_str(), GetFileExInfoStandard, &data) ||
        !IsPlain(data.dwFileAttributes))
        return std::nullopt;
    FileStamp stamp;
    stamp.written = TimeOf(data.ftLastWriteTime);
    stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return stamp;
}

std::optional<LocalDateTime> LastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WideNative(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    // The local time by today's offset from UTC, as Windows programs have
    // always shown a file's date.
    FILETIME local{};
    SYSTEMTIME time{};
    if (!::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !::FileTimeToSystemTime(&local, &time))
        return std::nullopt;
    LocalDateTime when;
    when.year = time.wYear;
    when.month = time.wMonth;
    when.day = time.wDay;
    when.hour = time.wHour;
    when.minute = time.wMinute;
    when.second = time.wSecond & ~1;   // DOS dates count seconds in pairs
    return when;
}

std::optional<std::string> ReadFirstLine(const std::string& path) { return FirstLineOfPlainFile(path, kShareAll); }

// FILE_SHARE_READ alone: while another program has the file open for
// writing the open fails with a sharing violation, and while we hold it
// nobody can open it to write.
std::optional<std::string> ReadFirstLineSharedRead(const std::string& path) {
    return FirstLineOfPlainFile(path, FILE_SHARE_READ);
}

}   // namespace velmora::platform
