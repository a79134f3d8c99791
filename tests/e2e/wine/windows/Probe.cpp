// What a user sees of the programs of a Wine prefix, for the end-to-end
// tests driven from Linux: run in the same prefix and on the same display as
// the monitor, it reads the windows through the system, as another Windows
// program can, and presses their buttons.
//
//   probe windows         every top-level window and its child controls:
//                           window <handle> <program> <visible> <class> <title>
//                           child <id> <class> <visible> <text>
//                         then "tray <n>", the notification-area icons shown;
//   probe press <handle> <id>   clicks the button <id> of window <handle>.
//
// Fields are separated by tabs; texts are UTF-8 with "\\", tab, CR and LF
// written as \\, \t, \r and \n.
#include <windows.h>

#include "tests/e2e/wine/windows/Utf8.h"

#include <tlhelp32.h>

#include <map>
#include <string>
#include <vector>

namespace {

using velmora::test::wine::Utf8;

std::string Escaped(const std::wstring& text) {
    std::string out;
    for (char c : Utf8(text)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

void Print(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::wstring TextOf(HWND window) {
    // WM_GETTEXT through SendMessageTimeout: a window whose program is busy
    // (or hung) must not hold the probe.
    wchar_t text[4096] = L"";
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                               2000, &length))
        return {};
    return std::wstring(text, std::min<size_t>(length, std::size(text) - 1));
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = L"";
    ::GetClassNameW(window, name, 256);
    return name;
}

// Every window handed to an enumeration, collected in the vector behind
// `data`. A named function: in a 32-bit program a window enumeration's
// callback is a stdcall one, which a lambda cannot become.
BOOL CALLBACK Collect(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

std::map<DWORD, std::wstring> Programs() {
    std::map<DWORD, std::wstring> names;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        names[entry.th32ProcessID] = entry.szExeFile;
    ::CloseHandle(snapshot);
    return names;
}

int ListWindows() {
    const auto programs = Programs();
    std::vector<HWND> windows;
    ::EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
    int trayIcons = 0;
    for (HWND window : windows) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        const auto program = programs.find(process);
        const std::wstring cls = ClassOf(window);
        Print("window\t" + std::to_string(reinterpret_cast<uintptr_t>(window)) + "\t" +
              Escaped(program == programs.end() ? L"?" : program->second) + "\t" +
              (::IsWindowVisible(window) ? "1" : "0") + "\t" + Escaped(cls) + "\t" + Escaped(TextOf(window)));
        std::vector<HWND> children;
        ::EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&children));
        for (HWND child : children) {
            if (cls == L"__winex11_standalone_tray" && ClassOf(child) == L"__winex11_tray_icon") ++trayIcons;
            Print("child\t" + std::to_string(::GetDlgCtrlID(child)) + "\t" + Escaped(ClassOf(child)) + "\t" +
                  (::IsWindowVisible(child) ? "1" : "0") + "\t" + Escaped(TextOf(child)));
        }
    }
    // Xvfb has no notification area: Wine shows the icons in a window of its
    // own, one child per icon.
    Print("tray\t" + std::to_string(trayIcons));
    return 0;
}

}   // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"windows" && argc == 2) return ListWindows();
    if (command == L"press" && argc == 4) {
        HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(argv[2], nullptr, 10)));
        const int id = static_cast<int>(std::wcstol(argv[3], nullptr, 10));
        return ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0) ? 0 : 1;
    }
    Print("usage: probe windows | probe press <handle> <id>");
    return 2;
}
