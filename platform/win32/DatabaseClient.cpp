// The Firebird client, loaded at run time from the places a Firebird or
// InterBase installation puts it, and never from the current folder or
// PATH: the monitor is often started with the server's share as its current
// folder, and anyone who can write there could plant a library of that name.
//
// Any client that exports Firebird's C API will do: fbclient.dll of every
// Firebird version, or else gds32.dll, the name InterBase and the Firebird
// clients before 1.5 used (and the one a Firebird installation may still
// copy for the programs that look for it). A workstation may carry a library
// the program cannot use: one of the other width (a process loads only
// libraries of its own), or one of that name that has not got the C API.
// The message then says which file was found where and what is wrong with
// it, which a technician can act on; the system's own reason for the first
// case is only "not a valid Win32 application".
#include "platform/DatabaseClient.h"

#include "platform/win32/Wide.h"

#include <mutex>
#include <string>
#include <vector>

namespace velmora::platform {

namespace {

using win32::Narrow;
using win32::UniqueHandle;

// In the order they are taken: a Firebird client of any version first, as
// the ERP itself looks for it.
constexpr const wchar_t* kLibraries[] = {L"fbclient.dll", L"gds32.dll"};
// Every client since InterBase exports it; a library without it is no
// client of the C API, whatever its name.
constexpr const char* kMarkEntry = "isc_attach_database";
constexpr const char* kNoCApi = "não tem a API C do Firebird (isc_attach_database)";
constexpr bool kProgramIs64Bit = sizeof(void*) == 8;

std::wstring WithSeparator(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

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
            folder[0] != L'\0')
            return WithSeparator(folder);
    }
    return {};
}

std::wstring ProgramFolder() {
    wchar_t own[MAX_PATH] = L"";
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring path(own, length);
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The system folder this process sees: a 32-bit program on 64-bit Windows
// sees SysWOW64 where it asks for System32, and that is the folder a
// technician has to look into.
std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = L"";
    if (!kProgramIs64Bit && ::GetSystemWow64DirectoryW(folder, MAX_PATH) > 0) return WithSeparator(folder);
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return WithSeparator(folder);
}

// The program's folder first (the ERP's folder, where a 32-bit ERP keeps its
// own client beside its programs), then the system folder (Firebird's
// installer can copy the client there), then the default instance's folder.
std::vector<std::wstring> Places() {
    std::vector<std::wstring> places = {ProgramFolder(), SystemFolder()};
    if (std::wstring instance = DefaultInstanceFolder(); !instance.empty()) places.push_back(instance);
    return places;
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The machine field of a PE file's header (IMAGE_FILE_MACHINE_*); 0 when the
// file cannot be read or is no PE.
WORD MachineOf(const std::wstring& path) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    unsigned char head[4096] = {};
    DWORD got = 0;
    if (!::ReadFile(file.Get(), head, sizeof head, &got, nullptr) || got < 0x40 || head[0] != 'M' || head[1] != 'Z')
        return 0;
    const DWORD pe = head[0x3C] | head[0x3D] << 8 | head[0x3E] << 16 | static_cast<DWORD>(head[0x3F]) << 24;
    if (pe > got - 6 || head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0) return 0;
    return static_cast<WORD>(head[pe + 4] | head[pe + 5] << 8);
}

// Why a client that exists could not be loaded.
std::string LoadFailure(const std::wstring& path, DWORD error) {
    if (error == ERROR_BAD_EXE_FORMAT) {
        const WORD machine = MachineOf(path);
        const bool is64Bit = machine == IMAGE_FILE_MACHINE_AMD64 || machine == 0xAA64;   // x64, ARM64
        const bool is32Bit = machine == IMAGE_FILE_MACHINE_I386;
        if (is64Bit && !kProgramIs64Bit) return "cliente do Firebird de 64 bits";
        if (is32Bit && kProgramIs64Bit) return "cliente do Firebird de 32 bits";
    }
    return win32::SystemMessage(error);
}

struct LoadedClient {
    HMODULE module = nullptr;
    std::string file;
};

// The first usable client of the places, each name in its turn, kept
// loaded; nothing when none is, with what was found wrong where, or that
// nothing was found, in `problems`.
LoadedClient LoadClient(std::vector<std::string>& problems) {
    const std::vector<std::wstring> places = Places();
    for (const wchar_t* library : kLibraries) {
        for (const std::wstring& place : places) {
            const std::wstring path = place + library;
            if (!IsFile(path)) continue;
            // The library's own dependencies are looked for beside it and in
            // the system folder only.
            HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr,
                                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
            if (!module) {
                problems.push_back(Narrow(path) + ": " + LoadFailure(path, ::GetLastError()));
                continue;
            }
            if (::GetProcAddress(module, kMarkEntry)) return {module, Narrow(path)};
            ::FreeLibrary(module);
            problems.push_back(Narrow(path) + ": " + kNoCApi);
        }
    }
    if (problems.empty()) {
        std::string where;
        for (const std::wstring& place : places) where += (where.empty() ? "" : ", ") + Narrow(place);
        problems.push_back("não está em " + where);
    }
    return {};
}

const LoadedClient& Client() {
    static std::mutex lock;
    // Kept loaded for the life of the process: the handles the client gave
    // out live in it.
    static LoadedClient loaded;
    std::lock_guard<std::mutex> guard(lock);
    if (loaded.module) return loaded;
    std::vector<std::string> problems;
    loaded = LoadClient(problems);
    if (loaded.module) return loaded;
    std::string reasons;
    for (const std::string& problem : problems) reasons += (reasons.empty() ? "" : "; ") + problem;
    throw ClientLibraryMissing("Não foi possível carregar fbclient.dll (" + reasons + ")");
}

}   // namespace

void* DatabaseClientEntry(const char* name) { return reinterpret_cast<void*>(::GetProcAddress(Client().module, name)); }

std::string DatabaseClientFile() { return Client().file; }

std::string InClientCodePage(const std::string& utf8) {
    const std::wstring wide = win32::Widen(utf8);
    if (wide.empty()) return {};
    const int length =
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), length, nullptr, nullptr);
    return ansi;
}

}   // namespace velmora::platform
