#pragma once
// Processes: the check whether a program runs, and starting outside programs.
// Programs are always started with an argument vector, never through a shell.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// Looks at the processes of this user (under POSIX, those in /proc whose
// real user id is ours) or, on Windows, of this session (a terminal server
// runs one session per user, each with its own ERP and monitor). A process
// matches when the file-name part of its executable path, or of its first
// command-line argument, equals `exeName` ignoring case (an ERP under Wine
// shows C:\velmora\velmoraEmpresa.exe there), or when the whole name does;
// under Linux a name of up to 15 bytes also matches the kernel's short name
// of the process.
bool IsProcessRunning(const std::string& exeName);

// Splits a parameter text the way Windows splits a command line: blanks
// separate, double quotes group blanks and are removed, a doubled quote inside
// quotes is a quote, and backslashes count only in front of a quote (2n give
// n and the quote groups, 2n+1 give n and a literal quote).
std::vector<std::string> SplitCommandLine(const std::string& parameters);

// Starts `program` (program form, resolved through ToNative) with the
// arguments of `parameters`, in `workingFolder` (empty: the current one), and
// does not wait. Under POSIX a Windows executable (starts with "MZ") goes
// through `wine` when it is installed; a bare name is looked up on PATH. A
// working folder that does not exist leaves the program in the current one.
// The program is detached (never our zombie) and its outcome is not
// reported. Returns its process id, or -1 when it could not be started.
// `window` says how its first window shows, on systems that ask (Windows;
// a program under Wine or a native one decides for itself).
enum class ProgramWindow { Normal, Hidden };
int StartProgram(const std::string& program, const std::string& parameters, const std::string& workingFolder,
                 ProgramWindow window = ProgramWindow::Normal);

// Runs a program (found on PATH) with these arguments, standard input from
// the null device, and returns what it wrote to its standard output; nullopt
// when it could not be started or did not end with exit code 0.
std::optional<std::string> CaptureProgramOutput(const std::vector<std::string>& arguments);

// Ends this process at once with `code`: nothing of the normal shutdown
// runs (no destructor, no handler registered to run at exit, no window
// destroyed). For the hand-over to a program that must find us gone.
[[noreturn]] void EndProcessNow(int code);

// "<host>.<pid>": tells this process apart from every other one on this and
// other machines (for names of files in a folder that several share).
std::string ProcessTag();

// A file's name that may be offered to the user to look at: it ends in
// ".err" or ".xml" (any letter case) and holds none of , = " % and no control
// character (C0, DEL, C1, the line and paragraph separators, the
// bidirectional controls). The monitor shows such a file itself, as text
// (UserInterface::ShowFileText); the question names it, and a name that is
// more than a document's name is not offered.
bool IsViewableName(std::string_view name);

// Makes the program's own folder the current one and, on Windows, has
// libraries looked for only there and in the system folder: the monitor is
// often started with the server's share as its current folder, and nothing
// of the share may ever be taken by a bare name (a library, a program).
void StartInProgramFolder();

}   // namespace velmora::platform
