#include "maintenance/Atualizacao.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "maintenance/PrimeiraExecucao.h"
#include "maintenance/WindowsProgram.h"
#include "maintenance/VersaoBanco.h"
#include "platform/Download.h"
#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/Locale.h"
#include "platform/NewFile.h"
#include "platform/MessageIcon.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "maintenance/AvisoDoSistema.h"

namespace velmora {

namespace {

constexpr const char* kDefaultSite = "https://atualizacao.velmora.com.br";
constexpr const char* kCaminhoAtualizador = "/update/Atualizacao/velmora%20Empresa/velmoraAtualizador.exe";
constexpr const char* kAtualizador = "velmoraAtualizador.exe";
constexpr const char* kAtualizadorBaixando = "oldvelmoraAtualizador.exe";
constexpr const char* kMarcadorDebug = "DebugarDelphi.tmp";
constexpr const char* kFinalizado = ".\rO Sistema será finalizado.";

platform::DownloadOptions downloadLimits;

// The updater takes its folders as single words: blanks travel as "§".
std::string Codifica(const std::string& folder) {
    std::string result;
    for (char c : folder) {
        if (c == ' ') result += "§";
        else result += c;
    }
    return result;
}

// The name the notice shows: everything before the first ".", nothing at all
// when the name has no ".".
std::string NomeSemExtensao(const std::string& programa) {
    auto dot = programa.find('.');
    return dot == std::string::npos ? std::string() : programa.substr(0, dot);
}

// How much of the body's start is kept to look at its headers: a Windows
// program's headers and section table lie in its first few KB.
constexpr size_t kCabecalhoGuardado = 64 * 1024;

std::string TamanhoMaximo(std::uint64_t limite) { return "maior que " + std::to_string(limite) + " bytes"; }

// Only the body of a 200 answer within the size limit goes into the file: an
// error page, a redirection notice or an endless stream would otherwise be
// taken for the updater, or fill the shared folder.
class Destino : public platform::DownloadSink {
public:
    Destino(platform::NewFile& file, std::uint64_t limit) : file_(file), limit_(limit) {}

    bool Head(int status, std::optional<std::uint64_t>) override {
        if (status == 200) return true;
        refusal = "status HTTP " + std::to_string(status);
        return false;
    }
    bool Body(std::string_view bytes) override {
        if (received + bytes.size() > limit_) {
            refusal = TamanhoMaximo(limit_);
            return false;
        }
        try {
            file_.Write(bytes.data(), bytes.size());
        } catch (const Error& e) {
            failure = e.Message();
            return false;
        }
        received += bytes.size();
        if (head.size() < kCabecalhoGuardado) head.append(bytes.substr(0, kCabecalhoGuardado - head.size()));
        return true;
    }

