#pragma once
// The user's folders as the shell knows them (they move with folder
// redirection and roaming profiles, so they are asked for, never composed).
#include "platform/win32/Wide.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

namespace velmora::platform::win32 {

// The folder's path, or "" when the shell does not know it.
inline std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK && path) folder = Narrow(path);
    ::CoTaskMemFree(path);   // owed even when the call failed
    return folder;
}

// An environment variable's value, "" when it is not set.
inline std::string EnvironmentValue(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
    if (length == 0 || length >= size) return {};
    value.resize(length);
    return Narrow(value);
}

}   // namespace velmora::platform::win32
