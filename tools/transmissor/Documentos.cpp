/*
 * Builds, as strings, the files written back for MDF-e traffic: lot-number acknowledgements,
 * submission receipts, processing results, status queries, event answers, authorized documents and
 * registered events with their protocols, error files, and the names these files take. Every
 * document is assembled by concatenation through Elemento and Opcional, so values go in exactly as
 * given and element order is the order of the calls. Public builders take small structs (Recibo,
 * Processamento, Situacao, Evento, EventoRegistrado) and pick optional blocks by their boolean
 * flags, while the helpers share fixed values such as kVerAplic, tpAmb 2 and cUF 41. Keys are
 * sliced at fixed offsets, matching the 44-character layout ChaveAcesso produces.
 */
#include "tools/transmissor/Documentos.h"

#include <cstdio>

namespace velmora::transmissor {

namespace {

// Wraps valor in an opening and closing tag of the same name, inserted as given: Elemento("cStat",
// "100") gives <cStat>100</cStat>.
std::string Elemento(const std::string& nome, const std::string& valor) {
    return "<" + nome + ">" + valor + "</" + nome + ">";
}

// Optional elements of a rejected answer are left out rather than empty.
std::string Opcional(const std::string& nome, const std::string& valor) {
    return valor.empty() ? "" : Elemento(nome, valor);
}

// Opens a root element carrying the namespace and the versao attribute; each caller appends the
// body and the matching closing tag itself.
std::string Raiz(const std::string& nome) { return "<" + nome + " xmlns=\"" + kNamespace + "\" versao=\"3.00\">"; }

// Shared verAplic value written into every answer that has that element.
const char* const kVerAplic = "RS20261201120000";

// Zero-pads valor to at least largura digits: Digitos(7, 3) gives "007", while 1234 with width 3
// stays "1234", since the width is only a minimum.
std::string Digitos(int valor, int largura) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%0*d", largura, valor);
    return texto;
}

// The standard's XML-DSig block. Its values are placeholders: nothing on
// the monitor's side checks a signature.
std::string Assinatura(const std::string& referencia) {
    // The Reference URI is built from the id passed in, so it names the element whose Id attribute
    // the caller hands over.
    return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
           "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
           "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
           "<Reference URI=\"#" +
           referencia +
           "\"><Transforms>"
           "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
           "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
           "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
           "<DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue></Reference></SignedInfo>"
           "<SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA</X509Certificate>"
           "</X509Data></KeyInfo></Signature>";
}

std::string InfProt(const std::string& chMDFe, const std::string& dhRecbto, const std::string& nProt,
                    const std::string& cStat, const std::string& xMotivo) {
    // With an empty nProt the Id falls back to fifteen zeros and both nProt and digVal are left
    // out, giving the shape of a rejected answer; a non-empty nProt makes the Id "MDFe" followed
    // by that protocol.
    return "<protMDFe versao=\"3.00\"><infProt Id=\"MDFe" + (nProt.empty() ? std::string(15, '0') : nProt) + "\">" +
           Elemento("tpAmb", "2") + Elemento("verAplic", kVerAplic) + Elemento("chMDFe", chMDFe) +
           Elemento("dhRecbto", dhRecbto) + Opcional("nProt", nProt) +
           (nProt.empty() ? "" : Elemento("digVal", "AAAAAAAAAAAAAAAAAAAAAAAAAAA=")) + Elemento("cStat", cStat) +
           Elemento("xMotivo", xMotivo) + "</infProt></protMDFe>";
}

// Chooses the detEvento body by tpEvento; any code not matched below, unknown ones included, falls
// through to the automatic passage body. Apart from nProtDetalhe, the contents are fixed.
std::string Detalhe(const EventoRegistrado& e) {
    if (e.tpEvento == "110112")
        return "<evEncMDFe>" + Elemento("descEvento", "Encerramento") + Opcional("nProt", e.nProtDetalhe) +
               Elemento("dtEnc", "2026-12-10") + Elemento("cUF", "41") + Elemento("cMun", "4106902") + "</evEncMDFe>";
    if (e.tpEvento == "110111")
        return "<evCancMDFe>" + Elemento("descEvento", "Cancelamento") + Opcional("nProt", e.nProtDetalhe) +
               Elemento("xJust", "Cancelamento por erro de digitacao") + "</evCancMDFe>";
    if (e.tpEvento == "110114")
        return "<evIncCondutorMDFe>" + Elemento("descEvento", "Inclusao Condutor") + "<condutor>" +
               Elemento("xNome", "JOAO DA SILVA") + Elemento("CPF", "12345678909") + "</condutor></evIncCondutorMDFe>";
    if (e.tpEvento == "310112")
        return "<evMDFeEncFisco>" + Elemento("descEvento", "Encerramento Fisco") + Elemento("tpEnc", "3") +
               Elemento("xJust", "Encerramento do Fisco - Processo Automatizado") + "</evMDFeEncFisco>";
    return "<evMDFeRegPassAuto>" + Elemento("descEvento", "Registro de Passagem Automatico") + "</evMDFeRegPassAuto>";
}

std::string IdEvento(const std::string& chMDFe, const EventoRegistrado& e) {
    // The Id is "ID", the event code, the key and the sequence as three digits, so nSeqEvento "1"
    // becomes "001"; std::stoi throws if nSeqEvento does not start with a number.
    return "ID" + e.tpEvento + chMDFe + Digitos(std::stoi(e.nSeqEvento), 3);
}

// The event as the emitter signed it (eventoMDFe).
std::string EventoMDFe(const std::string& chMDFe, const EventoRegistrado& e) {
    std::string id = IdEvento(chMDFe, e);
    // The CNPJ is cut from key positions 6 to 19, and the signature references the same id built
    // above.
    return "<eventoMDFe versao=\"3.00\"><infEvento Id=\"" + id + "\">" + Elemento("cOrgao", "41") +
           Elemento("tpAmb", "2") + Elemento("CNPJ", chMDFe.substr(6, 14)) + Elemento("chMDFe", chMDFe) +
           Elemento("dhEvento", e.dhEvento) + Elemento("tpEvento", e.tpEvento) + Elemento("nSeqEvento", e.nSeqEvento) +
           "<detEvento versaoEvento=\"3.00\">" + Detalhe(e) + "</detEvento></infEvento>" + Assinatura(id) +
           "</eventoMDFe>";
}

// The authority's registration of that event (retEventoMDFe).
std::string RegistroEvento(const std::string& chMDFe, const EventoRegistrado& e) {
    // Both the Id and nProt come from nProtRegistro, cStat is always 135, and the event's own
    // dhEvento is reused as dhRegEvento.
    return "<retEventoMDFe versao=\"3.00\"><infEvento Id=\"ID" + e.nProtRegistro + "\">" + Elemento("tpAmb", "2") +
           Elemento("verAplic", kVerAplic) + Elemento("cOrgao", "41") + Elemento("cStat", "135") +
           Elemento("xMotivo", "Evento registrado e vinculado ao MDF-e") + Elemento("chMDFe", chMDFe) +
           Elemento("tpEvento", e.tpEvento) + Elemento("nSeqEvento", e.nSeqEvento) +
           Elemento("dhRegEvento", e.dhEvento) + Elemento("nProt", e.nProtRegistro) + "</infEvento></retEventoMDFe>";
}

// Inside a status-query result the schema lets procEventoMDFe hold exactly
// one element; the event itself is what a reader of the answer needs.
std::string ProcEventoNaConsulta(const std::string& chMDFe, const EventoRegistrado& e) {
    return "<procEventoMDFe versao=\"3.00\">" + EventoMDFe(chMDFe, e) + "</procEventoMDFe>";
}

// An MDF-e of the road modal with one loading and one unloading town, as
// the ERP would have sent it; only its key matters to the monitor.
std::string DocumentoMDFe(const std::string& chMDFe) {
    const std::string cnpj = chMDFe.substr(6, 14);
    // Series and number go through stoi and back to drop leading zeros: key digits "001" give
    // serie "1" and "000000042" give nMDF "42". Offsets 22, 25, 35 and 43 follow the layout
    // ChaveAcesso builds.
    const std::string serie = std::to_string(std::stoi(chMDFe.substr(22, 3)));
    const std::string nMDF = std::to_string(std::stoi(chMDFe.substr(25, 9)));
    const std::string id = "MDFe" + chMDFe;
    return "<MDFe><infMDFe versao=\"3.00\" Id=\"" + id + "\"><ide>" + Elemento("cUF", chMDFe.substr(0, 2)) +
           Elemento("tpAmb", "2") + Elemento("tpEmit", "1") + Elemento("mod", "58") + Elemento("serie", serie) +
           Elemento("nMDF", nMDF) + Elemento("cMDF", chMDFe.substr(35, 8)) + Elemento("cDV", chMDFe.substr(43, 1)) +
           Elemento("modal", "1") + Elemento("dhEmi", "2026-12-10T10:00:00-03:00") + Elemento("tpEmis", "1") +
           Elemento("procEmi", "0") + Elemento("verProc", "velmora Empresa") + Elemento("UFIni", "PR") +
           Elemento("UFFim", "SP") + "<infMunCarrega>" + Elemento("cMunCarrega", "4106902") +
           Elemento("xMunCarrega", "CURITIBA") + "</infMunCarrega></ide><emit>" + Elemento("CNPJ", cnpj) +
           Elemento("IE", "9012345678") + Elemento("xNome", "EMPRESA " + cnpj) + "<enderEmit>" +
           Elemento("xLgr", "RUA XV DE NOVEMBRO") + Elemento("nro", "100") + Elemento("xBairro", "CENTRO") +
           Elemento("cMun", "4106902") + Elemento("xMun", "CURITIBA") + Elemento("CEP", "80020000") +
           Elemento("UF", "PR") + "</enderEmit></emit><infModal versaoModal=\"3.00\"><rodo><veicTracao>" +
           Elemento("placa", "ABC1D23") + Elemento("tara", "8000") + "<condutor>" + Elemento("xNome", "JOAO DA SILVA") +
           Elemento("CPF", "12345678909") + "</condutor>" + Elemento("tpRod", "02") + Elemento("tpCar", "02") +
           Elemento("UF", "PR") + "</veicTracao></rodo></infModal><infDoc><infMunDescarga>" +
           Elemento("cMunDescarga", "3550308") + Elemento("xMunDescarga", "SAO PAULO") + "<infNFe>" +
           Elemento("chNFe", "41261212345678000195550010000012341000012340") +
           "</infNFe></infMunDescarga></infDoc>"
           "<tot>" +
           Elemento("qNFe", "1") + Elemento("vCarga", "15000.00") + Elemento("cUnid", "01") +
           Elemento("qCarga", "1000.0000") + "</tot></infMDFe>" + Assinatura(id) + "</MDFe>";
}

}   // namespace

