#pragma once
// Ending the program. Not an Error: nothing that handles errors may stop it,
// it unwinds every handler up to the outermost one (Monitor::RunHandler),
// which then closes the window. Thrown by the engine's EndProgram and by its
// pumps once the end is decided.
namespace velmora {

class ProgramEnd {
public:
    ProgramEnd() = default;
};

}   // namespace velmora
