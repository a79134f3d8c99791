// The desktop as the shell knows it and a shell link (.lnk) on it.
#include "platform/Shortcut.h"

#include "platform/win32/KnownFolder.h"
#include "platform/win32/Wide.h"

#include <objidl.h>
#include <shobjidl.h>

namespace velmora::platform {

namespace {

// COM for this thread for as long as it is held, when nobody had set it up.
class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    // A thread already in another apartment may still use the shell's objects.
    bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (object_) object_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T** Out() { return &object_; }
    T* operator->() const { return object_; }
    T* Get() const { return object_; }

private:
    T* object_ = nullptr;
};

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
    ComScope com;
    if (!com.Usable()) return false;
    ComRef<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(link.Out()))))
        return false;
    const std::wstring target = win32::Widen(program);
    if (FAILED(link->SetPath(target.c_str()))) return false;
    // Started from its own folder, where it finds its INI file.
    link->SetWorkingDirectory(FolderOfPath(target).c_str());
    link->SetDescription(win32::Widen(description).c_str());

    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out())))) return false;
    const std::wstring path = win32::Widen(DesktopFolder() + name + ".lnk");
    // Replaced, even when it was read-only.
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return SUCCEEDED(file->Save(path.c_str(), TRUE));
}

}   // namespace velmora::platform
