/*
 * Runs one company's pass: each processor of kProcessadores walks the same CompanyPass in order,
 * then the counters are drawn and the rejected files asked about before any held exception is
 * rethrown.
 */
#include "processors/ReturnPass.h"

#include <exception>
#include <vector>

#include "db/Database.h"
#include "processors/ProgramEnd.h"
#include "processors/CompanyPass.h"
#include "processors/Processadores.h"
#include "processors/Walk.h"

namespace velmora {

namespace {

// The masks of the processors: what the pass's one listing takes.
std::vector<std::string> ProcessorMasks() {
    std::vector<std::string> masks;
    for (const Processor& processor : kProcessadores) masks.emplace_back(processor.mask);
    return masks;
}

}   // namespace

PassResult RunCompanyPass(EngineServices& services, PassMemory& memory, const std::string& root,
                          const Company& company) {
    services.Pump();
    CompanyPass pass(services, memory, root, company, ProcessorMasks());
    std::exception_ptr stopped;
    try {
        for (const Processor& processor : kProcessadores) Walk(pass, processor);
    } catch (const ProgramEnd&) {
        throw;
    } catch (const db::ConnectionLost&) {
        throw;
    } catch (...) {
        // Any other failure is held so the result, the counters and the question still happen;
        // ProgramEnd and ConnectionLost leave at once and skip them.
        stopped = std::current_exception();
    }
    const PassResult result{pass.FoundNothing(), pass.Yielded()};
    services.AtualizaContadores();
    pass.AskAboutRejected();
    if (stopped) std::rethrow_exception(stopped);
    return result;
}

}   // namespace velmora
