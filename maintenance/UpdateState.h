#pragma once
// Names and folders of the update check, recorded once when the session opens.
#include <string>

namespace velmora {

struct UpdateState {
    std::string program;               // file name of the running program
    std::string programFolder;         // its folder, no trailing "\"
    std::string updateFolder;          // the update folder, no trailing "\"
    std::string encodedUpdateFolder;   // blanks as "§"
    std::string encodedProgramFolder;
};

}   // namespace velmora
