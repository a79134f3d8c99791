#pragma once
// The walk that hands one processor the files of the return folder its mask
// lists, one at a time, and the journal's line for each of them.
#include <string>
#include "processors/CompanyPass.h"
#include "processors/Outcome.h"
#include "processors/Processadores.h"

namespace velmora {

// The journal's line for one file: the company, the file, who handled it,
// where it went and what it carried. A file left in the return folder is
// told of once.
void LogFile(CompanyPass& pass, const char* processor, const std::string& name, const Outcome& outcome);

// Walks the return folder with the processor's mask: every matching file, in
// ascending name order ignoring letter case, files arriving meanwhile
// included; the window's messages are dispatched before each file and the
// file-name line is emptied after each file taken up; the journal gets a
// line for each. A file that is gone by its turn is stepped past, and so is
// every file the processor leaves in the folder, so the walk always ends. A
// record held by another connection leaves its file for a later pass, and so
// does an error of the file itself (it cannot be read, a value cannot be
// converted, an element is missing): the file is named in the journal and on
// the state line, and the walk goes on with the next one. The loss of the
// session ends the walk.
void Walk(CompanyPass& pass, const Processor& processor);

}   // namespace velmora
