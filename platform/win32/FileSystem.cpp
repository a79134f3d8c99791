#include "platform/FileSystem.h"

#include "platform/win32/Wide.h"

#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/CallCount.h"
#include "platform/backend/FileSystem.h"

namespace velmora::platform {

namespace {

using win32::Narrow;
using win32::NarrowExact;
using win32::SystemMessage;
using win32::UniqueFind;
using win32::UniqueHandle;
using win32::WidenExact;

// A handle the file services open, counted with the close its owner makes
// when the open succeeded.
HANDLE Opened(HANDLE handle) {
    backend::Count(backend::Counted::FileSystem, handle != nullptr && handle != INVALID_HANDLE_VALUE ? 2 : 1);
    return handle;
}

// Any other call on the file system, counted once.
template <typename Result>
Result Counted(Result result) {
    backend::Count(backend::Counted::FileSystem);
    return result;
}

// Everyone else may go on reading, writing, renaming or deleting while we
// read: the transmitter must never meet a sharing violation because of us.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path as the system takes it. Text that is not exact UTF-8 would name
// another file once converted (each bad byte a U+FFFD): it becomes "<", a
// name no file can have, so that every call on it fails.
std::wstring WideNative(const std::string& path) {
    std::optional<std::wstring> wide = WidenExact(ToNative(path));
    return wide ? *wide : std::wstring(L"<");
}

// A name of a file in a folder: no separator, not "." nor "..".
bool IsLeaf(std::wstring_view name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/") == std::wstring_view::npos;
}

// Opens `name` in the open folder `folder` without following a reparse
// point: NtCreateFile is the system's one call that opens relative to an
// open folder rather than through a path. `error` gets the system's error
// code when it fails.
UniqueHandle OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                          ULONG options, DWORD& error) {
    if (!IsLeaf(name)) {
        error = ERROR_INVALID_NAME;
        return UniqueHandle();
    }
    UNICODE_STRING text{};
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status =
        ::NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                       disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    backend::Count(backend::Counted::FileSystem, NT_SUCCESS(status) ? 2 : 1);
    if (!NT_SUCCESS(status)) {
        error = ::RtlNtStatusToDosError(status);
        return UniqueHandle();
    }
    return UniqueHandle(handle);
}

// Attributes of the name itself (a link's own, not its target's); nullopt
// when nothing of that name is there.
std::optional<DWORD> AttributesOf(const std::string& path) {
    const DWORD attributes = Counted(::GetFileAttributesW(WideNative(path).c_str()));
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
    UniqueHandle file(Opened(::CreateFileW(WideNative(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !Counted(::GetFileInformationByHandle(file.Get(), &info))) return std::nullopt;
    return info;
}

// The size of an open file of the tree, which must be a plain file on disk.
uint64_t PlainFileSize(HANDLE file, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (Counted(::GetFileType(file)) != FILE_TYPE_DISK || !Counted(::GetFileInformationByHandle(file, &info)) ||
        !IsPlain(info.dwFileAttributes))
        throw NotPlainFile("O arquivo " + path + " não é um arquivo comum");
    return (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// Opens a file of the tree for reading without following a reparse point,
// shared as `share` says; only a plain file on disk is kept. A name that
// cannot be opened because it is a folder or a link is told apart from one
// that is not there or not ours to read.
UniqueHandle OpenPlainFile(const std::string& path, DWORD share, uint64_t& size) {
    const std::wstring native = WideNative(path);
    UniqueHandle file(Opened(::CreateFileW(native.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
    if (!file) {
        const DWORD error = ::GetLastError();
        if (auto attributes = AttributesOf(path); attributes && !IsPlain(*attributes))
            throw NotPlainFile("O arquivo " + path + " não é um arquivo comum");
        throw Error("Não foi possível abrir o arquivo " + path + ": " + SystemMessage(error));
    }
    size = PlainFileSize(file.Get(), path);
    return file;
}

// The same for `name` in an open folder; `path` names it in the errors.
UniqueHandle OpenPlainFileIn(HANDLE folder, const std::wstring& name, const std::string& path, uint64_t& size) {
    DWORD error = 0;
    UniqueHandle file = OpenRelative(folder, name, GENERIC_READ, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE, error);
    if (!file) {
        if (error == ERROR_ACCESS_DENIED || error == ERROR_CANT_ACCESS_FILE || error == ERROR_DIRECTORY)
            throw NotPlainFile("O arquivo " + path + " não é um arquivo comum");
        throw Error("Não foi possível abrir o arquivo " + path + ": " + SystemMessage(error));
    }
    size = PlainFileSize(file.Get(), path);
    return file;
}

// The whole of an open plain file of `size` bytes, at most `maxBytes`.
std::string ReadAll(HANDLE file, uint64_t size, uint64_t maxBytes, const std::string& path);

// At most `limit` bytes read from `file`; false when a read fails.
bool ReadUpTo(HANDLE file, std::string& out, size_t limit) {
    char buffer[65536];
    while (out.size() < limit) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - out.size()));
        if (!Counted(::ReadFile(file, buffer, want, &got, nullptr))) return false;
        if (got == 0) return true;
        out.append(buffer, got);
    }
    return true;
}

// The first line of an open file of the tree.
std::optional<std::string> FirstLineOf(HANDLE file) {
    return backend::FirstLine([file](char* buffer, size_t bytes) -> std::optional<size_t> {
        DWORD got = 0;
        if (!Counted(::ReadFile(file, buffer, static_cast<DWORD>(bytes), &got, nullptr))) return std::nullopt;
        return got;
    });
}

// The first line of a file of the tree, opened through OpenPlainFile.
std::optional<std::string> FirstLineOfPlainFile(const std::string& path, DWORD share) {
    try {
        uint64_t size = 0;
        UniqueHandle file = OpenPlainFile(path, share, size);
        return FirstLineOf(file.Get());
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The system's answer to a move or copy onto a name that is taken.
bool NameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

using backend::Placement;

// Puts the file `from` at `to`, never replacing what is there (in any letter
// case). Within a volume the system renames it. Across volumes it is copied
// (failing on a taken name), flushed, and only then removed from its folder;
// when it cannot be removed the copy goes again, so that the file is never in
// two places. MOVEFILE_COPY_ALLOWED is not used for this: a move that
// copies but cannot delete the source reports success and leaves both.
Placement PlaceNoReplace(const std::wstring& from, const std::wstring& to) {
    if (Counted(::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))) return Placement::Placed;
    DWORD error = ::GetLastError();
    if (error == ERROR_NOT_SAME_DEVICE) {
        // CopyFileW keeps the last-write time, as every Windows move does.
        if (!Counted(::CopyFileW(from.c_str(), to.c_str(), TRUE))) {
            error = ::GetLastError();
        } else {
            UniqueHandle copy(Opened(::CreateFileW(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
            if (copy && Counted(::FlushFileBuffers(copy.Get())) && copy.Close() && Counted(::DeleteFileW(from.c_str())))
                return Placement::Placed;
            copy.Reset();
            Counted(::DeleteFileW(to.c_str()));
            return Placement::Failed;
        }
    }
    // A folder of that name is a taken name as well.
    if (NameTaken(error) || Counted(::GetFileAttributesW(to.c_str())) != INVALID_FILE_ATTRIBUTES)
        return Placement::Taken;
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
    return ReadAll(file.Get(), size, maxBytes, path);
}

bool CreateFolder(const std::string& path) {
    return Counted(::CreateDirectoryW(WideNative(path).c_str(), nullptr)) != 0;
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask) {
    std::wstring pattern = WideNative(folder);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    // Every name is asked for and the mask applied here: the system's own
    // matching also tries the 8.3 short names, so that "*.xml" would list
    // "a.xmlx" (short name "A~1.XML").
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    UniqueFind find(Opened(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                              FIND_FIRST_EX_LARGE_FETCH)));
    std::vector<std::string> names;
    if (!find) {
        const DWORD error = ::GetLastError();
        // An empty drive root has not even "." and "..".
        if (error == ERROR_FILE_NOT_FOUND) return names;
        throw Error("Cannot list the folder " + folder + ": " + SystemMessage(error));
    }
    do {
        if (!IsPlain(entry.dwFileAttributes)) continue;
        // A name that is no exact UTF-16 (a lone surrogate) would be opened
        // under another name once converted: it is never listed.
        std::optional<std::string> name = NarrowExact(entry.cFileName);
        if (!name || name->empty() || name->front() == '.') continue;   // hidden, and "." / ".."
        if (!IsWindowsFileName(*name)) continue;
        if (!MatchesMask(*name, mask)) continue;
        names.push_back(std::move(*name));
    } while (Counted(::FindNextFileW(find.Get(), &entry)));
    if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES)
        throw Error("Cannot list the folder " + folder + ": " + SystemMessage(error));
    backend::SortAsListed(names);
    return names;
}

bool RemoveFile(const std::string& path) { return Counted(::DeleteFileW(WideNative(path).c_str())) != 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    if (!PlainFileExists(from)) return false;
    return PlaceNoReplace(WideNative(from), WideNative(to)) == Placement::Placed;
}

bool CopyFileTo(const std::string& from, const std::string& to, bool failIfExists) {
    // The source is never a link's target, and a link or folder in the
    // destination's place is never written through.
    if (!PlainFileExists(from)) return false;
    if (auto attributes = AttributesOf(to); attributes && !IsPlain(*attributes)) return false;
    // CopyFileW keeps the last-write time, which the update check compares.
    return Counted(::CopyFileW(WideNative(from).c_str(), WideNative(to).c_str(), failIfExists ? TRUE : FALSE)) != 0;
}

std::optional<LocalDateTime> LastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!Counted(::GetFileAttributesExW(WideNative(path).c_str(), GetFileExInfoStandard, &data))) return std::nullopt;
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

// FILE_SHARE_READ alone: while another program has the file open for
// writing the open fails with a sharing violation, and while we hold it
// nobody can open it to write.
std::optional<std::string> ReadFirstLineSharedRead(const std::string& path) {
    return FirstLineOfPlainFile(path, FILE_SHARE_READ);
}

namespace {

std::string ReadAll(HANDLE file, uint64_t size, uint64_t maxBytes, const std::string& path) {
    if (size > maxBytes) throw FileTooLarge(path, maxBytes);
    std::string content;
    content.reserve(static_cast<size_t>(size));
    // One byte beyond the limit tells a file still growing past it.
    const size_t limit = static_cast<size_t>(std::min<uint64_t>(maxBytes, SIZE_MAX - 1)) + 1;
    if (!ReadUpTo(file, content, limit))
        throw Error("Não foi possível ler o arquivo " + path + ": " + SystemMessage(::GetLastError()));
    if (content.size() > maxBytes) throw FileTooLarge(path, maxBytes);
    return content;
}

// A native path without the separators at its end, a drive's root ("C:\\")
// excepted: "C:" alone is the drive's current folder.
std::wstring WithoutTrailingBackslashes(std::wstring native) {
    while (native.size() > 1 && (native.back() == L'\\' || native.back() == L'/') && native[native.size() - 2] != L':')
        native.pop_back();
    return native;
}

// A folder reached from the open folder `parent` by the name `name`, never
// through a reparse point. Wine tells a link only by the name's own
// attributes, not through a handle opened on it: both are asked. The folder
// held at the end of a path is shared for reading and writing only: nobody
// can rename it away (and put a link in its place) while it is held.
UniqueHandle OpenFolderIn(HANDLE parent, const std::wstring& nativePath, const std::wstring& name, bool held,
                          const std::string& path) {
    auto cannot = [&](DWORD error) { return Error("Cannot list the folder " + path + ": " + SystemMessage(error)); };
    const DWORD named = Counted(::GetFileAttributesW(nativePath.c_str()));
    if (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        throw FolderIsLink("A pasta " + path + " passa por um link simbólico");
    DWORD error = 0;
    UniqueHandle folder =
        OpenRelative(parent, name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE,
                     held ? FILE_SHARE_READ | FILE_SHARE_WRITE : kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE, error);
    if (!folder) throw cannot(error);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!Counted(::GetFileInformationByHandle(folder.Get(), &info))) throw cannot(::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        throw FolderIsLink("A pasta " + path + " passa por um link simbólico");
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) throw cannot(ERROR_DIRECTORY);
    return folder;
}

// The native folder `native` reached from the open folder `start` (whose
// native path is `startNative`) one name at a time, none of them followed
// if it is a reparse point; the last one held (see OpenFolderIn).
UniqueHandle OpenFrom(HANDLE start, const std::wstring& startNative, const std::wstring& native,
                      const std::string& path) {
    auto cannot = [&](DWORD error) { return Error("Cannot list the folder " + path + ": " + SystemMessage(error)); };
    std::wstring prefix = startNative;
    if (prefix.back() != L'\\' && prefix.back() != L'/') prefix += L'\\';
    if (native.compare(0, prefix.size(), prefix) != 0) throw cannot(ERROR_PATH_NOT_FOUND);
    UniqueHandle folder;
    for (size_t pos = prefix.size(); pos < native.size();) {
        size_t end = native.find_first_of(L"\\/", pos);
        if (end == std::wstring::npos) end = native.size();
        const std::wstring name = native.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty()) continue;
        folder = OpenFolderIn(folder ? folder.Get() : start, native.substr(0, end), name, end == native.size(), path);
    }
    if (!folder) throw cannot(ERROR_PATH_NOT_FOUND);
    return folder;
}

// The same from the folder `nativeBase`, taken as it is (a link there is
// followed); the base itself when `native` is it.
UniqueHandle OpenBelow(const std::wstring& nativeBase, const std::wstring& native, const std::string& path) {
    UniqueHandle base(
        Opened(::CreateFileW(nativeBase.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE,
                             native == nativeBase ? FILE_SHARE_READ | FILE_SHARE_WRITE : kShareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    if (!base) throw Error("Cannot list the folder " + path + ": " + SystemMessage(::GetLastError()));
    if (native == nativeBase) return base;
    return OpenFrom(base.Get(), nativeBase, native, path);
}

// Every entry of an open folder, "." and ".." left out, read through the
// open folder itself, from its start.
template <typename Take>
void EachEntry(HANDLE folder, const std::string& path, Take take) {
    std::vector<unsigned char> buffer(64 * 1024);
    for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
        if (!Counted(::GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size())))) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_NO_MORE_FILES) return;
            throw Error("Cannot list the folder " + path + ": " + SystemMessage(error));
        }
        for (size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") take(name, entry->FileAttributes, *entry);
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
}

}   // namespace

struct HeldFolder::Native {
    UniqueHandle handle;
    std::wstring native;   // the native path it was opened by, no "\\" at its end
};

HeldFolder::HeldFolder(const std::string& base, const std::string& path)
    : native_(std::make_unique<Native>()), path_(backend::HeldPath(path)) {
    native_->native = WithoutTrailingBackslashes(WideNative(path));
    native_->handle = OpenBelow(WithoutTrailingBackslashes(WideNative(base)), native_->native, path);
}

HeldFolder::HeldFolder(const HeldFolder& parent, const std::string& relative)
    : native_(std::make_unique<Native>()), path_(parent.path_ + backend::HeldPath(relative)) {
    native_->native = WithoutTrailingBackslashes(WideNative(path_));
    native_->handle = OpenFrom(parent.native_->handle.Get(), parent.native_->native, native_->native, path_);
}

HeldFolder::~HeldFolder() = default;
HeldFolder::HeldFolder(HeldFolder&&) noexcept = default;
HeldFolder& HeldFolder::operator=(HeldFolder&&) noexcept = default;

std::vector<std::string> HeldFolder::ListMatching(const std::vector<std::string>& masks,
                                                  std::vector<std::string>* refused) const {
    std::vector<std::string> names;
    EachEntry(native_->handle.Get(), path_, [&](std::wstring_view wide, DWORD attributes, const auto&) {
        if (!IsPlain(attributes)) return;
        const std::optional<std::string> exact = NarrowExact(wide);
        const std::string name = exact ? *exact : Narrow(wide);   // the lossy form only to be named
        if (name.empty() || name.front() == '.') return;          // hidden
        if (std::none_of(masks.begin(), masks.end(), [&](const std::string& mask) { return MatchesMask(name, mask); }))
            return;
        if (exact && IsWindowsFileName(name)) names.push_back(name);
        else if (refused) refused->push_back(name);
    });
    backend::SortAsListed(names);
    return names;
}

std::vector<HeldFolder::StampedName> HeldFolder::ListStamped(const std::string& mask, size_t limit, bool& more) const {
    std::vector<StampedName> found;
    more = false;
    // The listing's own times and sizes: no file is opened or looked at
    // again by its name.
    EachEntry(native_->handle.Get(), path_, [&](std::wstring_view wide, DWORD attributes, const auto& entry) {
        if (more || !IsPlain(attributes)) return;
        const std::optional<std::string> name = NarrowExact(wide);
        if (!name || name->empty() || name->front() == '.' || !MatchesMask(*name, mask) || !IsWindowsFileName(*name))
            return;
        if (found.size() == limit) {
            more = true;
            return;
        }
        FILETIME written{};
        written.dwLowDateTime = static_cast<DWORD>(entry.LastWriteTime.QuadPart & 0xFFFFFFFFu);
        written.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(entry.LastWriteTime.QuadPart) >> 32);
        found.push_back({*name, FileStamp{TimeOf(written), static_cast<uint64_t>(entry.EndOfFile.QuadPart)}});
    });
    return found;
}

std::optional<FileStamp> HeldFolder::Stamp(const std::string& name) const {
    const std::optional<std::wstring> wide = WidenExact(name);
    if (!wide) return std::nullopt;
    DWORD error = 0;
    UniqueHandle file = OpenRelative(native_->handle.Get(), *wide, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                                     FILE_NON_DIRECTORY_FILE, error);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !Counted(::GetFileInformationByHandle(file.Get(), &info)) || !IsPlain(info.dwFileAttributes))
        return std::nullopt;
    FileStamp stamp;
    stamp.written = TimeOf(info.ftLastWriteTime);
    stamp.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return stamp;
}

std::string HeldFolder::Read(const std::string& name, uint64_t maxBytes) const {
    const std::string path = path_ + name;
    const std::optional<std::wstring> wide = WidenExact(name);
    if (!wide) throw Error("Não foi possível abrir o arquivo " + path);
    uint64_t size = 0;
    UniqueHandle file = OpenPlainFileIn(native_->handle.Get(), *wide, path, size);
    return ReadAll(file.Get(), size, maxBytes, path);
}

HeldFolder::Head HeldFolder::ReadHead(const std::string& name, size_t maxBytes) const {
    const std::string path = path_ + name;
    const std::optional<std::wstring> wide = WidenExact(name);
    if (!wide) throw Error("Não foi possível abrir o arquivo " + path);
    uint64_t size = 0;
    UniqueHandle file = OpenPlainFileIn(native_->handle.Get(), *wide, path, size);
    Head head;
    // One byte beyond tells a file that goes on.
    if (!ReadUpTo(file.Get(), head.bytes, maxBytes + 1))
        throw Error("Não foi possível ler o arquivo " + path + ": " + SystemMessage(::GetLastError()));
    head.cut = head.bytes.size() > maxBytes;
    if (head.cut) head.bytes.resize(maxBytes);
    return head;
}

std::optional<std::string> HeldFolder::FirstLine(const std::string& name) const {
    const std::optional<std::wstring> wide = WidenExact(name);
    if (!wide) return std::nullopt;
    try {
        uint64_t size = 0;
        UniqueHandle file = OpenPlainFileIn(native_->handle.Get(), *wide, path_ + name, size);
        return FirstLineOf(file.Get());
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<std::string> HeldFolder::MoveTo(const std::string& name, HeldFolder& to, const std::string& arriving) {
    const std::string wanted = arriving.empty() ? name : arriving;
    if (detail::MoveRefused(name)) return std::nullopt;
    const std::optional<std::wstring> wide = WidenExact(name);
    if (!wide || !WidenExact(wanted)) return std::nullopt;
    // The file is opened in this folder and renamed by its handle into the
    // other one: neither folder is ever looked up by its path again. Only a
    // plain file moves.
    DWORD error = 0;
    UniqueHandle file = OpenRelative(native_->handle.Get(), *wide, DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                                     FILE_NON_DIRECTORY_FILE, error);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !Counted(::GetFileInformationByHandle(file.Get(), &info)) || !IsPlain(info.dwFileAttributes))
        return std::nullopt;
    HANDLE destination = to.native_->handle.Get();
    const std::optional<std::string> leaf = backend::MoveKeepingBoth(
        wanted, wanted, to.taken_,
        [&](const std::string& candidate) {
            // The system's rename relative to an open folder; the kernel32
            // wrapper refuses a relative name under Wine.
            const std::wstring target = *WidenExact(candidate);
            std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) + target.size() * sizeof(wchar_t));
            auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
            rename->ReplaceIfExists = FALSE;
            rename->RootDirectory = destination;
            rename->FileNameLength = static_cast<ULONG>(target.size() * sizeof(wchar_t));
            std::copy(target.begin(), target.end(), rename->FileName);
            IO_STATUS_BLOCK io{};
            const NTSTATUS status = Counted(::NtSetInformationFile(
                file.Get(), &io, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation));
            if (NT_SUCCESS(status)) return Placement::Placed;
            const DWORD failure = ::RtlNtStatusToDosError(status);
            if (NameTaken(failure)) return Placement::Taken;
            // Another volume below the folder (a mount point cannot be, it is
            // a reparse point; a share's server may still do it): copied and
            // removed through the paths, never replacing.
            if (failure == ERROR_NOT_SAME_DEVICE)
                return PlaceNoReplace(WideNative(path_ + name), WideNative(to.path_ + candidate));
            DWORD ignored = 0;
            if (OpenRelative(destination, target, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, ignored))
                return Placement::Taken;   // a folder of that name is a taken name as well
            return Placement::Failed;
        },
        [&] {
            std::vector<std::string> all;
            EachEntry(destination, to.path_,
                      [&](std::wstring_view entry, DWORD, const auto&) { all.push_back(Narrow(entry)); });
            return all;
        });
    return leaf;
}

std::optional<FolderStamp> FolderStampOf(const std::string& path) {
    // Without a separator at its end, so that the name's own attributes
    // answer (a link is told, not followed).
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!Counted(::GetFileAttributesExW(WithoutTrailingBackslashes(WideNative(path)).c_str(), GetFileExInfoStandard,
                                        &data)) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return std::nullopt;
    FolderStamp stamp;
    stamp.created = TimeOf(data.ftCreationTime);
    stamp.modified = TimeOf(data.ftLastWriteTime);
    return stamp;
}

bool CreateFolderBelow(const std::string& base, const std::string& path) {
    const std::wstring native = WithoutTrailingBackslashes(WideNative(path));
    const size_t last = native.find_last_of(L"\\/");
    if (last == std::wstring::npos) return false;
    try {
        const std::string parent = FolderOf(WithoutTrailingSeparators(path));
        UniqueHandle folder = OpenBelow(WithoutTrailingBackslashes(WideNative(base)),
                                        WithoutTrailingBackslashes(native.substr(0, last + 1)), parent);
        DWORD error = 0;
        return static_cast<bool>(OpenRelative(folder.Get(), native.substr(last + 1), FILE_LIST_DIRECTORY, kShareAll,
                                              FILE_CREATE, FILE_DIRECTORY_FILE, error));
    } catch (const Error&) {
        return false;
    }
}

}   // namespace velmora::platform
