#pragma once
// A company's pass over its return folder (ProcessaPastaRetorno): every
// processor of kProcessadores walks it once, in their order.
#include <string>
#include "processors/Pastas.h"
#include "processors/EngineServices.h"
#include "processors/PassMemory.h"

namespace velmora {

struct PassResult {
    bool foundNothing = false;   // the return folder held no file for any processor
    bool yielded = false;        // the pass yielded with files it had not come to
};

// Holds the company's folders under the exchange root `root` for the pass
// (CompanyPass), lets every processor walk the return folder, draws the
// counters, then asks once about the files of the pass that went to
// "\Erro\", also when an error of the company stopped the walks: they are in
// "\Erro\" all the same. Not when the program ends or the session went.
// Whatever stopped the walks is thrown again after the question.
PassResult RunCompanyPass(EngineServices& services, PassMemory& memory, const std::string& root,
                          const Company& company);

}   // namespace velmora
