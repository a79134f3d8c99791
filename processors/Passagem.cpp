#include "processors/Passagem.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "db/Sql.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/Text.h"
#include "processors/LeituraXml.h"
#include "processors/Pastas.h"

namespace velmora {

bool ArquivoEhMDFe(const std::string& caminho) {
    if (platform::UpperAscii(platform::FileNameOf(caminho)).find("MDFE") != std::string::npos) return true;
    auto linha = platform::ReadFirstLine(caminho);
    return linha && linha->find(kNamespaceMDFe) != std::string::npos;
}

namespace {

// The CNPJ or CPF as the access key carries it: letters and digits only, in
// capitals, a CPF (11 characters) after "000".
std::string EmitenteDaChave(const std::string& cnpj) {
    std::string emitente;
    for (char c : cnpj)
        if (std::isalnum(static_cast<unsigned char>(c)))
            emitente += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (emitente.size() == 11) emitente = "000" + emitente;
    return emitente;
}

}   // namespace

bool ChaveDaEmpresa(const std::string& chave, const std::string& cnpj) {
    std::string_view digitos = chave;
    if (digitos.size() == 48 && platform::UpperAscii(std::string(digitos.substr(0, 4))) == "MDFE")
        digitos.remove_prefix(4);
    if (digitos.size() != 44) return false;
    const std::string emitente = EmitenteDaChave(cnpj);
    return emitente.size() == 14 && EmitenteDaChave(std::string(digitos.substr(6, 14))) == emitente;
}

PassagemEmpresa::PassagemEmpresa(ServicosPassagem& servicos, std::string raiz, std::string cnpj)
    : servicos_(servicos), raiz_(std::move(raiz)), cnpj_(std::move(cnpj)),
      pastaRetorno_(MontaCaminho(3, raiz_, cnpj_)) {
    // Checked before anything of the company is read or moved. The root
    // itself comes from the database and may well be a link.
    // "\Retorno\OK\" covers the company's folder and "\Retorno\" on its way.
    for (int tipo : {12, 5}) {
        if (platform::HasLinkBelow(raiz_, Pasta(tipo)))
            throw PastaComLink("A pasta " + Pasta(tipo) + " passa por um link simbólico; a empresa " + cnpj_ +
                               " não é processada");
    }
    vXMLDoc_ = std::make_unique<pugi::xml_document>();
    qryUpdate_ = std::make_unique<db::Query>(servicos.Conexao(), "qryUpdate", &servicos.Transacao());
    qryPesquisa_ = std::make_unique<db::Query>(servicos.Conexao(), "qryPesquisa", &servicos.Transacao());
}

PassagemEmpresa::~PassagemEmpresa() {
    vXMLDoc_.reset();
    qryUpdate_.reset();
    qryPesquisa_.reset();
}

std::string PassagemEmpresa::Pasta(int tipo) const { return MontaCaminho(tipo, raiz_, cnpj_); }

std::optional<std::string> PassagemEmpresa::Move(const std::string& nome, int tipo) {
    return platform::MoveFileKeepingBoth(pastaRetorno_ + nome, Pasta(tipo) + nome);
}

PassagemEmpresa::Leitura PassagemEmpresa::CarregaResultado(const std::string& nome) {
    // Named before it is read, so that the window shows which file a stop
    // of the whole cycle (a lost connection) met.
    servicos_.MostraArquivo(nome);
    return Carrega(pastaRetorno_ + nome);
}

PassagemEmpresa::Leitura PassagemEmpresa::Carrega(const std::string& caminho) {
    const auto antes = platform::StampOf(caminho);
    try {
        CarregaXml(*vXMLDoc_, caminho);
        return Leitura::Lido;
    } catch (const platform::NotPlainFile&) {
        throw;   // no result, however long one waits
    } catch (const platform::FileTooLarge&) {
        throw;
    } catch (const Error&) {
        const auto depois = platform::StampOf(caminho);
        if (!depois) return Leitura::Sumiu;
        const bool mudou = !antes || *antes != *depois;
        const bool recente = std::chrono::system_clock::now() - depois->written < kAssentamento;
        if (mudou || recente) return Leitura::Escrevendo;
        throw;
    }
}

Resultado NaoMovido(const PassagemEmpresa& passagem, const std::string& nome) {
    if (!platform::PlainFileExists(passagem.PastaRetorno() + nome)) return Desfecho::Tomado;
    Resultado r(Desfecho::Deixado);
    r.motivo = "não pôde ser movido";
    return r;
}

Resultado NaoLido(PassagemEmpresa::Leitura leitura) {
    if (leitura == PassagemEmpresa::Leitura::Sumiu) return Desfecho::Tomado;
    Resultado r(Desfecho::Deixado);
    r.motivo = "ainda sendo gravado";
    return r;
}

void PassagemEmpresa::AguardaAssentamento(const std::string& nome) {
    const auto stamp = platform::StampOf(pastaRetorno_ + nome);
    if (!stamp) return;   // gone: the walk steps past it
    const auto idade = std::chrono::system_clock::now() - stamp->written;
    // A file dated in the future (a share whose clock runs ahead, or junk)
    // would make every pass wait; it is read as it is, and one that is still
    // being written is then left for a later pass.
    if (idade >= kAssentamento || idade < std::chrono::system_clock::duration::zero()) return;
    const auto falta = std::chrono::ceil<std::chrono::milliseconds>(kAssentamento - idade);
    const auto espera = std::min(falta, kEsperaMaximaPassagem - esperado_);
    if (espera <= std::chrono::milliseconds::zero()) return;
    esperado_ += espera;
    servicos_.Aguarda(espera);
}

int32_t PassagemEmpresa::BuscaIdMDFe(const std::string& chave) {
    if (!ChaveDaEmpresa(chave, cnpj_)) {
        servicos_.Registra("chave " + chave + " não é da empresa " + cnpj_ + " (pasta " + pastaRetorno_ +
                           "): nenhum registro é alterado");
        return 0;
    }
    qryPesquisa_->Close();
    qryPesquisa_->SetSQL(
        " select mm.id_mdf, md.cd_chave_acesso_mdfe from mov_mdf mm inner join mov_mdfe md on (mm.id_mdf = "
        "md.id_mdf) where md.cd_chave_acesso_mdfe = " +
        db::Literal(chave));
    qryPesquisa_->Open();
    return qryPesquisa_->FieldByName("id_mdf").AsInteger();
}

void PassagemEmpresa::ExecutaAtualizacao(const std::string& sql) {
    qryUpdate_->Close();
    qryUpdate_->SetSQL(sql);
    qryUpdate_->ExecSQL();
    qryUpdate_->Close();
    qryUpdate_->SetSQL(" commit retain");
    qryUpdate_->ExecSQL();
}

void PassagemEmpresa::PerguntaVerErro(const std::string& caminho) {
    const std::string final = platform::UpperAscii(platform::FileNameOf(caminho));
    auto terminaEm = [&](std::string_view fim) {
        return final.size() >= fim.size() && final.compare(final.size() - fim.size(), fim.size(), fim) == 0;
    };
    if (!terminaEm(".ERR") && !terminaEm(".XML")) return;
    if (servicos_.Pergunta("Ocorreu um erro na geração deste MDF-e. Deseja visualizar o arquivo de erro?") &&
        !platform::OpenWithDefaultApplication(caminho))
        servicos_.Registra("não foi possível abrir " + caminho +
                           ": nenhum programa para abrir arquivos (xdg-open) pôde ser iniciado");
}

namespace {

std::string PrimeiraLinha(const std::string& texto) { return texto.substr(0, texto.find('\n')); }

}   // namespace

void RegistraArquivo(PassagemEmpresa& passagem, const char* processador, const std::string& nome, const Resultado& r) {
    std::string linha = "arquivo " + passagem.Cnpj() + " " + nome + " (" + processador + "): ";
    switch (r.desfecho) {
    case Desfecho::Aplicado: linha += "aceito, movido para Retorno\\OK"; break;
    case Desfecho::Rejeitado: linha += "rejeitado, movido para Erro"; break;
    case Desfecho::Deixado: linha += "deixado em Retorno: " + r.motivo; break;
    case Desfecho::Tomado: linha += "tomado por outra estação"; break;
    case Desfecho::NaoEhMDFe: linha += "não é do MDF-e, deixado em Retorno"; break;
    }
    if (r.id != 0) linha += "; id_mdf " + std::to_string(r.id);
    if (!r.status.empty()) linha += "; cStat " + r.status;
    if (!r.protocolo.empty()) linha += "; nProt " + r.protocolo;
    passagem.Servicos().Registra(linha, r.desfecho == Desfecho::Deixado);
    if (r.desfecho == Desfecho::Deixado && r.falha)
        passagem.Servicos().Deixa("Deixado em Retorno: " + nome + " (" + PrimeiraLinha(r.motivo) + ")");
}

void Percorre(PassagemEmpresa& passagem, const Processador& processador) {
    ServicosPassagem& servicos = passagem.Servicos();
    const std::string& pasta = passagem.PastaRetorno();
    servicos.Pump();
    FileList& lista = passagem.Lista();
    lista.Start(pasta, processador.mascara);
    for (std::string nome = lista.Next(); !nome.empty(); nome = lista.Next()) {
        servicos.Pump();
        // Gone between the listing and its turn (taken by hand, or by another
        // workstation's monitor): nothing to do with it.
        if (!platform::PlainFileExists(pasta + nome)) continue;
        Resultado resultado;
        try {
            resultado = processador.trataArquivo(passagem, nome);
        } catch (const db::LockConflict& e) {
            // Another workstation or an ERP user holds the record: nothing of
            // the failed statement was kept and the file did not move, so it
            // waits for a later pass.
            resultado.motivo = "registro em uso por outra conexão: " + PrimeiraLinha(e.Message());
        } catch (const db::ConnectionLost&) {
            throw;   // the session's: the tick deals with it
        } catch (const SilentAbort&) {
            throw;   // the user was told; the pass is abandoned
        } catch (const Error& e) {
            // This file's own fault: it stays where it is and is tried again
            // at later passes (a writer may still complete it), while every
            // other file, processor and company goes on.
            resultado.motivo = e.Message();
            resultado.falha = true;
        }
        if (resultado.desfecho == Desfecho::NaoEhMDFe) continue;
        servicos.MostraArquivo("");
        RegistraArquivo(passagem, processador.nome, nome, resultado);
    }
}

}   // namespace velmora
