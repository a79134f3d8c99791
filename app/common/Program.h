#pragma once
// The program around the engine, the same for both toolkits: it opens the
// journal, owns the Monitor for the run and joins it to the window the
// toolkit built. An entry (app/qt/main.cpp, app/win32/main.cpp) makes the
// toolkit's application, asks SingleInstance, builds its window and hands it
// to Run.
#include <memory>
#include <string>

#include "app/common/ProgramWindow.h"
#include "monitor/Monitor.h"

namespace velmora::app {

// The window's handlers for `monitor`: each runs its engine handler through
// Monitor::RunHandler.
WindowHandlers HandlersFor(Monitor& monitor);

class Program {
public:
    // The journal is open from here to the end; `instanceProblem` (why the
    // single-instance marker could not be had) is its first line when there
    // is one.
    explicit Program(const std::string& instanceProblem);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The engine's start-up on `window`, then its message loop unless the
    // program ended during start-up. The code the program ends with.
    int Run(ProgramWindow& window);

private:
    std::unique_ptr<Monitor> monitor_;
};

}   // namespace velmora::app
