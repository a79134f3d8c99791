#pragma once
// The program "runs" from `path` for as long as this object lives: the
// configuration, the update folder and the program's own last-write time are
// looked for there. The location in place before comes back when it goes.
#include <string>
#include <utility>

#include "platform/Paths.h"

namespace velmora::test {

class ProgramAt : public platform::ProgramLocation {
public:
    explicit ProgramAt(std::string path) : path_(std::move(path)), scope_(*this) {}
    ProgramAt(const ProgramAt&) = delete;
    ProgramAt& operator=(const ProgramAt&) = delete;

    std::string ExecutablePath() const override { return path_; }

private:
    std::string path_;
    platform::ScopedProgramLocation scope_;
};

}   // namespace velmora::test
