#include "platform/PrivateFolder.h"

#include "platform/Paths.h"
#include "platform/win32/Wide.h"

namespace velmora::platform {

// The folders this is asked for live in the user's profile (LocalAppData),
// whose permissions are the user's own and are inherited by what is made in
// it; here the folder is made and checked to be a real folder, never a link
// or junction leading elsewhere.
bool EnsurePrivateFolder(const std::string& folder) {
    if (folder.empty()) return false;
    std::wstring native = win32::Widen(ToNative(folder));
    while (native.size() > 1 && native.back() == L'\\') native.pop_back();   // "a\b\" is "a\b"
    // The parents first, each level on its own; a drive, a share or a folder
    // already there simply fails to be made.
    for (size_t i = 1; i < native.size(); ++i)
        if (native[i] == L'\\' && native[i - 1] != L'\\' && native[i - 1] != L':')
            ::CreateDirectoryW(native.substr(0, i).c_str(), nullptr);
    if (!::CreateDirectoryW(native.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}   // namespace velmora::platform