    std::uint64_t received = 0;
    std::string head{};      // the body's first kCabecalhoGuardado bytes
    std::string refusal{};   // why the answer was refused while it came
    std::string failure{};   // why it could not be written

private:
    platform::NewFile& file_;
    std::uint64_t limit_;
};

void Recusa(const std::string& reason) { platform::journal::Write("atualização: download recusado: " + reason); }
void Falha(const std::string& reason) { platform::journal::Write("atualização: download falhou: " + reason); }

}   // namespace

void SetDownloadLimits(const platform::DownloadOptions& limits) { downloadLimits = limits; }

UpdateState PreparaAtualizacao(const std::string& /*databaseName*/, const std::string& serverIniPath) {
    const std::string executavel = platform::ExecutablePath();
    UpdateState estado;
    estado.program = platform::FileNameOf(executavel);

    // The update folder is a sibling of the folder that holds the server's
    // configuration file. The last character is never looked at, so a path
    // ending in a separator does not count that one.
    size_t ultima = 0, penultima = 0;   // 1-based positions, 0 = none seen
    for (size_t i = 0; i + 1 < serverIniPath.size(); ++i) {
        if (platform::IsSeparator(serverIniPath[i])) {
            penultima = ultima;
            ultima = i + 1;
        }
    }
    estado.updateFolder = serverIniPath.substr(0, penultima) + "Update";

    estado.programFolder = platform::FolderOf(executavel);
    estado.encodedUpdateFolder = Codifica(estado.updateFolder);
    estado.encodedProgramFolder = Codifica(estado.programFolder);
    return estado;
}

VersaoBanco VerificaAtualizacao(EngineServices& services, const UpdateState& recorded, int mode) {
    VersaoBanco version;
    const std::string updater = recorded.updateFolder + "\\" + kAtualizador;

    // A developer debugging the program keeps it from being replaced under him.
    if (platform::FileExists(recorded.programFolder + "\\" + kMarcadorDebug)) {
        services.ShowMessage(kAvisoDoSistema,
                             "O aplicativo " + recorded.program + " não será atualizado. A pasta " +
                                 recorded.programFolder + " está com o arquivo " + kMarcadorDebug,
                             Icon::Warning);
        platform::journal::Write("atualização: bloqueada por " + std::string(kMarcadorDebug));
        return version;
    }

    if (!platform::FolderExists(recorded.updateFolder)) platform::CreateFolder(recorded.updateFolder);

    // May put the updater into the update folder (copied from the master
    // folder), which then spares the download.
    VerificaPrimeiraExecucao(recorded);

    if (!platform::FileExists(updater) && !DownloadUpdater(recorded.updateFolder, [&] { services.Pump(); })) {
        platform::journal::Write("atualização: não foi possível baixar " + std::string(kAtualizador));
        services.ShowMessage(kAvisoDoSistema,
                             "Não foi possível baixar o aplicativo para atualização inicial do seu sistema. "
                             "Tente novamente mais tarde ou entre em contato com o suporte técnico da velmora.",
                             Icon::None);
        services.EndProgram();
    }

    version = VerificaVersaoBanco(services.Connection());

    if (mode != 1) return version;

    const std::string copy = recorded.updateFolder + "\\" + recorded.program;
    if (!platform::FileExists(copy)) {
        services.ShowMessage(kAvisoDoSistema,
                             "Falha na atualização do aplicativo. Não foi encontrado o arquivo " + recorded.program +
                                 " na pasta " + recorded.updateFolder + kFinalizado,
                             Icon::Warning);
        services.EndProgram();
    }

    // Any difference counts, an older copy too: the update folder holds the
    // version the installation is meant to run.
    const std::string program = recorded.programFolder + "\\" + recorded.program;
    if (platform::LastWriteTime(program) == platform::LastWriteTime(copy)) {
        platform::journal::Write("atualização: programa em dia");
        return version;
    }

    if (!platform::FileExists(updater)) {
        services.ShowMessage(kAvisoDoSistema,
                             std::string("Falha na atualização do aplicativo. Não foi encontrado o arquivo ") +
                                 kAtualizador + " na pasta " + recorded.updateFolder + kFinalizado,
                             Icon::Warning);
        services.EndProgram();
    }

    services.MostraMensagem("AVISO: Existe uma nova versão do aplicativo " + NomeSemExtensao(recorded.program) +
                                ". A atualização será feita automaticamente. Aguarde...",
                            false, true);

    const int updaterStarted = platform::StartProgram(
        updater,
        "@F1 @M" + recorded.encodedUpdateFolder + " @E" + recorded.encodedProgramFolder + " @A" + recorded.program, "");
    if (updaterStarted < 0) {
        // Ending now would leave the workstation without a monitor at every
        // start until someone mends the updater: the current version goes on.
        platform::journal::Write("atualização: não foi possível iniciar " + updater + "; segue a versão atual");
        services.ShowStatus(std::string("Atualização pendente: não foi possível iniciar ") + kAtualizador);
        return version;
    }
    platform::journal::Write("fim: entregue ao atualizador " + updater);

    // The updater replaces our program file and expects us gone: no window
    // teardown, no destructors, nothing that could keep the file busy.
    platform::EndProcessNow(0);
}

bool DownloadUpdater(const std::string& updateFolder, const MessagePump& pump) {
    static std::atomic<int> baixados{0};
    const std::string atualizador = updateFolder + "\\" + kAtualizador;
    const std::string baixando =
        updateFolder + "\\" + kAtualizadorBaixando + "." + platform::ProcessTag() + "." + std::to_string(++baixados);
    // A failed download removes its own file; one that went through is ours
    // until the rename takes it.
    const bool baixado = BaixaArquivo(EnderecoSite() + kCaminhoAtualizador, baixando, pump);
    // Put in place only when no other workstation was quicker; a copy that
    // is already there is kept, ours goes.
    if (baixado) {
        if (platform::RenameFile(baixando, atualizador))
            platform::journal::Write("atualização: " + std::string(kAtualizador) + " baixado");
        else platform::RemoveFile(baixando);
    }
    return baixado || platform::FileExists(atualizador);
}

bool BaixaArquivo(const std::string& url, const std::string& destination, const MessagePump& pump) {
    // Before anything is sent: a name that is taken is an error of its own.
    platform::NewFile file(destination);

    platform::DownloadOptions options = downloadLimits;
    options.headers = {"Content-Type: application/json", "Content-Encoding: utf-8", "Accept: text/javascript"};

    Destino download(file, options.maxBytes);
    const platform::DownloadResult result = platform::Download(url, options, download, pump);
    const auto incompleta = [&] {
        return "resposta incompleta (" + std::to_string(download.received) + " de " +
               std::to_string(result.contentLength.value_or(0)) + " bytes anunciados)";
    };

    using Outcome = platform::DownloadOutcome;
    if (!download.refusal.empty()) Recusa(download.refusal);
    else if (!download.failure.empty()) Falha(download.failure);
    else if (result.outcome == Outcome::CertificateNotVerified)
        Recusa("certificado do servidor não verificado (" + result.detail + ")");
    else if (result.outcome == Outcome::TimedOut) Recusa("tempo esgotado (" + result.detail + ")");
    else if (result.outcome == Outcome::TooBig) Recusa(TamanhoMaximo(options.maxBytes));
    else if (result.outcome == Outcome::Truncated && result.contentLength) Recusa(incompleta());
    else if (result.outcome != Outcome::Done) Falha(result.detail);
    else if (result.status != 200) Recusa("status HTTP " + std::to_string(result.status));
    else if (result.contentLength && *result.contentLength != download.received) Recusa(incompleta());
    else if (download.received == 0) Recusa("resposta vazia");
    else if (std::string why = WhyNotAWindowsProgram(download.head, download.received); !why.empty()) Recusa(why);
    else {
        try {
            file.Sync();
            file.Close();
        } catch (const Error& e) {
            Falha(e.Message());
            return false;
        }
        file.Keep();
        return true;
    }
    return false;
}

std::string EnderecoSite() {
    const char* overridden = std::getenv("VELMORA_UPDATE_URL");
    std::string site = overridden && *overridden ? overridden : kDefaultSite;
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site;
}

std::string DataArquivo(const std::string& path) {
    auto when = platform::LastWriteTime(path);
    if (!when) return "";
    std::string text = platform::FormatShortDate(*when);
    if (when->hour != 0 || when->minute != 0 || when->second != 0) text += " " + platform::FormatLongTime(*when);
    return text;
}

}   // namespace velmora
