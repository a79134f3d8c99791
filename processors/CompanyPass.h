#pragma once
// One company pass over its return folder: what the pass owns (the XML
// document, the two query objects, the file list, the company's root and
// CNPJ) and the steps every processor shares. The walk that hands each
// processor its files is processors/Walk.h; the pass over every processor,
// processors/ReturnPass.h.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <pugixml.hpp>
#include "db/Database.h"
#include "processors/EngineServices.h"
#include "processors/Contadores.h"
#include "platform/FileSystem.h"
#include "processors/FileList.h"
#include "processors/Pastas.h"
#include "processors/PassMemory.h"

namespace velmora {

// How long after its last write a file counts as settled: the transmitter,
// writing over a busy share, has finished with it by then.
inline constexpr std::chrono::milliseconds kSettleTime{3000};

// The namespace the MDF-e standard gives its documents.
inline constexpr const char* kMDFeNamespace = "http://www.portalfiscal.inf.br/mdfe";

// How long a pass may wait in all for files to settle: the end-with-the-ERP
// check after the cycle must still come within about a tick of the ERP's end.
inline constexpr std::chrono::milliseconds kMaxSettleWaitPerPass{3000};

// How long a pass may work (its waits for a file to settle and for the
// user's answers aside) before it yields: the other companies, the window
// and the end-with-the-ERP check get their turn, and the company's next pass
// follows at once, each walk going on after the last name it reached
// (ResumePoints). A share that answers slowly, or a backlog of thousands of
// files, never holds the monitor for long.
inline constexpr std::chrono::milliseconds kPassBudget{2000};
// How many bytes of result files a pass may read before it yields: a tree
// of files near the size cap must not keep one pass reading for long on a
// slow share, whatever the clock says.
inline constexpr uint64_t kPassBytes = 32u * 1024 * 1024;

// True when the access key (44 characters, or "MDFe" and the 44) was issued
// by the company of `cnpj`: its emitter field (positions 7 to 20) is the
// CNPJ, or "000" and the CPF, compared without punctuation and ignoring
// letter case (CNPJs may hold letters).
bool IsCompanyKey(const std::string& key, const std::string& cnpj);

// True when the file `name` of `folder` belongs to the MDF-e: its name holds
// "MDFE" in any letter case, or its first line holds the MDF-e namespace.
// Never reports.
bool ArquivoEhMDFe(const platform::HeldFolder& folder, const std::string& name);

class CompanyPass {
public:
    // Opens the company's folder, its "\Retorno\", "\Retorno\OK\" and
    // "\Erro\" once and holds them for the whole pass (HeldFolder): every
    // listing, read and move of the pass goes through them. The ten
    // processors share one listing of "\Retorno\" (ReturnListing), which
    // takes the names `masks` match (the processors'). Then creates the document,
    // qryUpdate and qryPesquisa, bound to the engine's session; they are
    // freed in the same order when the pass ends, on every path. `root` is
    // the exchange root (ending in a separator). Throws LinkedFolder when the
    // company's folder or one of the three is a link: a linked folder would
    // take the company's files out of the tree; Error when "\Retorno\"
    // cannot be opened. A destination that is missing is opened at its first
    // move.
    CompanyPass(EngineServices& services, PassMemory& memory, std::string root, Company company,
                std::vector<std::string> masks);
    ~CompanyPass();
    CompanyPass(const CompanyPass&) = delete;
    CompanyPass& operator=(const CompanyPass&) = delete;

    EngineServices& Services() { return services_; }
    PassMemory& Memory() { return memory_; }
    Contadores& Counters() { return memory_.counters; }
    const std::string& Root() const { return root_; }
    const std::string& Cnpj() const { return company_.cnpj; }
    // The company's folder of a kind (3 "\Retorno\", 5 "\Erro\", 9
    // "\Enviado\Autorizados\", 12 "\Retorno\OK\"), ending in "\".
    std::string Folder(FolderKind kind) const;
    const std::string& ReturnFolder() const { return returnFolder_.Path(); }

    pugi::xml_document& Document() { return *vXMLDoc_; }
    db::Query& SearchQuery() { return *qryPesquisa_; }
    FileList& Files() { return files_; }
    ReturnListing& Listing() { return listing_; }
    const platform::HeldFolder& ReturnHeld() const { return returnFolder_; }
    // True when the return folder, read once, held no file for any
    // processor: the pass had nothing to take.
    bool FoundNothing() const { return listing_.FoundNothing(); }