// The lot number is inserted as received, and every line ends in CRLF.
std::string NumeroLote(const std::string& lote) {
    // Written by a .NET XML writer over UTF-8: byte-order mark and declaration.
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<DadosLoteNfe>\r\n  <NumeroLoteGerado>" + lote +
           "</NumeroLoteGerado>\r\n</DadosLoteNfe>\r\n";
}

std::string RetEnviMDFe(const Recibo& r) {
    // The infRec block with receipt number, time and tMed appears only when comInfRec is set;
    // cStat and xMotivo come straight from the receipt.
    return Raiz("retEnviMDFe") + Elemento("tpAmb", "2") + Elemento("cUF", "41") + Elemento("verAplic", kVerAplic) +
           Elemento("cStat", r.cStat) + Elemento("xMotivo", r.xMotivo) +
           (r.comInfRec ? "<infRec>" + Elemento("nRec", r.nRec) + Elemento("dhRecbto", r.dhRecbto) +
                              Elemento("tMed", r.tMed) + "</infRec>"
                        : "") +
           "</retEnviMDFe>";
}

std::string RetornoProcessamento(const Processamento& p) {
    // The protocol is built once and placed in either shape below; without comProtMDFe the answer
    // carries only the lot status.
    std::string prot = p.comProtMDFe ? InfProt(p.chMDFe, p.dhRecbto, p.nProt, p.cStat, p.xMotivo) : "";
    // A synchronous submission answers with retMDFe, an asynchronous one with retConsReciMDFe,
    // which also echoes nRec and puts cUF after xMotivo rather than before cStat.
    if (p.sincrono)
        return Raiz("retMDFe") + Elemento("tpAmb", "2") + Elemento("cUF", "41") + Elemento("verAplic", kVerAplic) +
               Elemento("cStat", p.cStatLote) + Elemento("xMotivo", "Arquivo Processado") + prot + "</retMDFe>";
    return Raiz("retConsReciMDFe") + Elemento("tpAmb", "2") + Elemento("verAplic", kVerAplic) +
           Elemento("nRec", p.nRec) + Elemento("cStat", p.cStatLote) + Elemento("xMotivo", "Arquivo processado") +
           Elemento("cUF", "41") + prot + "</retConsReciMDFe>";
}

