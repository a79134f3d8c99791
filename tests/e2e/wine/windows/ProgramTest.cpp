// The real velmoraMonitorMDFe.exe under Wine, started the way a user starts
// it, in program folders of the tests' own: what it is (a 32-bit Windows
// program for the desktop), and its start-up when a second monitor starts,
// when the ERP's INI file is missing and when there is no Firebird client or
// one of the wrong kind.
// The harness answers the program's message boxes as a user would, after
// reading their caption and text.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/Wide.h"
#include "tests/support/TempDir.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using platform::win32::Narrow;
using platform::win32::UniqueHandle;
using platform::win32::Widen;

constexpr const char* kTitle = "velmora Monitor MDF-e";
// Bounds on waits, never measures: under Wine on a loaded machine a start
// takes seconds.
constexpr auto kBound = std::chrono::seconds(90);

// The program under test: built beside this test's folder, or the one
// VELMORA_PROGRAM names (the stripped program of the package).
fs::path BuiltProgram() {
    if (const wchar_t* other = ::_wgetenv(L"VELMORA_PROGRAM"); other && *other) return other;
    wchar_t own[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    return fs::path(own).parent_path().parent_path() / "velmoraMonitorMDFe.exe";
}

// A program folder of the test's own holding a copy of the program (and no
// fbclient.dll), removed when it goes.
class ProgramFolder {
public:
    ProgramFolder() { fs::copy_file(BuiltProgram(), folder_.path() / "velmoraMonitorMDFe.exe"); }
    fs::path Program() const { return folder_.path() / "velmoraMonitorMDFe.exe"; }
    // A file of the test build's fixtures, copied beside the program under
    // another name.
    void Install(const std::string& fixture, const std::string& as) const {
        fs::copy_file(BuiltProgram().parent_path() / "tests" / "fixtures" / fixture, folder_.path() / as);
    }

    // The ERP's two INI files: the local one beside the program naming the
    // server's, which names a database on this machine (`name` in the ERP's
    // code page, Windows-1252).
    void WriteErpIniFiles(const std::string& name = "VELMORA.FDB") const {
        folder_.Write("Dados\\velmoraServidor.ini",
                      "[Database]\r\nServidor=\r\npath=" + folder_.Native("Dados") + "\\\r\nname=" + name + "\r\n");
        folder_.Write("velmoraempresa.ini",
                      "[IniServidor]\r\nnomearquivo=" + folder_.Native("Dados\\velmoraServidor.ini") + "\r\n");
    }

private:
    test::TempDir folder_;
};

// A started program, ended (if still running) when it goes.
class Started {
public:
    explicit Started(const fs::path& program) {
        std::wstring commandLine = L"\"" + program.wstring() + L"\"";
        const std::wstring folder = program.parent_path().wstring();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                              &startup, &info))
            throw std::runtime_error("CreateProcessW failed: " + std::to_string(::GetLastError()));
        process_.Reset(info.hProcess);
        UniqueHandle thread(info.hThread);
        id_ = info.dwProcessId;
    }
    ~Started() {
        if (Running()) {
            ::TerminateProcess(process_.Get(), 1);
            ::WaitForSingleObject(process_.Get(), 10000);
        }
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    DWORD Id() const { return id_; }
    bool Running() const { return ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }
    // The exit code once it ended within the bound; nullopt while it runs.
    std::optional<DWORD> WaitForEnd() const {
        if (::WaitForSingleObject(process_.Get(), static_cast<DWORD>(kBound.count() * 1000)) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        ::GetExitCodeProcess(process_.Get(), &code);
        return code;
    }

private:
    UniqueHandle process_;
    DWORD id_ = 0;
};

std::string WindowText(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return Narrow(text);
}

std::string ClassOf(HWND window) {
    wchar_t name[256] = L"";
    ::GetClassNameW(window, name, 256);
    return Narrow(name);
}

// Every window handed to an enumeration, collected in the vector behind
// `data`. A named function: in a 32-bit program a window enumeration's
// callback is a stdcall one, which a lambda cannot become.
BOOL CALLBACK Collect(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// The top-level windows of a process.
std::vector<HWND> WindowsOf(DWORD process) {
    std::vector<HWND> all, found;
    ::EnumWindows(Collect, reinterpret_cast<LPARAM>(&all));
    for (HWND window : all) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == process) found.push_back(window);
    }
    return found;
}

// A message box as the user sees it.
struct Box {
    HWND window = nullptr;
    std::string caption, text;
    HICON icon = nullptr;   // which of the system's icons is not told apart here
};

std::optional<Box> FindBox(DWORD process) {
    for (HWND window : WindowsOf(process)) {
        if (ClassOf(window) != "#32770" || !::IsWindowVisible(window)) continue;
        Box box{window, WindowText(window), "", nullptr};
        std::vector<HWND> children;
        ::EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&children));
        for (HWND child : children) {
            if (ClassOf(child) != "Static") continue;
            if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                box.icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
            else if (std::string text = WindowText(child); !text.empty()) box.text += text;
        }
        return box;
    }
    return std::nullopt;
}

