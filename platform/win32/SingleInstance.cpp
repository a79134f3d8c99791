#include "platform/SingleInstance.h"

#include <cstdint>

#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/Text.h"
#include "platform/win32/KnownFolder.h"
#include "platform/win32/Wide.h"

namespace velmora::platform {

// Under Windows: the folder `appFolder` under the user's LocalAppData.
std::string InstanceFolder(const std::string& appFolder) {
    std::string local = win32::KnownFolder(FOLDERID_LocalAppData);
    if (local.empty()) local = win32::EnvironmentValue(L"LOCALAPPDATA");
    if (local.empty()) return {};
    if (!IsSeparator(local.back())) local += '\\';
    const std::string folder = local + appFolder;
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

namespace {

// The name of the mutex that stands for the lock file: in the session's own
// namespace ("Local\"), so that each logged-on session has its instance and
// no other session can take it, and derived from the file's path with letter
// case folded, as the file system folds it, so that every program that
// names the same file names the same mutex.
std::wstring MutexName(const std::string& path) {
    uint64_t hash = 14695981039346656037ull;   // FNV-1a
    for (char32_t c : FoldCase(ToNative(path))) {
        hash ^= static_cast<uint64_t>(c);
        hash *= 1099511628211ull;
    }
    wchar_t text[40];
    ::swprintf(text, 40, L"%016llx", static_cast<unsigned long long>(hash));
    return L"Local\\velmoraMonitorMDFe." + std::wstring(text);
}

}   // namespace

// The mutex is the lock: the system lets go of it when the process ends,
// however it ends. The file beside it records the holder for whoever looks
// and is where a planted link or folder is refused.
struct InstanceLock::OpenFile {
    win32::UniqueHandle file;
    win32::UniqueHandle mutex;
};

InstanceLock::InstanceLock(std::string path) : path_(std::move(path)) {}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::TryAcquire() {
    if (held_) return true;
    if (path_.empty()) throw InstanceLockUnavailable("no private folder for the single-instance lock");
    // A link or junction in the file's place is not opened through; the
    // handles are not inherited, so the programs this one starts (the
    // updater among them) never keep the lock after this process ends.
    win32::UniqueHandle file(::CreateFileW(win32::Widen(ToNative(path_)).c_str(), GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        throw InstanceLockUnavailable("cannot open the single-instance lock " + path_ + ": " +
                                      win32::SystemMessage(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        throw InstanceLockUnavailable("the single-instance lock " + path_ + " is not a regular file");
    win32::UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, MutexName(path_).c_str()));
    if (!mutex)
        throw InstanceLockUnavailable("cannot create the single-instance mutex for " + path_ + ": " +
                                      win32::SystemMessage(::GetLastError()));
    if (::GetLastError() == ERROR_ALREADY_EXISTS) return false;
    // Whatever an earlier holder left in the file gives way to our process id.
    const std::string pid = std::to_string(::GetCurrentProcessId()) + "\r\n";
    DWORD written = 0;
    if (::SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && ::SetEndOfFile(file.Get()))
        ::WriteFile(file.Get(), pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
    held_ = std::make_unique<OpenFile>(OpenFile{std::move(file), std::move(mutex)});
    return true;
}

}   // namespace velmora::platform
