#pragma once
// The reading of a profile file's text by the rules of IniFile.h, shared by
// the back ends: a back end only fetches the file's bytes.
#include <string>
#include <string_view>

namespace velmora::platform::backend {

// The value of `key` in `section` of a profile file whose whole content is
// `fileBytes`; `defaultValue` when there is none.
std::string ProfileValue(std::string_view fileBytes, const std::string& section, const std::string& key,
                         const std::string& defaultValue);

}   // namespace velmora::platform::backend
