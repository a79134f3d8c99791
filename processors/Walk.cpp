#include "processors/Walk.h"

#include "db/Database.h"
#include "platform/Journal.h"
#include "platform/Text.h"

namespace velmora {

namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// What the state line says of a file left on an error of its own.
std::string LeftNotice(const std::string& name, const std::string& reason) {
    return "Deixado em Retorno: " + name + " (" + FirstLine(reason) + ")";
}

}   // namespace

void LogFile(CompanyPass& pass, const char* processor, const std::string& name, const Outcome& r) {
    // What the file carried is quoted, never copied whole: a value of
    // megabytes would otherwise travel into the journal and the window. The
    // reason quotes it already.
    using platform::Excerpt;
    std::string line = "arquivo " + pass.Cnpj() + " " + name + " (" + processor + "): ";
    switch (r.fate) {
    case Fate::Applied: line += "aceito, movido para Retorno\\OK"; break;
    case Fate::Rejected: line += "rejeitado, movido para Erro"; break;
    case Fate::Left: line += "deixado em Retorno: " + r.reason; break;
    case Fate::Taken: line += "tomado por outra estação"; break;
    case Fate::NotMDFe: line += "não é do MDF-e, deixado em Retorno"; break;
    }
    if (r.id != 0) line += "; id_mdf " + std::to_string(r.id);
    if (!r.status.empty()) line += "; cStat " + Excerpt(r.status);
    if (!r.protocol.empty()) line += "; nProt " + Excerpt(r.protocol);
    // A file left in the return folder is met at every pass until it can be
    // handled: the journal tells of it once.
    if (r.fate == Fate::Left) platform::journal::WriteOnce(line);
    else platform::journal::Write(line);
    if (r.fate == Fate::Left && r.failed) pass.Memory().notices.push_back(LeftNotice(name, r.reason));
}

namespace {

// One file of a walk: what became of it, in the journal, on the state line
// and in the schedule of files left behind.
void TakeUp(CompanyPass& pass, const Processor& processor, const std::string& name) {
    EngineServices& services = pass.Services();
    RetrySchedule& retries = pass.Memory().retries;
    // Gone between the listing and its turn (taken by hand, or by another
    // workstation's monitor): nothing to do with it.
    const auto stamp = pass.StampOf(name);
    if (!stamp) {
        retries.Forget(pass.Cnpj(), name);
        retries.Finished(pass.Cnpj(), name);
        return;
    }
    // Left on a defect of its own not long ago, and unchanged since: it
    // is not read again yet, and the state line still names it.
    if (auto notice = retries.Waiting(pass.Cnpj(), name, stamp, services.Now())) {
        pass.Memory().notices.push_back(*notice);
        return;
    }
    Outcome outcome;
    try {
        outcome = processor.handleFile(pass, name);
    } catch (const db::LockConflict& e) {
        // Another workstation or an ERP user holds the record: nothing of
        // the failed statement was kept and the file did not move, so it
        // waits for a later pass.
        outcome.reason = "registro em uso por outra conexão: " +
                         platform::Excerpt(FirstLine(e.Message()), platform::kMessageExcerptCharacters);
    } catch (const db::ConnectionLost&) {
        throw;   // the session's: the tick deals with it
    } catch (const SilentAbort&) {
        throw;   // the user was told; the pass is abandoned
    } catch (const Error& e) {
        // This file's own fault: it stays where it is and is tried again
        // at later passes (a writer may still complete it), while every
        // other file, processor and company goes on.
        outcome.reason = platform::Excerpt(e.Message(), platform::kMessageExcerptCharacters);
        outcome.failed = true;
    }
    if (outcome.fate == Fate::Left && outcome.failed)
        retries.Left(pass.Cnpj(), name, stamp, LeftNotice(name, outcome.reason), services.Now());
    else retries.Forget(pass.Cnpj(), name);
    if (outcome.fate == Fate::NotMDFe) return;
    services.MostraArquivo("");
    LogFile(pass, processor.name, name, outcome);
}

}   // namespace

void Walk(CompanyPass& pass, const Processor& processor) {
    EngineServices& services = pass.Services();
    if (pass.OutOfTime()) return;
    services.Pump();
    FileList& files = pass.Files();
    ResumePoints& positions = pass.Memory().walkPositions;
    files.Start(pass.Listing(), processor.mask, positions.After(pass.Cnpj(), processor.name));
    for (std::string name = files.Next(); !name.empty(); name = files.Next()) {
        services.Pump();
        // Yielding, the walk keeps its place: the company's next pass goes
        // on after the last name it reached.
        if (pass.OutOfTime()) return;
        TakeUp(pass, processor, name);
        positions.Reached(pass.Cnpj(), processor.name, name);
    }
    positions.Finished(pass.Cnpj(), processor.name);
    // Plain files Windows could not have made, or would open under another
    // name: never taken, told of once.
    for (const std::string& name : files.Refused())
        platform::journal::WriteOnce("arquivo " + pass.Cnpj() + " " + name + " (" + processor.name +
                                     "): nome que o Windows não aceita ou lê de outra forma, deixado em Retorno");
}

}   // namespace velmora
