// The monitoring cycle: every emitting company, its folder tree, its pass.
#include "monitor/Ciclo.h"

#include "config/Configuracao.h"
#include "monitor/Monitor.h"
#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/Processes.h"
#include "platform/Text.h"
#include "processors/Pastas.h"
#include "processors/Processadores.h"
#include "maintenance/AvisoDoSistema.h"

namespace velmora {

void Monitor::ProcessaEmpresas() {
    // Cycles never nest, never start under one of the engine's message
    // boxes, and never once the end of the program is decided.
    if (CycleRunning() || openBoxes_ > 0 || ending_) return;
    InProgress cycle(cycleDepth_);
    cycleNotices_.clear();
    Pump();
    std::string cnpj;
    try {
        const std::string root = LeCaminhoRaizMDFe(Connection());
        if (root != loggedRoot_) {
            loggedRoot_ = root;
            platform::journal::Write("pasta raiz de troca: " + root);
        }
        db::Query qryEmpresa(Connection(), "qryEmpresa");
        std::string sql = " select pe.id_empresa, pe.no_cnpj_cpf from cad_pessoa pe where pe.st_emitente_mdfe = ";
        sql += "'S'";
        sql += " and pe.no_cnpj_cpf is not null";
        qryEmpresa.Close();
        qryEmpresa.SetSQL(sql);
        qryEmpresa.Open();   // every row is fetched here: the list is fixed for the cycle
        for (; !qryEmpresa.Eof(); qryEmpresa.Next()) {
            cnpj = qryEmpresa.FieldByName("no_cnpj_cpf").AsString();
            const db::Field id = qryEmpresa.FieldByName("id_empresa");
            // A company whose pass stops on an error of its own (a linked
            // folder, a document missing for printing, a folder that cannot
            // be listed) holds back no other company: the cycle goes on.
            // Errors of the session end the cycle, as they would end every
            // company's pass alike.
            try {
                // The records a company's files may write are those of its
                // id: a company without one has none, and its files wait.
                if (id.IsNull())
                    throw Error("A empresa " + cnpj + " não tem id_empresa em cad_pessoa; nenhum arquivo é processado");
                // One look at the company's folder and at its return
                // folder first: the tree is checked, and the return folder
                // listed, only when they changed or are due (FolderWatch).
                const std::string folder = root + cnpj;
                const FolderWatch::Look look{platform::FolderStampOf(folder),
                                             platform::FolderStampOf(MontaCaminho(FolderKind::Retorno, root, cnpj))};
                const auto now = ui_.Now();
                if (folders_.TreeDue(folder, look, now)) {
                    CriaPastas(root, cnpj);
                    folders_.TreeChecked(folder, look, now);
                }
                if (folders_.PassDue(folder, look, now)) {
                    const bool nothing = ProcessaPastaRetorno(root, Company{id.AsInteger(), cnpj});
                    folders_.PassRan(folder, look, nothing, now);
                } else {
                    // Quiet: nothing arrived since a pass found it empty.
                    // The window is served and drawn as after a pass.
                    Pump();
                    AtualizaContadores();
                }
            } catch (const db::ConnectionLost&) {
                throw;
            } catch (const SilentAbort&) {
                StopCompany("documento autorizado não encontrado para impressão", cnpj);
            } catch (const Error& e) {
                StopCompany(e.what(), cnpj);
            }
            MostraArquivo("");
        }
    } catch (const std::exception& e) {
        MarkStop(e.what(), cnpj);
        throw;
    }
    ShowCycleNotices();
    ui_.SetTimerEnabled(true);
}

bool Monitor::ProcessaPastaRetorno(const std::string& root, const Company& company) {
    Pump();
    CompanyPass pass(*this, root, company);
    for (const Processor& processor : kProcessadores) Walk(pass, processor);
    AtualizaContadores();
    return pass.FoundNothing();
}

bool ProcessoEmExecucao(const std::string& exeName) { return platform::IsProcessRunning(exeName); }

bool Monitor::ServidorConectado() {
    std::string folder;
    try {
        folder = PastaDadosServidor();
    } catch (const ConfiguracaoAusente& e) {
        EndProgram(kAvisoDoSistema, e.Message(), Icon::Error);
    }
    std::string marker;
    std::string file = folder + "Conectado.txt";
    if (platform::FolderExists(folder) && platform::FileExists(file)) {
        auto line = platform::ReadFirstLineSharedRead(file);
        if (!line) {
            // The server holds the marker open for writing right now; that is
            // no request to disconnect, so the monitor keeps running and looks
            // again at the next tick.
            ShowMessage(kAvisoDoSistema, "Não foi possível acessar a pasta Dados no Servidor.", Icon::Error);
            return true;
        }
        marker = platform::AnsiToUtf8(*line);
    }
    return marker != "DESCONECTAR";
}

}   // namespace velmora