std::string RetConsSitMDFe(const Situacao& s) {
    std::string texto = Raiz("retConsSitMDFe") + Elemento("tpAmb", "2") + Elemento("verAplic", kVerAplic) +
                        Elemento("cStat", s.cStat) + Elemento("xMotivo", "Consulta de situacao") +
                        Elemento("cUF", "41");
    // The protocol block, when present, carries cStatProt, separate from the query's own cStat,
    // and a fixed reason text.
    if (s.comProtMDFe) texto += InfProt(s.chMDFe, s.dhRecbto, s.nProt, s.cStatProt, "Autorizado o uso do MDF-e");
    // One procEventoMDFe follows for each registered event, in the order of s.eventos; an empty
    // list adds nothing.
    for (const auto& e : s.eventos) texto += ProcEventoNaConsulta(s.chMDFe, e);
    return texto + "</retConsSitMDFe>";
}

std::string RetEventoMDFe(const Evento& e) {
    std::string texto = Raiz("retEventoMDFe");
    // Without comInfEvento the answer is an empty retEventoMDFe root. Each Opcional field vanishes
    // when empty, and an empty nProt turns the Id into fifteen zeros, as in InfProt.
    if (e.comInfEvento)
        texto += "<infEvento Id=\"ID" + (e.nProt.empty() ? std::string(15, '0') : e.nProt) + "\">" +
                 Elemento("tpAmb", "2") + Elemento("verAplic", kVerAplic) + Elemento("cOrgao", "41") +
                 Elemento("cStat", e.cStat) + Elemento("xMotivo", e.xMotivo) + Opcional("chMDFe", e.chMDFe) +
                 Opcional("tpEvento", e.tpEvento) + Opcional("nSeqEvento", e.nSeqEvento) +
                 Opcional("dhRegEvento", e.dhRegEvento) + Opcional("nProt", e.nProt) + "</infEvento>";
    return texto + "</retEventoMDFe>";
}

