#pragma once
// Libraries that are not among Windows' known DLLs (WinHTTP, the common
// controls) are never imported by the program: the loader would look for an
// imported one in the program's folder first, before any code of ours runs,
// and whoever can write that folder (or the share the program is started
// from) would have a library of theirs run in every monitor. They are
// loaded at run time from the system folder alone, and their functions
// taken by name.
#include <string>

#include "platform/Error.h"
#include "platform/win32/Wide.h"

namespace velmora::platform::win32 {

// The library `name` of the system folder (LOAD_LIBRARY_SEARCH_SYSTEM32),
// loaded once and kept for the program's life. Throws Error when it cannot
// be loaded.
inline HMODULE SystemLibrary(const wchar_t* name) {
    HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module)
        throw Error("não foi possível carregar " + Narrow(name) +
                    " da pasta do sistema: " + SystemMessage(::GetLastError()));
    return module;
}

// The function `name` of `module`, of the type of the system's own
// declaration `Function` (decltype(&::WinHttpOpen), say). Throws Error when
// the library has no such function.
template <typename Function>
Function SystemFunction(HMODULE module, const char* name) {
    const FARPROC found = ::GetProcAddress(module, name);
    if (!found) throw Error(std::string("a biblioteca do sistema não tem a função ") + name);
    // Through a function type without parameters: the cast between two
    // function types is what GetProcAddress's callers always make.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

}   // namespace velmora::platform::win32
