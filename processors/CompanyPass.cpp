#include "processors/CompanyPass.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <string_view>

#include "db/Sql.h"
#include "platform/Journal.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/Text.h"
#include "processors/LeituraXml.h"
#include "processors/Pastas.h"

namespace velmora {

bool ArquivoEhMDFe(const platform::HeldFolder& folder, const std::string& name) {
    if (platform::UpperAscii(name).find("MDFE") != std::string::npos) return true;
    auto line = folder.FirstLine(name);
    return line && line->find(kMDFeNamespace) != std::string::npos;
}

namespace {

// The CNPJ or CPF as the access key carries it: letters and digits only, in
// capitals, a CPF (11 characters) after "000".
std::string EmitterOf(const std::string& cnpj) {
    std::string emitter;
    for (char c : cnpj)
        if (std::isalnum(static_cast<unsigned char>(c)))
            emitter += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (emitter.size() == 11) emitter = "000" + emitter;
    return emitter;
}

}   // namespace

bool IsCompanyKey(const std::string& key, const std::string& cnpj) {
    std::string_view digits = key;
    if (digits.size() == 48 && platform::UpperAscii(std::string(digits.substr(0, 4))) == "MDFE")
        digits.remove_prefix(4);
    if (digits.size() != 44) return false;
    const std::string emitter = EmitterOf(cnpj);
    return emitter.size() == 14 && EmitterOf(std::string(digits.substr(6, 14))) == emitter;
}

namespace {

// A folder of the company's tree held open for the pass, `relative` below
// `parent` (or the company's folder below the root). A link is refused with
// the company named.
template <typename... Where>
platform::HeldFolder Hold(const std::string& cnpj, const Where&... where) {
    try {
        return platform::HeldFolder(where...);
    } catch (const platform::FolderIsLink& e) {
        throw LinkedFolder(e.Message() + "; a empresa " + cnpj + " não é processada");
    }
}

// The same for a folder that may not be there yet: nullopt then.
std::optional<platform::HeldFolder> HoldIfThere(const std::string& cnpj, const platform::HeldFolder& parent,
                                                const std::string& relative) {
    try {
        return Hold(cnpj, parent, relative);
    } catch (const LinkedFolder&) {
        throw;
    } catch (const Error&) {
        return std::nullopt;
    }
}

}   // namespace

CompanyPass::CompanyPass(EngineServices& services, PassMemory& memory, std::string root, Company company,
                         std::vector<std::string> masks)
    : services_(services), memory_(memory), root_(std::move(root)), company_(std::move(company)),
      // Held before anything of the company is read or moved, each reached
      // from the root without following a link (the root itself comes from
      // the database and may well be one), the folders below the company's
      // through it.
      companyFolder_(Hold(company_.cnpj, root_, root_ + company_.cnpj)),
      returnFolder_(Hold(company_.cnpj, companyFolder_, std::string("Retorno"))),
      accepted_(HoldIfThere(company_.cnpj, returnFolder_, "OK")),
      rejected_(HoldIfThere(company_.cnpj, companyFolder_, "Erro")), listing_(returnFolder_, std::move(masks)),
      started_(services.Now()) {
    vXMLDoc_ = std::make_unique<pugi::xml_document>();
    qryUpdate_ = std::make_unique<db::Query>(services.Connection(), "qryUpdate", &services.Transaction());
    qryPesquisa_ = std::make_unique<db::Query>(services.Connection(), "qryPesquisa", &services.Transaction());
}

template <typename Wait>
auto CompanyPass::Unclocked(Wait wait) {
    const auto before = services_.Now();
    struct Count {
        CompanyPass& pass;
        std::chrono::steady_clock::time_point before;
        ~Count() { pass.unclocked_ += pass.services_.Now() - before; }
    } count{*this, before};
    return wait();
}

CompanyPass::~CompanyPass() {
    vXMLDoc_.reset();
    qryUpdate_.reset();
    qryPesquisa_.reset();
}

std::string CompanyPass::Folder(FolderKind kind) const { return MontaCaminho(kind, root_, company_.cnpj); }

platform::HeldFolder* CompanyPass::Destination(FolderKind kind) {
    std::optional<platform::HeldFolder>& held = kind == FolderKind::RetornoOK ? accepted_ : rejected_;
    if (kind != FolderKind::RetornoOK && kind != FolderKind::Erro)
        throw Error("A pasta " + Folder(kind) + " não recebe arquivos do retorno");
    if (!held) {
        try {
            held = kind == FolderKind::RetornoOK ? platform::HeldFolder(returnFolder_, "OK")
                                                 : platform::HeldFolder(companyFolder_, "Erro");
        } catch (const Error&) {
            return nullptr;   // not there, or a link by now: the file stays
        }
    }
    return &*held;
}

std::optional<std::string> CompanyPass::Move(const std::string& name, FolderKind kind) {
    platform::HeldFolder* to = Destination(kind);
    if (!to) return std::nullopt;
    const auto leaf = returnFolder_.MoveTo(name, *to);
    if (!leaf) return std::nullopt;
    return to->Path() + *leaf;
}

std::optional<platform::FileStamp> CompanyPass::StampOf(const std::string& name) const {
    return returnFolder_.Stamp(name);
}

bool CompanyPass::ArquivoEhMDFe(const std::string& name) const { return velmora::ArquivoEhMDFe(returnFolder_, name); }

CompanyPass::LoadResult CompanyPass::LoadReturnFile(const std::string& name) {
    // Named before it is read, so that the window shows which file a stop
    // of the whole cycle (a lost connection) met.
    services_.MostraArquivo(name);
    return Load(name);
}

CompanyPass::LoadResult CompanyPass::Load(const std::string& name) {
    const auto before = StampOf(name);
    RetrySchedule& retries = memory_.retries;
    try {
        const std::string content = returnFolder_.Read(name, kMaxTreeFileBytes);
        bytesRead_ += content.size();
        CarregaConteudoXml(*vXMLDoc_, content, ReturnFolder() + name);
        retries.Finished(company_.cnpj, name);
        return LoadResult::Loaded;
    } catch (const platform::NotPlainFile&) {
        throw;   // no result, however long one waits
    } catch (const platform::FileTooLarge&) {
        throw;
    } catch (const Error&) {
        const auto after = StampOf(name);
        if (!after) {
            retries.Finished(company_.cnpj, name);
            return LoadResult::Gone;
        }
        const bool changed = !before || *before != *after;
        const bool recent = std::chrono::system_clock::now() - after->written < kSettleTime;
        // A writer completes a result within seconds. One that still does
        // not parse a minute after it was first seen so is junk, whatever
        // its stamp says (dated in the future it would look fresh for
        // ever): a defect of its own, backed off and named like any other.
        const auto now = services_.Now();
        if ((changed || recent) && now - retries.Unfinished(company_.cnpj, name, now) < kLongestWrite)
            return LoadResult::StillWriting;
        throw;
    }
}

void CompanyPass::WaitToSettle(const std::string& name) {
    const auto stamp = StampOf(name);
    if (!stamp) return;   // gone: the walk steps past it
    const auto age = std::chrono::system_clock::now() - stamp->written;
    // A file dated in the future (a share whose clock runs ahead, or junk)
    // would make every pass wait; it is read as it is, and one that is still
    // being written is then left for a later pass.
    if (age >= kSettleTime || age < std::chrono::system_clock::duration::zero()) return;
    const auto missing = std::chrono::ceil<std::chrono::milliseconds>(kSettleTime - age);
    const auto wait = std::min(missing, kMaxSettleWaitPerPass - waited_);
    if (wait <= std::chrono::milliseconds::zero()) return;
    waited_ += wait;
    Unclocked([&] { services_.Wait(wait); });
}

bool CompanyPass::OutOfTime() {
    if (yielded_) return true;
    std::string after;
    if (services_.Now() - started_ - unclocked_ >= kPassBudget)
        after = std::to_string(kPassBudget.count() / 1000) + " s de trabalho";
    else if (bytesRead_ >= kPassBytes) after = std::to_string(kPassBytes / (1024 * 1024)) + " MB lidos";
    else return false;
    yielded_ = true;
    platform::journal::WriteOnce("passagem da empresa " + company_.cnpj + " cede a vez após " + after +
                                 "; os demais arquivos seguem logo após as outras empresas");
    return true;
}

int32_t CompanyPass::BuscaIdMDFe(const std::string& key) {
    if (!IsCompanyKey(key, company_.cnpj)) {
        platform::journal::Write("chave " + platform::Excerpt(key) + " não é da empresa " + company_.cnpj + " (pasta " +
                                 ReturnFolder() + "): nenhum registro é alterado");
        return 0;
    }
    return FindCompanyRecord(" select mm.id_mdf, md.cd_chave_acesso_mdfe from mov_mdf mm inner join mov_mdfe md on "
                             "(mm.id_mdf = md.id_mdf) where md.cd_chave_acesso_mdfe = " +
                                 db::Literal(key),
                             "chave " + platform::Excerpt(key));
}

int32_t CompanyPass::FindCompanyRecord(const std::string& select, const std::string& what) {
    if (!company_.ids.empty()) {
        qryPesquisa_->Close();
        qryPesquisa_->SetSQL(select + " and mm.id_empresa in (" + IdList(company_) + ")");
        qryPesquisa_->Open();
        if (const int32_t id = qryPesquisa_->FieldByName("id_mdf").AsInteger(); id != 0) return id;
    }
    // Not the company's: whether it is another's is only for the journal.
    qryPesquisa_->Close();
    qryPesquisa_->SetSQL(select);
    qryPesquisa_->Open();
    if (const int32_t other = qryPesquisa_->FieldByName("id_mdf").AsInteger(); other != 0)
        platform::journal::Write(what + " é de um MDF-e de outra empresa (id_mdf " + std::to_string(other) +
                                 "), não da empresa " + company_.cnpj + " (pasta " + ReturnFolder() +
                                 "): nenhum registro é alterado");
    return 0;
}

void CompanyPass::ExecutaAtualizacao(const std::string& sql) {
    qryUpdate_->Close();
    qryUpdate_->SetSQL(sql);
    qryUpdate_->ExecSQL();
    qryUpdate_->Close();
    // The processors commit with the statement text, the version bookkeeping
    // through the transaction (maintenance/VersaoBanco.cpp): both as the ERP
    // has always done it, and both keep the one transaction open.
    qryUpdate_->SetSQL(" commit retain");
    qryUpdate_->ExecSQL();
}

void CompanyPass::PerguntaVerErro(const std::string& path) {
    ++rejectedCount_;
    // Only a document whose name is just a name is offered: a viewer may read
    // more into one.
    if (firstRejected_.empty() && platform::IsViewableName(platform::FileNameOf(path))) firstRejected_ = path;
}

void CompanyPass::AskAboutRejected() {
    if (firstRejected_.empty()) return;
    const std::string path = std::exchange(firstRejected_, std::string());
    const int more = std::exchange(rejectedCount_, 0) - 1;
    // The question names the file, on a line of its own.
    const std::string name = platform::FileNameOf(path);
    std::string question = "Ocorreu um erro na geração deste MDF-e. Deseja visualizar o arquivo de erro?\n" + name;
    const std::string others = more > 0 ? "e mais " + std::to_string(more) + " arquivo(s)" : "";
    if (!others.empty()) question += "\n" + others;
    platform::journal::Write("pergunta sobre a pasta Erro: " + name + (others.empty() ? "" : " " + others));
    const bool yes = Unclocked([&] { return services_.AskYesNo(question); });
    if (!yes) return;
    // Read through the folder the pass holds, never by the path again: what
    // is shown is the file that was moved there, not whatever a link swapped
    // in since points at.
    platform::HeldFolder* errors = Destination(FolderKind::Erro);
    try {
        if (!errors) throw Error("a pasta " + Folder(FolderKind::Erro) + " não pôde ser aberta");
        const platform::HeldFolder::Head head = errors->ReadHead(name, platform::kViewerBytes);
        services_.ShowFileText(platform::EscapeControls(path), platform::ViewerText(head.bytes, head.cut));
    } catch (const Error& e) {
        platform::journal::Write("não foi possível mostrar " + path + ": " + e.Message());
    }
}

}   // namespace velmora