std::string ProcMDFe(const std::string& chMDFe, const std::string& nProt) {
    // Pairs the document with a protocol whose cStat is 100 and whose receipt time is fixed;
    // unlike the reply builders, an XML declaration precedes the root.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc xmlns=\"" + std::string(kNamespace) +
           "\" versao=\"3.00\">" + DocumentoMDFe(chMDFe) +
           InfProt(chMDFe, "2026-12-10T10:16:00-03:00", nProt, "100", "Autorizado o uso do MDF-e") + "</mdfeProc>";
}

std::string ProcEventoMDFe(const std::string& chMDFe, const EventoRegistrado& e) {
    // The signed event is followed by its registration, both built from the same EventoRegistrado
    // so Ids, codes and sequence agree.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoMDFe xmlns=\"" + std::string(kNamespace) +
           "\" versao=\"3.00\">" + EventoMDFe(chMDFe, e) + RegistroEvento(chMDFe, e) + "</procEventoMDFe>";
}

std::string ArquivoErro(const std::string& mensagem, bool mensagemSimples) {
    // A simple message is the text plus CRLF; otherwise it is wrapped in pipe-separated key and
    // value lines with an error code and stack trace.
    if (mensagemSimples) return mensagem + "\r\n";
    return "Versão UniNFe|5.0.0.0 - 01/12/2026\r\nErrorCode|0\r\nMessage|" + mensagem +
           "\r\nStackTrace|   at NFe.Service.Processa()\r\n";
}

// File names: the lot-number, event and procMDFe names prefix the key with "MDFe", the status name
// uses the bare key, and the processing name uses the receipt number.
std::string NomeNumeroLote(const std::string& chMDFe) { return "MDFe" + chMDFe + "-num-lot.xml"; }
std::string NomeRecibo(const std::string& lote) {
    std::string nome = lote;
    while (nome.size() < 15) nome = "0" + nome;
    return nome + "-rec.xml";
}
std::string NomeProcessamento(const std::string& nRec) { return nRec + "-pro-rec.xml"; }
std::string NomeSituacao(const std::string& chMDFe) { return chMDFe + "-sit.xml"; }
std::string NomeEvento(const std::string& chMDFe) { return "MDFe" + chMDFe + "-eve.xml"; }
std::string NomeProcMDFe(const std::string& chMDFe) { return "MDFe" + chMDFe + "-procMDFe.xml"; }
std::string NomeProcEventoMDFe(const std::string& chMDFe, const EventoRegistrado& e) {
    // Here the sequence has two digits, unlike the three in event Ids: "3" becomes "03".
    return chMDFe + "_" + e.tpEvento + "_" + Digitos(std::stoi(e.nSeqEvento), 2) + "-procEventoMDFe.xml";
}

std::string ChaveAcesso(const std::string& cnpj, int numero, int codigoNumerico) {
    std::string cnpj14 = cnpj;
    while (cnpj14.size() < 14) cnpj14 = "0" + cnpj14;
    // Forty-three digits before the check digit: cUF 41, the fixed 2612, the CNPJ, mod 58, serie
    // 001, a nine-digit number, a fixed 1 and an eight-digit code.
    std::string chave = "41" + std::string("2612") + cnpj14.substr(0, 14) + "58" + "001" + Digitos(numero, 9) + "1" +
                        Digitos(codigoNumerico, 8);
    // Check digit: modulus 11 with weights 2..9 from the right.
    int soma = 0, peso = 2;
    for (auto it = chave.rbegin(); it != chave.rend(); ++it) {
        // The rightmost digit is weighted 2, the next 3, up to 9 on the eighth from the right,
        // after which the weights start again at 2.
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    int resto = soma % 11;
    // Remainders 0 and 1 give digit 0; any other remainder r gives 11 - r, so a sum of 100 leaves
    // 1 and gives 0, while 103 leaves 4 and gives 7.
    int dv = (resto == 0 || resto == 1) ? 0 : 11 - resto;
    return chave + std::to_string(dv);
}

}   // namespace velmora::transmissor
