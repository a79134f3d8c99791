#include "platform/Processes.h"

#include "platform/win32/Wide.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <vector>

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/backend/Processes.h"

namespace velmora::platform {

namespace {

using win32::UniqueHandle;
using win32::Widen;

// One argument quoted so that the C runtime's splitting (SplitCommandLine)
// gives it back unchanged: blanks and quotes are enclosed, a quote is
// escaped, and backslashes are doubled where a quote follows them.
std::string QuoteArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

// The shell's `verb` (null: the file type's default) on `file` with the parameter text as it is given: the
// program receives that text as its command line, and no command
// interpreter reads it. Returns the started process's id, 0 when the shell
// handed the file to a program already running, -1 when nothing started.
int RunThroughShell(const wchar_t* verb, const std::wstring& file, const std::wstring& parameters,
                    const std::wstring& folder, int show = SW_SHOWNORMAL) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = show;
    if (!::ShellExecuteExW(&info)) return -1;
    UniqueHandle process(info.hProcess);
    if (!process) return 0;
    return static_cast<int>(::GetProcessId(process.Get()));
}

}   // namespace

// The process snapshot gives each process's program file name; the name
// rule and the session rule are the ones every system shares. The session
// is asked only of the processes whose name matches.
bool IsProcessRunning(const std::string& exeName) {
    DWORD own = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &own)) return false;
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    std::vector<backend::SessionProcess> named;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
        std::string exeFile = win32::Narrow(entry.szExeFile);
        if (!backend::ProgramNameMatches(exeFile, exeName)) continue;
        DWORD session = 0;
        named.push_back({std::move(exeFile), ::ProcessIdToSessionId(entry.th32ProcessID, &session)
                                                 ? std::optional<std::uint32_t>(session)
                                                 : std::nullopt});
    }
    return backend::RunsInSession(named, exeName, own);
}

int StartProgram(const std::string& program, const std::string& parameters, const std::string& workingFolder,
                 ProgramWindow window) {
    // A working folder that does not exist leaves the program in ours: the
    // shell would refuse to start it at all.
    std::wstring folder;
    if (!workingFolder.empty() && FolderExists(workingFolder)) folder = Widen(ToNative(workingFolder));
    return RunThroughShell(L"open", Widen(ToNative(program)), Widen(parameters), folder,
                           window == ProgramWindow::Hidden ? SW_HIDE : SW_SHOWNORMAL);
}

std::optional<std::string> CaptureProgramOutput(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    std::string commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += QuoteArgument(argument);
    }

    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return std::nullopt;
    UniqueHandle reader(readEnd), writer(writeEnd);
    ::SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);   // only the child's end is inherited
    UniqueHandle nothing(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!nothing) return std::nullopt;

    // Exactly these two handles reach the child, whatever else of ours is
    // inheritable at this moment (another thread's pipe, an open file).
    HANDLE inherited[] = {writer.Get(), nothing.Get()};
    SIZE_T attributeBytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
    std::vector<char> attributeBuffer(attributeBytes);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes)) return std::nullopt;
    struct AttributeListEnd {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~AttributeListEnd() { ::DeleteProcThreadAttributeList(list); }
    } attributeListEnd{attributes};
    if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                     nullptr, nullptr))
        return std::nullopt;

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nothing.Get();
    startup.StartupInfo.hStdOutput = writer.Get();
    startup.StartupInfo.hStdError = nothing.Get();
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started{};
    std::wstring line = Widen(commandLine);   // CreateProcessW may write into it
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                          nullptr, nullptr, &startup.StartupInfo, &started))
        return std::nullopt;
    UniqueHandle process(started.hProcess), thread(started.hThread);
    writer.Reset();   // the child holds the only writer now: the end of the pipe comes when it ends
    nothing.Reset();

    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(reader.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    DWORD exitCode = 1;
    if (::WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.Get(), &exitCode) || exitCode != 0)
        return std::nullopt;
    return output;
}

std::string ProcessTag() {
    wchar_t host[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    std::string name = ::GetComputerNameW(host, &length) && length > 0 ? win32::Narrow(std::wstring_view(host, length))
                                                                       : std::string("host");
    return name + "." + std::to_string(::GetCurrentProcessId());
}

void StartInProgramFolder() {
    // Libraries from the program's folder and the system's only: never the
    // current folder, never PATH.
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    const std::string folder = FolderOf(ExecutablePath());
    if (!folder.empty()) ::SetCurrentDirectoryW(Widen(folder).c_str());
}

void EndProcessNow(int code) { ::ExitProcess(static_cast<UINT>(code)); }

}   // namespace velmora::platform
