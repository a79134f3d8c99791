/*
 * Maps a failed move or load to an Outcome: a vanished file is Taken, otherwise Left with a
 * reason.
 */
#include "processors/Outcome.h"

namespace velmora {

Outcome NotMoved(const CompanyPass& pass, const std::string& name) {
    if (!pass.StampOf(name)) return Fate::Taken;
    Outcome r(Fate::Left);
    r.reason = "não pôde ser movido";
    // Only an unmovable file counts as failed.
    r.failed = true;
    return r;
}

Outcome NotLoaded(CompanyPass::LoadResult result) {
    if (result == CompanyPass::LoadResult::Gone) return Fate::Taken;
    Outcome r(Fate::Left);
    r.reason = "ainda sendo gravado";
    return r;
}

}   // namespace velmora
