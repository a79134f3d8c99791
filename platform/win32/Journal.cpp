#include "platform/Journal.h"

#include <io.h>

#include <cstdio>
#include <stdexcept>

#include "platform/Paths.h"
#include "platform/backend/Journal.h"
#include "platform/win32/KnownFolder.h"
#include "platform/win32/Wide.h"

namespace velmora::platform {

namespace {

constexpr const char* kAppFolder = "velmoraMonitorMDFe";

}   // namespace

// The file is made before the logger opens it, and anything but a plain file
// in its place (a link, a junction, a folder, a device name) is refused: the
// logger then does not open it and the line is dropped. The folder under
// LocalAppData inherits the profile's permissions, which are the user's own.
void backend::PrepareJournalFile(const std::string& file) {
    win32::UniqueHandle handle(::CreateFileW(
        win32::Widen(ToNative(file)).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle || ::GetFileType(handle.Get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(handle.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        throw std::runtime_error("journal file refused: " + file);
}

// Nothing to tighten: the files carry the folder's inherited permissions.
void backend::TightenJournalFile(const std::string&) {}

// The programs the monitor starts (the printing tool, the updater) do not
// inherit the journal.
void backend::KeepFromChildren(std::FILE* stream) {
    const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    if (handle != -1) ::SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
}

// %LOCALAPPDATA%\velmoraMonitorMDFe: the user's own, and it stays on this
// workstation (a roaming profile does not carry it to the next one).
std::string journal::DefaultFolder() {
    std::string local = win32::KnownFolder(FOLDERID_LocalAppData);
    if (local.empty()) local = win32::EnvironmentValue(L"LOCALAPPDATA");
    if (local.empty()) return {};
    if (!IsSeparator(local.back())) local += '\\';
    return local + kAppFolder;
}

}   // namespace velmora::platform
