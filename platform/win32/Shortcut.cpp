// The desktop as the shell knows it and a shell link (.lnk) on it.
#include "platform/Shortcut.h"

#include "platform/win32/Com.h"
#include "platform/win32/KnownFolder.h"
#include "platform/win32/Wide.h"

#include <objidl.h>
#include <shobjidl.h>

namespace velmora::platform {

namespace {

std::wstring FolderOfPath(const std::wstring& path) {
    const size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

}   // namespace

std::string DesktopFolder() {
    std::string folder = win32::KnownFolder(FOLDERID_Desktop);
    if (folder.empty()) folder = win32::EnvironmentValue(L"USERPROFILE") + "\\Desktop";
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

bool CreateDesktopShortcut(const std::string& name, const std::string& description, const std::string& program) {
    win32::ComApartment com;
    if (!com.Usable()) return false;
    win32::ComRef<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.OutVoid())))
        return false;
    const std::wstring target = win32::Widen(program);
    if (FAILED(link->SetPath(target.c_str()))) return false;
    // Started from its own folder, where it finds its INI file.
    link->SetWorkingDirectory(FolderOfPath(target).c_str());
    link->SetDescription(win32::Widen(description).c_str());

    win32::ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.OutVoid()))) return false;
    const std::wstring path = win32::Widen(DesktopFolder() + name + ".lnk");
    // Replaced, even when it was read-only.
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return SUCCEEDED(file->Save(path.c_str(), TRUE));
}

}   // namespace velmora::platform
