// The real program as a user runs it: started without arguments from a
// program folder beside the ERP's INI files, on an X display, with the ERP
// database on the loopback Firebird server, a stand-in ERP process and the
// transmitter stand-in dropping results while it runs; every dialog answered
// through the display. After each run the files and the database rows are
// held against the stand-in's plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/Estacao.h"
#include "tests/support/TcpRelay.h"
#include "tests/tools/Conferencia.h"
#include "tools/transmissor/Documentos.h"

namespace velmora::test::e2e {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;
namespace cf = conferencia;
using namespace std::chrono_literals;

class MonitorE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (FirebirdServer().empty()) GTEST_SKIP() << "VELMORA_FB_SERVER is not set (scripts/firebird-server.sh)";
    }

    // The monitor is up: start-up done and the window on screen.
    void IniciaEEspera(Estacao& e) {
        e.IniciaMonitor();
        ASSERT_TRUE(e.Espera([&] { return e.JanelaPrincipal() != 0 || !e.MonitorRodando(); }, 30s));
        ASSERT_TRUE(e.MonitorRodando()) << e.LogMonitor();
    }

    static bool Terminou(const tx::Plano& plano, const std::string& pastaEmpresa) {
        for (const auto& f : plano.arquivos) {
            if (f.destino != tx::Destino::Ok && f.destino != tx::Destino::Erro) continue;
            const char* pasta = f.destino == tx::Destino::Ok ? "Retorno/OK/" : "Erro/";
            if (!fs::exists(pastaEmpresa + pasta + f.nome) || fs::exists(pastaEmpresa + "Retorno/" + f.nome))
                return false;
        }
        return true;
    }

    static std::string Le(const std::string& caminho) {
        std::ifstream in(caminho, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(MonitorE2e, AFullDayOfResultsForThreeCompanies) {
    Estacao e;
    e.IniciaErp();
    const std::vector<std::string> cnpjs = {"12345678000195", "98765432000110", "11222333000181"};
    std::vector<tx::Plano> planos;
    for (size_t i = 0; i < cnpjs.size(); ++i) {
        tx::Empresa empresa = cf::CriaEmpresa(e.Banco(), cnpjs[i], "dia", 1 + 100 * static_cast<int>(i));
        planos.push_back(tx::MontaPlano("dia", empresa, cf::MesAtual()));
    }
    IniciaEEspera(e);
    if (HasFatalFailure()) return;

    // The transmitter answers while the monitor runs.
    int perguntas = 0;
    for (size_t i = 0; i < cnpjs.size(); ++i) {
        Saida s = e.Transmite(cnpjs[i], "dia");
        ASSERT_EQ(s.status, 0) << s.texto;
        for (const auto& f : planos[i].arquivos) EXPECT_NE(s.texto.find(f.nome), std::string::npos) << f.nome;
        perguntas += planos[i].Perguntas();
    }
    auto tudoFeito = [&] {
        for (size_t i = 0; i < cnpjs.size(); ++i)
            if (!Terminou(planos[i], e.PastaEmpresa(cnpjs[i]))) return false;
        return cf::ArquivosPerguntados(cf::PerguntasNoDiario(e.Diario())) >= perguntas;
    };
    ASSERT_TRUE(e.Espera(tudoFeito, 240s)) << e.LogMonitor();
    // One more tick: what stays in the return folder stays, and asks nothing.
    e.Espera([] { return false; }, 6s);
    ASSERT_TRUE(e.MonitorRodando()) << e.LogMonitor();

    for (size_t i = 0; i < cnpjs.size(); ++i) {
        SCOPED_TRACE(cnpjs[i]);
        cf::ConfereArquivos(planos[i], e.PastaEmpresa(cnpjs[i]));
        cf::ConfereRegistros(planos[i], e.Banco());
    }
    // Each file sent to "\Erro\" was offered once, in the one question of
    // the pass that moved it, and nothing else was shown.
    const std::vector<std::string> perguntadas = cf::PerguntasNoDiario(e.Diario());
    EXPECT_EQ(cf::ArquivosPerguntados(perguntadas), perguntas);
    EXPECT_EQ(e.Dialogos().size(), perguntadas.size());
    EXPECT_LT(static_cast<int>(perguntadas.size()), perguntas);
    for (const auto& d : e.Dialogos()) {
        EXPECT_EQ(d.titulo, "velmora Monitor MDF-e");
        EXPECT_TRUE(d.pergunta);
    }
    // Each authorisation printed once, with the fixed command line, from the
    // printing tool's folder (in the order the companies and names come).
    std::multiset<std::string> esperadas, feitas;
    for (size_t i = 0; i < cnpjs.size(); ++i)
        for (const auto& chave : planos[i].impressoes)
            esperadas.insert(e.Caminho("c/unimake/unidanfe") + "\nARQUIVO=X:\\Troca\\" + cnpjs[i] +
                             "\\Enviado\\Autorizados\\" + cf::MesAtual() + "\\MDFe" + chave +
                             "-procMDFe.xml\nCOPIAS=1\nSAIDAERROS=A\nCONFIGURACAO=" + cnpjs[i] + "\n");
    const std::string registro = Le(e.Caminho("impressoes.log"));
    for (size_t i = 0, fim; (fim = registro.find("---\n", i)) != std::string::npos; i = fim + 4)
        feitas.insert(registro.substr(i, fim - i));
    EXPECT_EQ(feitas, esperadas);

    // The window after the day, for a look at its layout (kept in the build
    // folder, out of the sources).
    EXPECT_TRUE(e.Fotografa(VELMORA_BINARY_DIR "/e2e-janela-apos-um-dia.png"));

    // The ERP closes: the monitor follows at its next tick.
    e.EncerraErp();
    EXPECT_TRUE(e.Espera([&] { return !e.MonitorRodando(); }, 15s));
    EXPECT_EQ(e.Status(), 0);
}

TEST_F(MonitorE2e, ASecondInstanceIsRefusedAndTheFirstGoesOn) {
    Estacao e;
    e.IniciaErp();
    IniciaEEspera(e);
    if (HasFatalFailure()) return;
    const unsigned long janela = e.JanelaPrincipal();

    pid_t segundo = e.IniciaPrograma();
    std::vector<Dialogo> vistos;
    int status = -1;
    for (int i = 0; i < 200; ++i) {
        auto lidos = e.Atende(segundo);
        vistos.insert(vistos.end(), lidos.begin(), lidos.end());
        if (waitpid(segundo, &status, WNOHANG) == segundo) break;
        usleep(100 * 1000);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the second copy did not end";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(vistos.size(), 1u);
    // The single-instance warning is the one message titled with a small "s".
    EXPECT_EQ(vistos[0].titulo, "Aviso do sistema");
    EXPECT_FALSE(vistos[0].pergunta);

    // The first one is untouched: same window, still ticking, no dialog.
    e.Espera([] { return false; }, 6s);
    EXPECT_TRUE(e.MonitorRodando());
    EXPECT_EQ(e.JanelaPrincipal(), janela);
    EXPECT_TRUE(e.Dialogos().empty());
}

// "Pendências" through the real program: an MDF-e authorised 31 days ago and
// never closed, and a document the transmitter has left in "\\Envio\\" for 6
// minutes. Both show on the page, worst first, each told once in the journal;
// the closing event and the transmitter taking the file clear them.
TEST_F(MonitorE2e, PendenciasShowsWhatStopsTheOfficeAndClearsWithTheAnswers) {
    const std::string cnpj = "11222333000181";
    Estacao e;
    e.IniciaErp();
    const int empresa = e.Banco().AddCompany(cnpj);
    const std::string chave = tx::ChaveAcesso(cnpj, 31, 3131);
    const int mdfe = e.Banco().AddMdfe(empresa, chave, 31, 3131);
    e.Banco().Exec("update mov_mdfe set CD_ST_MDFE = 100, NO_PROTOCOLO_MDFE = 941260000000031, "
                   "DH_PROCESSA_MDFE = dateadd(-31 day to current_timestamp) where id_mdf = " +
                   std::to_string(mdfe));
    const std::string envio = e.PastaEmpresa(cnpj) + "Envio/";
    fs::create_directories(envio);
    std::ofstream(envio + "MDFe-31-env.xml") << "<MDFe/>";
    fs::last_write_time(envio + "MDFe-31-env.xml", fs::file_time_type::clock::now() - 6min - 10s);

    IniciaEEspera(e);
    if (HasFatalFailure()) return;
    const std::string aberto = "Empresa " + cnpj +
                               ": MDF-e 31 autorizado há 31 dias e não encerrado: a SEFAZ recusa novos MDF-e deste "
                               "emitente até que seja encerrado";
    const std::string parado = "Empresa " + cnpj + ": 1 arquivo esperando em Envio\\ há ";
    auto vezes = [&](const std::string& texto) {
        const std::string diario = e.Diario();
        size_t n = 0;
        for (size_t at = diario.find(texto); at != std::string::npos; at = diario.find(texto, at + 1)) ++n;
        return n;
    };
    ASSERT_TRUE(e.Espera([&] { return vezes("pendência: " + parado) == 1; }, 30s)) << e.Diario();
    EXPECT_EQ(vezes("pendência: " + aberto), 1u) << e.Diario();
    std::string motivo;
    EXPECT_TRUE(e.ConferePendencias({{aberto, true}}, &motivo)) << motivo;
    EXPECT_TRUE(e.Fotografa(VELMORA_BINARY_DIR "/e2e-janela-pendencias.png"));

    // The closing event arrives: the item clears at the tick that applied
    // it, ahead of the records' ten minutes.
    tx::Evento encerramento;
    encerramento.chMDFe = chave;
    const std::string retorno = e.PastaEmpresa(cnpj) + "Retorno/";
    std::ofstream(retorno + "tmp-eve") << tx::RetEventoMDFe(encerramento);
    fs::last_write_time(retorno + "tmp-eve", fs::file_time_type::clock::now() - 1min);
    fs::rename(retorno + "tmp-eve", retorno + tx::NomeEvento(chave));
    ASSERT_TRUE(e.Espera([&] { return vezes("pendência resolvida: empresa " + cnpj + ", MDF-e 31") == 1; }, 30s))
        << e.Diario();
    EXPECT_TRUE(fs::exists(retorno + "OK/" + tx::NomeEvento(chave)));

    // The transmitter takes the file: cleared at the next look at the
    // outboxes, within 30 seconds.
    fs::remove(envio + "MDFe-31-env.xml");
    ASSERT_TRUE(e.Espera([&] { return vezes("pendência resolvida: empresa " + cnpj + ", Envio\\") == 1; }, 45s))
        << e.Diario();
    EXPECT_TRUE(e.ConferePendencias({}, &motivo)) << motivo;
    EXPECT_EQ(vezes("pendência: "), 2u) << e.Diario();
    EXPECT_TRUE(e.Dialogos().empty());
    ASSERT_TRUE(e.MonitorRodando()) << e.LogMonitor();
}

// The second round of "Pendências" through the real program, on a
// workstation that moved none of the files: an MDF-e the status query found
// closed is never listed; a 686 in "\Erro\" names the MDF-e that blocks,
// which the records have as closed; the rejection itself, a document sent
// and never answered and a file left in "\Retorno\" are notices; the status
// answer reporting the authority's own closing clears the open MDF-e.
TEST_F(MonitorE2e, PendenciasReadsTheAuthoritysWordInTheCompanyFolders) {
    const std::string cnpj = "11222333000181";
    Estacao e;
    e.IniciaErp();
    const int empresa = e.Banco().AddCompany(cnpj);
    auto autorizado = [&](int numero, int dias, const std::string& mais) {
        const std::string chave = tx::ChaveAcesso(cnpj, numero, 1000 + numero);
        const int id = e.Banco().AddMdfe(empresa, chave, numero, 1000 + numero);
        e.Banco().Exec("update mov_mdfe set CD_ST_MDFE = 100, NO_PROTOCOLO_MDFE = 94126000000" +
                       std::to_string(1000 + numero) + ", DH_PROCESSA_MDFE = dateadd(-" + std::to_string(dias) +
                       " day to current_timestamp)" + mais + " where id_mdf = " + std::to_string(id));
        return chave;
    };
    const std::string aberto31 = autorizado(31, 31, "");
    autorizado(40, 40, ", cd_st_lote_mdfe = 132");   // the status query found it closed
    const std::string bloqueio = autorizado(7, 40,
                                            ", NO_PROTOCOLO_ENC_MDFE = 941260000000070, DH_PROCESSA_ENC_MDFE = "
                                            "dateadd(-9 day to current_timestamp)");
    const std::string recusado = tx::ChaveAcesso(cnpj, 12, 1012);
    e.Banco().AddMdfe(empresa, recusado, 12, 1012);

    const std::string pasta = e.PastaEmpresa(cnpj);
    auto arquivo = [&](const std::string& onde, const std::string& nome, const std::string& texto,
                       std::chrono::seconds idade) {
        fs::create_directories(pasta + onde);
        std::ofstream(pasta + onde + nome) << texto;
        fs::last_write_time(pasta + onde + nome, fs::file_time_type::clock::now() - idade);
    };
    tx::Processamento recusa;
    recusa.chMDFe = recusado;
    recusa.cStat = "686";
    recusa.nProt = "";
    recusa.xMotivo = "Rejeição: Existe MDF-e não encerrado há mais de 30 dias para o emitente [chMDFe: " + bloqueio +
                     "][nProt:941260000001007]";
    arquivo("Erro/", "419000000000012-pro-rec.xml", tx::RetornoProcessamento(recusa), 1h + 5min);
    arquivo("Enviado/EmProcessamento/", "MDFe-50-env.xml", "<MDFe/>", 3h + 5min);
    arquivo("Retorno/", "notas.txt", "", 2h + 5min);

    IniciaEEspera(e);
    if (HasFatalFailure()) return;
    const std::string empresaTexto = "Empresa " + cnpj + ": ";
    const std::string aberto =
        empresaTexto + "MDF-e 31 autorizado há 31 dias e não encerrado: a SEFAZ recusa novos MDF-e deste emitente "
                       "até que seja encerrado";
    const std::string bloqueado = empresaTexto + "a SEFAZ recusou o MDF-e 12 há 1 h porque o MDF-e 7 (chave " +
                                  bloqueio +
                                  ", protocolo 941260000001007) não foi encerrado: encerre-o (o banco o tem como "
                                  "encerrado: o encerramento não chegou à SEFAZ)";
    const std::string recusaTexto = empresaTexto +
                                    "MDF-e 12 recusado pela SEFAZ há 1 h (686: \"Rejeição: Existe MDF-e não "
                                    "encerrado há mais de 30 dias";
    const std::string enviado = empresaTexto +
                                "1 documento enviado e sem resposta em Enviado\\EmProcessamento\\ há 3 h (o mais "
                                "antigo: MDFe-50-env.xml): consulte a situação do MDF-e no ERP";
    const std::string deixado = empresaTexto +
                                "1 arquivo deixado pelo monitor em Retorno\\ há 2 h (o mais antigo: notas.txt, o "
                                "monitor não lê arquivos deste nome)";
    auto vezes = [&](const std::string& texto) {
        const std::string diario = e.Diario();
        size_t n = 0;
        for (size_t at = diario.find(texto); at != std::string::npos; at = diario.find(texto, at + 1)) ++n;
        return n;
    };
    ASSERT_TRUE(e.Espera([&] { return vezes("pendência: " + deixado) == 1; }, 45s)) << e.Diario();
    EXPECT_EQ(vezes("pendência: " + aberto), 1u) << e.Diario();
    EXPECT_EQ(vezes("pendência: " + bloqueado), 1u) << e.Diario();
    EXPECT_EQ(vezes("pendência: " + recusaTexto), 1u) << e.Diario();
    EXPECT_EQ(vezes("pendência: " + enviado), 1u) << e.Diario();
    EXPECT_EQ(vezes("MDF-e 40 "), 0u) << e.Diario();
    EXPECT_TRUE(e.Fotografa(VELMORA_BINARY_DIR "/e2e-janela-pendencias-2.png"));

    // The status answer reports the authority's closing: the open MDF-e
    // clears at the tick that applied it.
    tx::Situacao situacao;
    situacao.cStat = "132";
    situacao.chMDFe = aberto31;
    situacao.eventos = {tx::EventoRegistrado{.tpEvento = "310112", .nProtDetalhe = ""}};
    arquivo("Retorno/", "tmp-sit", tx::RetConsSitMDFe(situacao), 1min);
    fs::rename(pasta + "Retorno/tmp-sit", pasta + "Retorno/" + tx::NomeSituacao(aberto31));
    ASSERT_TRUE(e.Espera([&] { return vezes("pendência resolvida: empresa " + cnpj + ", MDF-e 31") == 1; }, 30s))
        << e.Diario();
    EXPECT_TRUE(fs::exists(pasta + "Retorno/OK/" + tx::NomeSituacao(aberto31)));
    EXPECT_TRUE(e.Dialogos().empty());
    ASSERT_TRUE(e.MonitorRodando()) << e.LogMonitor();
}

// A question about a file in "\Erro\" that nobody answers does not keep the
// monitor past the ERP, nor past DESCONECTAR: the tick after either closes
// the box and ends the program; the file is in "\Erro\" already.
TEST_F(MonitorE2e, AQuestionLeftOpenEndsWithTheErpAndWithDesconectar) {
    for (const bool desconectar : {false, true}) {
        SCOPED_TRACE(desconectar ? "DESCONECTAR" : "the ERP ends");
        Estacao e;
        const std::string cnpj = "12345678000195";
        e.Banco().AddCompany(cnpj);
        e.IniciaErp();
        IniciaEEspera(e);
        if (HasFatalFailure()) return;
        std::ofstream(e.PastaEmpresa(cnpj) + "Retorno/MDFe1-eve.err") << "Versão UniNFe|5\r\nfalha\r\n";
        // The journal tells the question just before it shows; nobody
        // answers it.
        auto perguntou = [&] {
            return e.Diario().find("pergunta sobre a pasta Erro: MDFe1-eve.err") != std::string::npos;
        };
        for (int i = 0; i < 300 && !perguntou(); ++i) usleep(100 * 1000);
        ASSERT_TRUE(perguntou()) << e.Diario();
        usleep(500 * 1000);
        if (desconectar) e.MarcaConexao("DESCONECTAR");
        else e.EncerraErp();
        // A bound, not a measure: the tick comes within five seconds.
        for (int i = 0; i < 300 && e.MonitorRodando(); ++i) usleep(100 * 1000);
        EXPECT_FALSE(e.MonitorRodando()) << e.Diario();
        EXPECT_EQ(e.Status(), 0);
        EXPECT_TRUE(fs::exists(e.PastaEmpresa(cnpj) + "Erro/MDFe1-eve.err"));
        EXPECT_NE(e.Diario().find("janela(s) de aviso sem resposta: fechadas"), std::string::npos) << e.Diario();
    }
}

TEST_F(MonitorE2e, DisconnectInTheMarkerEndsTheProgram) {
    Estacao e;
    e.IniciaErp();
    e.MarcaConexao("desconectar");   // only the exact word counts
    IniciaEEspera(e);
    if (HasFatalFailure()) return;
    e.Espera([] { return false; }, 6s);
    ASSERT_TRUE(e.MonitorRodando());

    e.MarcaConexao("DESCONECTAR");
    EXPECT_TRUE(e.Espera([&] { return !e.MonitorRodando(); }, 15s));
    EXPECT_EQ(e.Status(), 0);
    EXPECT_TRUE(e.Dialogos().empty());
}

TEST_F(MonitorE2e, TheMonitorFollowsTheErpOut) {
    Estacao e;
    e.IniciaErp();
    IniciaEEspera(e);
    if (HasFatalFailure()) return;
    e.EncerraErp();
    EXPECT_TRUE(e.Espera([&] { return !e.MonitorRodando(); }, 15s));
    EXPECT_EQ(e.Status(), 0);
    EXPECT_TRUE(e.Dialogos().empty());
}

// The server goes away while a pass is between two processing results: the
// program ends with its message and every file is still somewhere.
TEST_F(MonitorE2e, ServerLostMidPassEndsWithTheMessageAndLosesNoFile) {
    TcpRelay relay;
    Estacao e("localhost/" + std::to_string(relay.Port()));
    e.IniciaErp();
    const std::string cnpj = "12345678000195";
    tx::Plano plano = tx::MontaPlano("dia", cf::CriaEmpresa(e.Banco(), cnpj, "dia", 1), cf::MesAtual());
    IniciaEEspera(e);
    if (HasFatalFailure()) return;
    ASSERT_EQ(e.Transmite(cnpj, "dia").status, 0);

    const std::string pasta = e.PastaEmpresa(cnpj);
    auto umResultadoFeito = [&] {
        for (const auto& f : plano.arquivos)
            if (f.nome.ends_with("-pro-rec.xml") && !fs::exists(pasta + "Retorno/" + f.nome)) return true;
        return false;
    };
    ASSERT_TRUE(e.Espera(umResultadoFeito, 120s));
    relay.Cut();
    ASSERT_TRUE(e.Espera([&] { return !e.MonitorRodando(); }, 60s)) << e.LogMonitor();

    // The last thing shown is the fatal message (an OK box titled "Aviso do
    // Sistema"), and the program ended once it was answered.
    ASSERT_FALSE(e.Dialogos().empty());
    const Dialogo& ultimo = e.Dialogos().back();
    EXPECT_EQ(ultimo.titulo, "Aviso do Sistema");
    EXPECT_FALSE(ultimo.pergunta);
    EXPECT_EQ(e.Status(), 0);

    // None lost, none doubled, none changed; the pass did not get through.
    int noRetorno = 0;
    for (const auto& f : plano.arquivos) {
        if (f.destino == tx::Destino::Guardado) continue;
        int vezes = 0;
        for (const char* sub : {"Retorno/", "Retorno/OK/", "Erro/"})
            if (fs::exists(pasta + sub + f.nome)) {
                ++vezes;
                EXPECT_EQ(Le(pasta + sub + f.nome), f.conteudo) << f.nome;
                if (std::string(sub) == "Retorno/") ++noRetorno;
            }
        EXPECT_EQ(vezes, 1) << f.nome;
    }
    EXPECT_GT(noRetorno, 1);
}

// A newer program in the update folder: notice, the updater started with
// the folders it needs, and the program gone so that it can be replaced.
TEST_F(MonitorE2e, StartUpHandsOverToTheUpdaterWhenTheUpdateFolderHasAnotherVersion) {
    Estacao e;
    e.IniciaErp();
    e.PreparaAtualizacao(false);
    const auto inicio = std::chrono::steady_clock::now();
    e.IniciaMonitor();
    ASSERT_TRUE(e.Espera([&] { return !e.MonitorRodando(); }, 30s)) << e.LogMonitor();
    EXPECT_EQ(e.Status(), 0);
    // The notice stays five seconds before the hand-over.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, 4500ms);

    std::string pastaPrograma = e.PastaPrograma();
    pastaPrograma.pop_back();
    std::string codificada;
    for (char c : pastaPrograma) codificada += c == ' ' ? std::string("§") : std::string(1, c);
    std::string registro;
    for (int i = 0; i < 50 && registro.empty(); ++i, usleep(100 * 1000)) registro = Le(e.Caminho("atualizador.log"));
    EXPECT_EQ(registro, "@F1\n@MX:\\Update\n@E" + codificada + "\n@AvelmoraMonitorMDFe\n");
}

// A backlog drains through the real program: 2,000 closing results after
// 200, every one filed, the program still running; the per-file cost of
// each is printed (the pass yields every 2 s and the next slice follows at
// once, not at the next 5 s tick, which made it 75 times). Each drain is timed from its first file in
// "\Retorno\OK\" to its last one out of "\Retorno\"; the files are written
// beside the folder and moved in at once. The fastest of two rounds of each
// counts: a shared machine only ever adds time.
TEST_F(MonitorE2e, ABacklogDrainsAtThePerFileCostOfASmallOne) {
    Estacao e;
    e.IniciaErp();
    const std::string cnpj = "12345678000195";
    const int empresa = e.Banco().AddCompany(cnpj);
    std::vector<std::string> chaves;
    for (int i = 1; i <= 4400; ++i) {
        chaves.push_back(tx::ChaveAcesso(cnpj, i, 20000000 + i));
        e.Banco().AddMdfe(empresa, chaves.back());
    }
    IniciaEEspera(e);
    if (HasFatalFailure()) return;
    const std::string pasta = e.PastaEmpresa(cnpj);
    auto arquivos = [](const std::string& p) {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(p)) n += entry.is_regular_file();
        return n;
    };
    size_t proximo = 0;
    auto drena = [&](size_t quantos) {
        const std::string fora = pasta + "fora/";
        fs::create_directories(fora);
        for (size_t i = proximo; i < proximo + quantos; ++i) {
            tx::Evento ev;
            ev.chMDFe = chaves[i];
            std::ofstream(fora + tx::NomeEvento(chaves[i]), std::ios::binary) << tx::RetEventoMDFe(ev);
        }
        proximo += quantos;
        const size_t antes = arquivos(pasta + "Retorno/OK/");
        for (const auto& entry : fs::directory_iterator(fora))
            fs::rename(entry.path(), pasta + "Retorno/" + entry.path().filename().string());
        const auto limite = std::chrono::steady_clock::now() + 300s;
        while (arquivos(pasta + "Retorno/OK/") == antes && std::chrono::steady_clock::now() < limite)
            ::usleep(20 * 1000);
        const auto inicio = std::chrono::steady_clock::now();
        while (arquivos(pasta + "Retorno/") > 0 && std::chrono::steady_clock::now() < limite) ::usleep(20 * 1000);
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        EXPECT_EQ(arquivos(pasta + "Retorno/OK/"), antes + quantos) << e.Diario();
        return segundos;
    };
    double pequeno = 1e9, grande = 1e9;
    for (int rodada = 0; rodada < 2; ++rodada) {
        pequeno = std::min(pequeno, drena(200));
        grande = std::min(grande, drena(2000));
    }
    // The figures are printed, not asserted: a test never asserts a time
    // (the machine may be busy with other tests). Bench row 2 holds the
    // ratio to its target against a floor taken in the same run.
    std::printf("drain of 200: %.2f s (%.2f ms a file); of 2000: %.2f s (%.2f ms a file); ratio %.2f\n", pequeno,
                pequeno * 1000 / 200, grande, grande * 1000 / 2000, grande / pequeno);
    EXPECT_TRUE(e.MonitorRodando()) << e.LogMonitor();
}

}   // namespace
}   // namespace velmora::test::e2e
