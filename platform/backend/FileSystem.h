#pragma once
// The portable pieces of the file-system services that every back end uses,
// so that each back end holds only its system's calls.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform::backend {

// The name a file takes when `name` is taken in its destination:
// "<stem>.<n>.<ext>" ("<name>.<n>" when the name has no extension).
std::string NumberedName(const std::string& name, int number);

// The order of ListFiles: ascending ignoring letter case, names equal but for
// case in byte order.
void SortAsListed(std::vector<std::string>& names);

// Fills `buffer` with up to `size` bytes of an open file: how many came (0 at
// its end), or nullopt when the read failed.
using ReadSome = std::function<std::optional<size_t>(char* buffer, size_t size)>;

// The first line of an open file as ReadFirstLine gives it: the bytes up to
// the first CR or LF, the end, or kFirstLineBytes, whichever comes first;
// nullopt when a read failed.
std::optional<std::string> FirstLine(const ReadSome& read);

}   // namespace velmora::platform::backend