    // Moves a file of the return folder into the folder of `kind`. Nothing
    // there is ever replaced: when its name is taken (every event result of
    // one MDF-e has the same name), the file takes the next free one. The
    // path it got when this monitor moved it: that move is its claim on the
    // file, so the counters, the question and the printing follow only a
    // move that succeeded. A file that could not be moved stays and is met
    // again in a later cycle.
    std::optional<std::string> Move(const std::string& name, FolderKind kind);
    // A plain file of the return folder and its stamp; nullopt when there is
    // none of that name (gone, or a link, a FIFO...).
    std::optional<platform::FileStamp> StampOf(const std::string& name) const;
    // ArquivoEhMDFe of a file of the return folder.
    bool ArquivoEhMDFe(const std::string& name) const;

    enum class LoadResult {
        Loaded,         // in the pass's document
        Gone,           // gone: another workstation took it
        StillWriting,   // not a whole document yet, and still being written
    };
    // Loads a result file of the return folder into the pass's document. A
    // file that cannot be parsed while it is fresh (written less than
    // kSettleTime ago, or changed while it was read) is still being written;
    // one that stays unreadable once settled, or is no plain file of a
    // result's size, is an error of that file (the walk leaves it and goes
    // on).
    // A file that still does not parse kLongestWrite after it was first
    // seen so is an error of that file too, whatever its time stamp.
    LoadResult Load(const std::string& name);
    // Shows the name of a result file of the return folder, then Load.
    LoadResult LoadReturnFile(const std::string& name);
    // Waits, within the pass's budget, until a file just dropped has
    // settled. A file dated in the future is not waited for.
    void WaitToSettle(const std::string& name);
    // The MDF-e record whose stored key ("MDFe" and the 44 digits) this is;
    // 0 when there is none, or when the key or the record is another
    // company's (which the journal tells).
    int32_t BuscaIdMDFe(const std::string& key);
    // The first id_mdf that `select` (a statement on mov_mdf mm joined with
    // mov_mdfe md, ending in its conditions) gives among the records of the
    // pass's company; 0 when there is none. The numbers a file carries
    // (document number and code, key) may well be another company's too:
    // such a record is never written, and the journal tells of it, naming
    // the file's `what`.
    int32_t FindCompanyRecord(const std::string& select, const std::string& what);
    // Runs one update on qryUpdate and commits it with " commit retain".
    void ExecutaAtualizacao(const std::string& sql);
    // Notes a file just moved to "\Erro\" for the pass's one question
    // (AskAboutRejected).
    void PerguntaVerErro(const std::string& path);
    // At the end of the pass, when files went to "\Erro\": asks once
    // whether to show the first of them (the question names it on a line of
    // its own, and how many more went there in this pass); on Yes shows the
    // start of it, read through the held "\Erro\", as text in the monitor's
    // own viewer (ShowFileText): no program is ever started for
    // a file of the share, whose body may be anything. Three hundred error
    // files dropped at once are one question, not three hundred in a row.
    // Only a name platform::IsViewableName allows is offered.
    void AskAboutRejected();

    // True once the pass has worked for kPassBudget, or read kPassBytes: the
    // walk then yields, and every later walk of the pass ends at once.
    bool OutOfTime();
    // True when the pass yielded with files it had not come to.
    bool Yielded() const { return yielded_; }

private:
    // The held folder of a destination, opened at its first move when it
    // was not there at the start; null when it cannot be opened.
    platform::HeldFolder* Destination(FolderKind kind);
    // Runs `wait` (a question, a settle wait) off the pass's working time.
    template <typename Wait>
    auto Unclocked(Wait wait);

    EngineServices& services_;
    PassMemory& memory_;
    std::string root_;
    Company company_;
    platform::HeldFolder companyFolder_;
    platform::HeldFolder returnFolder_;
    std::optional<platform::HeldFolder> accepted_;   // "\Retorno\OK\"
    std::optional<platform::HeldFolder> rejected_;   // "\Erro\"
    std::unique_ptr<pugi::xml_document> vXMLDoc_;
    std::unique_ptr<db::Query> qryUpdate_;
    std::unique_ptr<db::Query> qryPesquisa_;
    ReturnListing listing_;
    FileList files_;
    std::chrono::milliseconds waited_{0};   // settle waits of this pass so far
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::duration unclocked_{0};   // waits and questions so far
    uint64_t bytesRead_ = 0;                             // of result files, this pass
    bool yielded_ = false;
    std::string firstRejected_;   // the first file of the pass in "\Erro\" that may be shown
    int rejectedCount_ = 0;       // files of the pass moved to "\Erro\"
};

}   // namespace velmora
