#include "platform/NewFile.h"

#include <algorithm>

#include "platform/Paths.h"
#include "platform/win32/Wide.h"

namespace velmora::platform {

// The open file, and the file it was created as (volume and file index): the
// name is removed at the end only while it still leads to that file.
struct NewFile::Handle {
    std::wstring native;
    win32::UniqueHandle file;
    DWORD volume = 0;
    DWORD indexHigh = 0, indexLow = 0;
};

namespace {

std::string Why(const std::string& what, const std::string& path, DWORD error) {
    return what + " \"" + path + "\". " + win32::SystemMessage(error);
}

}   // namespace

NewFile::NewFile(const std::string& path) : path_(path), handle_(std::make_unique<Handle>()) {
    Handle& h = *handle_;
    h.native = win32::Widen(ToNative(path));
    // CREATE_NEW fails on any name already there, a link (dangling or not)
    // included, so nothing planted beforehand is ever written through; the
    // reparse flag says the same to a file system that would follow one all
    // the same. While it is open nobody else may write it.
    h.file.Reset(::CreateFileW(h.native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.file) throw FileCreateError(Why("Cannot create file", path_, ::GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h.file.Get(), &info)) {
        h.volume = info.dwVolumeSerialNumber;
        h.indexHigh = info.nFileIndexHigh;
        h.indexLow = info.nFileIndexLow;
    }
}

NewFile::~NewFile() {
    Handle& h = *handle_;
    h.file.Reset();
    if (kept_) return;
    // The name is opened again without following a link, and the file it
    // leads to goes only when it is the one we created.
    win32::UniqueHandle now(::CreateFileW(h.native.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!now || !::GetFileInformationByHandle(now.Get(), &info)) return;
    if (info.dwVolumeSerialNumber != h.volume || info.nFileIndexHigh != h.indexHigh ||
        info.nFileIndexLow != h.indexLow || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return;
    // Its only member's name is taken by a windows.h macro: set in order.
    FILE_DISPOSITION_INFO disposition{TRUE};
    ::SetFileInformationByHandle(now.Get(), FileDispositionInfo, &disposition, sizeof disposition);
}

void NewFile::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!handle_->file || !::WriteFile(handle_->file.Get(), bytes, chunk, &written, nullptr))
            throw FileWriteError(
                Why("Cannot write file", path_, handle_->file ? ::GetLastError() : ERROR_INVALID_HANDLE));
        bytes += written;
        size -= written;
    }
}

void NewFile::Sync() {
    if (!handle_->file || !::FlushFileBuffers(handle_->file.Get()))
        throw FileWriteError(Why("Cannot flush file", path_, handle_->file ? ::GetLastError() : ERROR_INVALID_HANDLE));
}

void NewFile::Close() {
    if (!handle_->file.Close()) throw FileWriteError(Why("Cannot close file", path_, ::GetLastError()));
}

}   // namespace velmora::platform
