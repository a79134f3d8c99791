#pragma once
// Text from outside (INI files, database columns, first lines of files) is in
// the "ANSI code page" of a Brazilian Windows; the engine works in UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Error.h"

namespace velmora::platform {

// A plain whole number: an optional minus sign and at least one digit, of any
// length, nothing around them.
bool IsWholeNumber(std::string_view text);
// The text (blanks trimmed, a "+" allowed) as a signed 32-bit integer;
// NotAnInteger otherwise. The one integer parser of the program: result
// files and database columns read alike.
int32_t ToInt32(const std::string& text);
// The conversion error of a text that is no integer.
ConversionError NotAnInteger(const std::string& text);

bool IsValidUtf8(std::string_view bytes);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// Valid UTF-8 is kept; anything else is read as Windows-1252.
std::string AnsiToUtf8(std::string_view bytes);

// Character (code point) counts on UTF-8 text, so "the last 52 characters" of
// a path with accents means characters, not bytes.
size_t Utf8Length(std::string_view text);
std::string Utf8Right(std::string_view text, size_t count);
std::string Utf8Left(std::string_view text, size_t count);
// 1-based character positions, count characters (clipped at the end).
std::string Utf8Mid(std::string_view text, size_t first, size_t count);

// How much of a value taken from a file a message, a journal line or the
// state line quotes: real values (keys, protocols, statuses) are shorter, and
// a value of megabytes planted in a file must not travel whole into every
// text that names it (the window measures its state line at every repaint).
inline constexpr size_t kExcerptCharacters = 100;
// The same for a whole message that may quote such a value (an error the
// database gave about a statement, say), on the state line and in the
// journal.
inline constexpr size_t kMessageExcerptCharacters = 300;
// The value itself when it has at most `characters` characters; otherwise
// its first `characters` characters followed by "… (<size> bytes)".
std::string Excerpt(std::string_view value, size_t characters = kExcerptCharacters);

// Text from outside (a file's name or body, a value it carries) as a window
// may show it: control characters (C0 and DEL, C1, U+2028, U+2029, the
// bidirectional embeddings, overrides and isolates U+202A..U+202E and
// U+2066..U+2069) and bytes that are not UTF-8 written as \xHH, one escape
// per byte, as the journal writes them, so that a name cannot reorder or
// break the line it is shown on. With `keepLines` a line end (LF, CR LF)
// and a tab stay as they are, a CR before LF is dropped.
std::string EscapeControls(std::string_view text, bool keepLines = false);

// What the monitor's own viewer shows of a file of the share: at most this
// many bytes of its start.
inline constexpr size_t kViewerBytes = 64 * 1024;
// A file's start (`cut`: the file goes on) as text: valid UTF-8 as it is
// (a character cut at the end of the start dropped), anything else read as
// Windows-1252; control characters escaped (EscapeControls, lines kept); a
// cut start ends with a line that says so.
std::string ViewerText(std::string_view bytes, bool cut);

std::string Trim(std::string_view text);         // blanks and control characters
std::string UpperAscii(std::string_view text);   // a..z only

// Letter case ignored the way Windows file names ignore it: ASCII and the
// Latin-1 letters (the accented letters of Portuguese) fold together; bytes
// that are not valid UTF-8 compare as themselves.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// <0, 0, >0; ties broken by nothing (equal ignoring case gives 0).
int CompareIgnoreCase(std::string_view a, std::string_view b);
// The code points of `text` with letter case folded as above; a byte that is
// not part of valid UTF-8 becomes 0xDC00 + byte, so it never equals a letter.
std::u32string FoldCase(std::string_view text);

}   // namespace velmora::platform