// Waits for the process's message box; nullopt when none came within the
// bound or the process ended first.
std::optional<Box> WaitForBox(const Started& program) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < until) {
        if (auto box = FindBox(program.Id())) return box;
        if (!program.Running()) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

// The notification-area icons on screen. Xvfb has no notification area, so
// Wine shows the icons in a window of its own ("Wine System Tray"), one
// child window per icon: what another program can see of them.
int TrayIconsShownByWine() {
    int icons = 0;
    for (HWND tray = ::FindWindowExW(nullptr, nullptr, L"__winex11_standalone_tray", nullptr); tray;
         tray = ::FindWindowExW(nullptr, tray, L"__winex11_standalone_tray", nullptr))
        for (HWND icon = ::FindWindowExW(tray, nullptr, L"__winex11_tray_icon", nullptr); icon;
             icon = ::FindWindowExW(tray, icon, L"__winex11_tray_icon", nullptr))
            ++icons;
    return icons;
}

// The monitor's journal for the support desk: the user's own, in the same
// format as on Linux.
std::string Journal() {
    PWSTR local = nullptr;
    std::string text;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local) == S_OK) {
        std::ifstream in(fs::path(local) / L"velmoraMonitorMDFe" / L"monitor.log", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    ::CoTaskMemFree(local);
    return text;
}

void PressOk(const Box& box) { ::PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

// What a workstation would start: a 32-bit program for the Windows desktop
// (not a console program), which runs on 32- and 64-bit Windows, loads the
// 32-bit Firebird client of a 32-bit ERP, and needs no DLL of the compiler's.
TEST(Program, IsA32BitWindowsDesktopProgramWithoutCompilerDlls) {
    std::ifstream in(BuiltProgram(), std::ios::binary);
    ASSERT_TRUE(in) << BuiltProgram().string();
    std::string image((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(image.size(), 0x200u);
    ASSERT_EQ(image.substr(0, 2), "MZ");
    const auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(image[at]) | static_cast<unsigned char>(image[at + 1])
                                                                                 << 8);
    };
    const size_t pe = u16(0x3C) | u16(0x3E) << 16;
    ASSERT_EQ(image.substr(pe, 4), std::string("PE\0\0", 4));
    EXPECT_EQ(u16(pe + 4), 0x14Cu);     // i386
    EXPECT_EQ(u16(pe + 24), 0x10Bu);    // PE32
    EXPECT_EQ(u16(pe + 24 + 68), 2u);   // IMAGE_SUBSYSTEM_WINDOWS_GUI

    // The libraries it imports, from the import directory (data directory 1
    // of the PE32 optional header), each an RVA mapped through the section
    // table. (The static runtime names libgcc_s_dw2-1.dll as a text, to look
    // for it at run time, so the name alone proves nothing.)
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t sections = pe + 24 + u16(pe + 20);
    const auto offsetOf = [&](size_t rva) -> size_t {
        for (size_t i = 0; i < u16(pe + 6); ++i) {
            const size_t section = sections + 40 * i;
            const size_t start = u32(section + 12), size = u32(section + 16);
            if (rva >= start && rva < start + size) return rva - start + u32(section + 20);
        }
        return 0;
    };
    std::vector<std::string> imports;
    for (size_t entry = offsetOf(u32(pe + 24 + 104)); entry && u32(entry + 12) != 0; entry += 20)
        imports.push_back(image.c_str() + offsetOf(u32(entry + 12)));
    EXPECT_FALSE(imports.empty());
    for (std::string dll : imports) {
        for (char& c : dll) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_FALSE(dll.starts_with("libstdc++") || dll.starts_with("libgcc") || dll.starts_with("libwinpthread"))
            << dll;
    }
}

TEST(Program, WithoutTheErpIniFileItSaysSoAndEnds) {
    ProgramFolder folder;
    Started program(folder.Program());
    const auto box = WaitForBox(program);
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(box->caption, "Aviso do Sistema");
    EXPECT_EQ(box->text, "Não foi encontrado o arquivo de inicialização");
    EXPECT_NE(box->icon, nullptr);
    PressOk(*box);
    EXPECT_TRUE(program.WaitForEnd().has_value());
    EXPECT_NE(Journal().find("fim: Não foi encontrado o arquivo de inicialização"), std::string::npos);
}

// The start-up reaches the database; with no fbclient.dll anywhere the
// connection message names the client library and why it was not loaded.
// Meanwhile the monitor's windows exist (not yet shown): the application
// window another start looks for and the main window in its fixed size; and
// its tray icon is on screen until it ends.
TEST(Program, WithoutFbclientDllTheConnectionMessageSaysWhyAndASecondStartLeavesTheFirstAlone) {
    ProgramFolder folder;
    folder.WriteErpIniFiles();
    ASSERT_EQ(TrayIconsShownByWine(), 0);
    Started first(folder.Program());
    const auto box = WaitForBox(first);
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(box->caption, "Aviso do Sistema");
    EXPECT_EQ(box->text.rfind("O Sistema não conseguiu conectar com a base de dados.", 0), 0u) << box->text;
    EXPECT_NE(box->text.find("EDatabaseError: Não foi possível carregar fbclient.dll"), std::string::npos) << box->text;

    HWND application = ::FindWindowW(L"TApplication", Widen(kTitle).c_str());
    ASSERT_NE(application, nullptr);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(application, &owner);
    EXPECT_EQ(owner, first.Id());
    bool mainWindow = false;
    for (HWND window : WindowsOf(first.Id())) {
        if (window == application || WindowText(window) != kTitle) continue;
        RECT client{};
        ::GetClientRect(window, &client);
        EXPECT_EQ(client.right - client.left, 540);
        EXPECT_EQ(client.bottom - client.top, 357);
        const LONG style = ::GetWindowLongW(window, GWL_STYLE);
        EXPECT_TRUE(style & WS_SYSMENU);
        EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
        mainWindow = true;
    }
    EXPECT_TRUE(mainWindow) << "no main window titled \"" << kTitle << "\"";
    // The tray icon was added before the connection was tried.
    EXPECT_EQ(TrayIconsShownByWine(), 1);

    {
        // A second start while the first is up: its own message, then it
        // ends with nothing of it left, and the first is as it was.
        ProgramFolder other;
        other.WriteErpIniFiles();
        Started second(other.Program());
        const auto refusal = WaitForBox(second);
        ASSERT_TRUE(refusal) << "no message box from the second start";
        EXPECT_EQ(refusal->caption, "Aviso do sistema");
        EXPECT_EQ(refusal->text, "O velmora Monitor MDF-e já está em execução");
        EXPECT_NE(refusal->icon, nullptr);
        EXPECT_EQ(::FindWindowW(L"TApplication", Widen(kTitle).c_str()), application);
        EXPECT_EQ(TrayIconsShownByWine(), 1);
        PressOk(*refusal);
        EXPECT_EQ(second.WaitForEnd(), std::optional<DWORD>(0));
    }
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(::IsWindowVisible(box->window));

    PressOk(*box);
    EXPECT_TRUE(first.WaitForEnd().has_value());
    EXPECT_EQ(::FindWindowW(L"TApplication", Widen(kTitle).c_str()), nullptr);
    EXPECT_EQ(TrayIconsShownByWine(), 0);
    EXPECT_NE(Journal().find("EDatabaseError: Não foi possível carregar fbclient.dll"), std::string::npos);
}

// A Firebird client the 32-bit program cannot use, found in its folder (where
// a 32-bit ERP keeps its own): the connection message says what is wrong with
// which file, so that a technician knows what to install. Real files of the
// wrong kind: a 64-bit PE, and a 32-bit library without Firebird's C API,
// under either name a client may have.
TEST(Program, AFirebirdClientOfTheWrongKindIsNamedInTheConnectionMessage) {
    const struct {
        const char* fixture;
        const char* installedAs;
        std::string problem;   // after the file's path
    } cases[] = {
        {"client-64.dll", "fbclient.dll", ": cliente do Firebird de 64 bits)"},
        {"not-a-client.dll", "fbclient.dll", ": não tem a API C do Firebird (isc_attach_database))"},
        {"not-a-client.dll", "gds32.dll", ": não tem a API C do Firebird (isc_attach_database))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " as " + c.installedAs);
        ProgramFolder folder;
        folder.WriteErpIniFiles();
        folder.Install(c.fixture, c.installedAs);
        Started program(folder.Program());
        const auto box = WaitForBox(program);
        ASSERT_TRUE(box) << "no message box";
        EXPECT_EQ(box->caption, "Aviso do Sistema");
        EXPECT_EQ(box->text.rfind("O Sistema não conseguiu conectar com a base de dados.\r"
                                  "EDatabaseError: Não foi possível carregar fbclient.dll (",
                                  0),
                  0u)
            << box->text;
        // Where it was found: the program's folder, by its own name.
        const std::string where = folder.Program().parent_path().filename().string() + "\\" + c.installedAs;
        EXPECT_NE(box->text.find(where + c.problem), std::string::npos) << box->text;
        PressOk(*box);
        EXPECT_TRUE(program.WaitForEnd().has_value());
    }
}

// A client older than Firebird 2.5 (no isc_get_client_major_version, as
// InterBase's gds32.dll and Firebird 1.5 to 2.1) knows no
// isc_dpb_utf8_filename: it is not sent, and the database's name reaches it
// in the workstation's ANSI code page, "AÇÃO.FDB" as the bytes 41 C7 C3 4F.
// The stand-in client says what it got in its refusal.
TEST(Program, AClientBefore25GetsTheDatabaseNameInTheAnsiCodePage) {
    ProgramFolder folder;
    folder.WriteErpIniFiles("A\xC7\xC3O.FDB");
    folder.Install("legacy-client.dll", "gds32.dll");
    Started program(folder.Program());
    const auto box = WaitForBox(program);
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(box->text, "O Sistema não conseguiu conectar com a base de dados.\r"
                         "EDatabaseError: arquivo 41C7C34F2E464442, sem isc_dpb_utf8_filename");
    PressOk(*box);
    EXPECT_TRUE(program.WaitForEnd().has_value());
}

}   // namespace
}   // namespace velmora
