#pragma once
// The portable pieces of the file-system services that every back end uses,
// so that each back end holds only its system's calls.
#include <string>
#include <vector>

namespace velmora::platform::backend {

// The name a file takes when `name` is taken in its destination:
// "<stem>.<n>.<ext>" ("<name>.<n>" when the name has no extension).
std::string NumberedName(const std::string& name, int number);

// The order of ListFiles: ascending ignoring letter case, names equal but for
// case in byte order.
void SortAsListed(std::vector<std::string>& names);

}   // namespace velmora::platform::backend
