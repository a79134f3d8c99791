#pragma once
// The monitor's journal: what it did and why it stopped, in plain text files
// the support desk can read after the fact. The window shows only the last
// state; the journal keeps the history. Writing to it never fails the caller:
// a journal that cannot be written is simply not written.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::platform::journal {

// Opens the journal in DefaultFolder(), creating the folder; rotating files
// monitor.log, monitor.1.log, ... of about 1 MB each, 4 files at most. The
// folder (0700) and the files (0600) are the user's alone, tightened when an
// older run left them wider; a folder of another user, a link in the folder's
// or a file's place, leaves the journal closed.
void Open();
void OpenAt(const std::string& folder);   // the same in a given folder (tests)
std::string Folder();                     // where it writes; "" when closed
// The user's state folder for the monitor: under POSIX
// $XDG_STATE_HOME/velmoraMonitorMDFe/ (default ~/.local/state/velmoraMonitorMDFe/).
std::string DefaultFolder();
// One line: local time to the millisecond, then the text. Never throws,
// never blocks for long; a line written while closed, or that cannot be
// written (disk full, folder gone, no permission), is dropped.
// The text is written as it is except that control characters (C0, DEL, C1,
// U+2028, U+2029, and the bidirectional controls U+202A..U+202E and
// U+2066..U+2069), line ends inside it included, and bytes that are not
// UTF-8 are written as \xHH, one escape per byte (ESC is \x1b), so that no
// value read from a file can move the cursor of whoever reads the journal or
// fake an entry. A backslash stays as it is: the journal is full of Windows
// paths, and \xHH in a line may therefore also be a file's own text. Line
// ends at the very end are dropped. A text longer than 4096 bytes (after
// escaping) is cut between two characters and ends in "… (cortado)".
void Write(std::string_view line);
// The same, unless this very line was written by WriteOnce since the journal
// was opened: a file left in the return folder is met at every pass until it
// can be handled, and is told of once.
void WriteOnce(std::string_view line);
void Close();   // flushes and closes

namespace detail {
// OpenAt with another size at which the current file is rotated, so that the
// rotation can be seen without writing megabytes.
void OpenAt(const std::string& folder, std::size_t fileBytes);
}   // namespace detail

}   // namespace velmora::platform::journal
