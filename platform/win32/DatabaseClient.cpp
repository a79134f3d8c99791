// fbclient.dll, loaded at run time from the places a Firebird installation
// puts it, and never from the current folder or PATH: the monitor is often
// started with the server's share as its current folder, and anyone who can
// write there could plant a library of that name.
#include "platform/DatabaseClient.h"

#include "platform/win32/Wide.h"

#include <mutex>
#include <string>

namespace velmora::platform {

namespace {

constexpr const wchar_t* kLibrary = L"fbclient.dll";

// The folder of the machine's default Firebird instance, as its installer
// records it ("C:\Program Files\Firebird\Firebird_3_0\"); "" when there is none.
std::wstring DefaultInstanceFolder() {
    wchar_t folder[MAX_PATH] = L"";
    DWORD size = sizeof folder;
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        size = sizeof folder;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances",
                           L"DefaultInstance",
                           RRF_RT_REG_SZ | (view == KEY_WOW64_64KEY ? RRF_SUBKEY_WOW6464KEY : RRF_SUBKEY_WOW6432KEY),
                           nullptr, folder, &size) == ERROR_SUCCESS &&
            folder[0] != L'\0') {
            std::wstring path = folder;
            if (path.back() != L'\\') path += L'\\';
            return path;
        }
    }
    return {};
}

// The program's folder first (an ERP that ships its own client beside its
// programs), then the system folder (Firebird's installer can copy the client
// there), then the default instance's folder; the library's own
// dependencies are looked for beside it.
HMODULE LoadClient(std::string& tried) {
    HMODULE module =
        ::LoadLibraryExW(kLibrary, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module) return module;
    tried = "na pasta do programa e na pasta do sistema: " + win32::SystemMessage(::GetLastError());
    if (const std::wstring folder = DefaultInstanceFolder(); !folder.empty()) {
        const std::wstring path = folder + kLibrary;
        module =
            ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module) return module;
        tried += "; em " + win32::Narrow(path) + ": " + win32::SystemMessage(::GetLastError());
    }
    return nullptr;
}

}   // namespace

void* DatabaseClientMaster() {
    static std::mutex lock;
    static void* master = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (master) return master;

    std::string tried;
    // Kept loaded for the life of the process: the interfaces handed out
    // live in it.
    HMODULE module = LoadClient(tried);
    if (!module) throw ClientLibraryMissing("Não foi possível carregar fbclient.dll (" + tried + ")");
    using Entry = void* (*)();
    auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(::GetProcAddress(module, "fb_get_master_interface")));
    if (!entry) {
        const std::string reason = win32::SystemMessage(::GetLastError());
        ::FreeLibrary(module);
        throw ClientLibraryMissing("fbclient.dll não tem fb_get_master_interface (" + reason +
                                   "): é preciso o cliente do Firebird 3 ou mais novo");
    }
    master = entry();
    if (!master) throw ClientLibraryMissing("fbclient.dll não deu a sua interface mestre");
    return master;
}

}   // namespace velmora::platform
