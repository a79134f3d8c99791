#pragma once
// What became of one file of a walk, and what the journal tells about it.
#include <cstdint>
#include <string>
#include "processors/CompanyPass.h"

namespace velmora {

// What became of one file of a walk.
enum class Fate {
    NotMDFe,    // failed the MDF-e test: left untouched, not shown, not counted
    Applied,    // applied, moved to "\Retorno\OK\"
    Rejected,   // moved to "\Erro\"
    Left,       // left in the return folder for a later pass
    Taken,      // another workstation took it meanwhile
};

// The outcome of one file, with what the journal tells about it.
struct Outcome {
    Outcome(Fate f = Fate::Left) : fate(f) {}
    Fate fate;
    int32_t id = 0;         // the MDF-e record, 0 when none was looked up or found
    std::string status;     // the status the file carries (cStat)
    std::string protocol;   // nProt
    std::string reason;     // why a file was left in the return folder (values in it quoted with Excerpt)
    bool failed = false;    // left on an error of its own (not merely busy or unfinished)

    // What the file carried, for the journal.
    Outcome& With(int32_t idMdf, std::string cStat, std::string nProt) {
        id = idMdf;
        status = std::move(cStat);
        protocol = std::move(nProt);
        return *this;
    }
};

// The outcome of a file whose move failed: taken by another workstation when
// it is gone; when it is still there, left in the return folder on a defect
// of its own (a file that cannot be moved would otherwise be applied again
// at every tick): the state line names it and the back-off applies.
Outcome NotMoved(const CompanyPass& pass, const std::string& name);
// The outcome of a result file that could not be loaded.
Outcome NotLoaded(CompanyPass::LoadResult result);
}   // namespace velmora
