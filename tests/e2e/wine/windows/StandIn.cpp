// The outside programs a workstation runs beside the monitor, for the
// end-to-end tests under Wine; what it does depends on the name it is copied
// under:
//   velmoraEmpresa.exe, velmoraEmpresa4.exe  the ERP: it only runs, until it
//                                            is ended from outside;
//   any other name (unidanfe.exe, velmoraAtualizador.exe)  records how it
//                                            was started and ends.
// The record goes to "<its own path>.log", in UTF-8, one block per start:
//   pasta=<its current folder>
//   janela=<how it was asked to show its window: the SW_ number, or "padrão">
//   parametros=<its command line past its own name and the blanks after it>
//   ---
#include <windows.h>

#include "tests/e2e/wine/windows/Utf8.h"

#include <cwctype>
#include <string>

namespace {

using velmora::test::wine::Utf8;

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The command line past the program's own name, as the program received it.
std::wstring Parameters() {
    const wchar_t* line = ::GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

void Record(const std::wstring& self) {
    wchar_t folder[MAX_PATH] = L"";
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    const std::string show =
        startup.dwFlags & STARTF_USESHOWWINDOW ? std::to_string(startup.wShowWindow) : std::string("padrão");
    const std::string block =
        "pasta=" + Utf8(folder) + "\njanela=" + show + "\nparametros=" + Utf8(Parameters()) + "\n---\n";
    HANDLE log = ::CreateFileW((self + L".log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(log, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
    ::CloseHandle(log);
}

}   // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t own[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::wstring self = own;
    const std::wstring name = Lower(self.substr(self.find_last_of(L'\\') + 1));
    if (name == L"velmoraempresa.exe" || name == L"velmoraempresa4.exe") {
        for (;;) ::Sleep(60 * 1000);
    }
    Record(self);
    return 0;
}
