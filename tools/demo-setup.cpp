// The demo's workstation in one folder, for scripts/demo.sh:
//
//   demo-setup prepare <folder> <erp-schema.sql>
//       Sistema/velmoraempresa.ini   the ERP's local INI, pointing at
//       Dados/velmoraempresa.ini     the server configuration (embedded database)
//       Dados/ERP.FDB                the ERP database: companies and MDF-e records
//       Troca/                       the exchange root named in tab_parametro
//   demo-setup drop <folder>
//       the transmitter's answers for some of those MDF-e, in the companies'
//       return folders, as the transmitter writes them
//   demo-setup report <folder>
//       what the monitor wrote into the MDF-e records
//
// The keys are made from fixed numbers, so "drop" needs no database: the
// embedded database is held by the monitor while it runs.
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "db/Tooling.h"
#include "db/Database.h"
#include "db/Sql.h"
#include "processors/Pastas.h"
#include "platform/Locale.h"
#include "tools/transmissor/Documentos.h"

namespace fs = std::filesystem;
namespace doc = velmora::transmissor;
using namespace velmora;

namespace {

// The same pair creates the database in Prepare and opens every Session, so the database and the
// sessions that use it always agree on credentials.
constexpr const char* kUser = "sysdba";
constexpr const char* kPassword = "quarzbell";

// Nothing stores the key: Prepare and Drop each rebuild it from this number and code plus the
// company's CNPJ, so both commands derive the same key from this table.
struct Mdfe {
    int numero;
    int codigo;   // the key's numeric code
};

// emitsMdfe goes into cad_pessoa.st_emitente_mdfe as written: "S" for the first two companies, "N"
// for the third.
struct Company {
    const char* cnpj;
    const char* emitsMdfe;
    std::vector<Mdfe> mdfes;
};

// Two companies that emit MDF-e, one that does not (the monitor leaves its
// folder alone).
const std::vector<Company> kCompanies = {
    {"11222333000181", "S", {{101, 10101010}, {102, 10202020}, {103, 10303030}}},
    {"44555666000172", "S", {{201, 20101010}, {202, 20202020}}},
    {"77888999000163", "N", {{301, 30101010}}},
};

// Prepare stores this key with an "MDFe" prefix in mov_mdfe; Drop uses it bare in file names and
// contents.
std::string Key(const Company& company, const Mdfe& mdfe) {
    return doc::ChaveAcesso(company.cnpj, mdfe.numero, mdfe.codigo);
}

// Builds an SQL text literal by doubling each single quote, e.g. O'Hara becomes 'O''Hara'; every
// text value spliced into a statement goes through it.
std::string Quoted(const std::string& text) {
    std::string literal = "'";
    for (char c : text) literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "'";
}

// Makes the folder absolute and normalised and ends it in '/', e.g. "demo/Dados" run from /tmp
// gives "/tmp/demo/Dados/". Callers append file names directly, so the slash is required.
std::string WithSlash(fs::path folder) {
    std::string text = fs::absolute(folder).lexically_normal().string();
    return text.ends_with('/') ? text : text + "/";
}

// Creates the parent folders first; a failed open or write is only detected after the write and
// throws, which main turns into exit code 1.
void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A missing or unreadable file throws before anything is read, so Prepare stops before creating
// any rows.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A session set up like the monitor's.
struct Session {
    explicit Session(const std::string& location)
        : connection("IBD_Demo", location, {.user = kUser, .password = kPassword}),
          transaction("IBT_Demo", connection, {.readCommitted = true, .recordVersion = true, .noWait = true}) {
        connection.SetDefaultTransaction(&transaction);
    }
    // Each statement is committed on its own. A failure part-way through leaves the earlier
    // statements committed, which is why Prepare deletes the database file before rebuilding it.
    void Exec(const std::string& sql) {
        db::Query query(connection, "qryDemo");
        query.SetSQL(sql);
        query.ExecSQL();
        transaction.Commit();   // the schema's tables must exist before rows go in
    }
    // The transaction is declared after the connection, so it is built after it and destroyed
    // before it; the constructor passes the connection to it.
    db::Connection connection;
    db::Transaction transaction;
};

// Prepare and Report both open the database through this, e.g. folder "demo" run from /tmp gives
// "/tmp/demo/Dados/ERP.FDB".
std::string DatabasePath(const fs::path& folder) { return WithSlash(folder / "Dados") + "ERP.FDB"; }
// The trailing '/' lets Drop treat this text as the prefix of every path it writes and strip
// exactly root.size() characters when printing.
std::string ExchangeRoot(const fs::path& folder) { return WithSlash(folder / "Troca"); }

void Prepare(const fs::path& folder, const fs::path& schema) {
    const std::string dados = WithSlash(folder / "Dados");
    fs::create_directories(folder / "Sistema");
    fs::create_directories(dados);
    fs::create_directories(ExchangeRoot(folder));

    // The ERP's INI files are Windows files: CRLF line ends.
    WriteFile(folder / "Sistema" / "velmoraempresa.ini",
              "[IniServidor]\r\nnomearquivo=" + dados + "velmoraempresa.ini\r\n");
    // The path value is the Dados folder with its trailing '/', and name holds the file name
    // separately.
    WriteFile(fs::path(dados) / "velmoraempresa.ini",
              "[Database]\r\nServidor=\r\npath=" + dados + "\r\nname=ERP.FDB\r\n");

    const std::string database = DatabasePath(folder);
    // Deleting any earlier database makes a second "prepare" start from empty tables instead of
    // failing on existing ids.
    if (fs::exists(database)) fs::remove(database);
    db::CreateDatabase(database, {.user = kUser, .password = kPassword});
    Session session(database);
    for (const std::string& statement : db::SplitSqlScript(ReadFile(schema))) session.Exec(statement);
    // The update has no where clause, so it sets every tab_parametro row. If the schema inserts no
    // row there, nothing changes.
    session.Exec("update tab_parametro set NM_CAMINHO_RAIZ_MDFE = " + Quoted(ExchangeRoot(folder)));

    // Ids are counted from 1 in kCompanies order: companies 1 to 3 and MDF-e 1 to 6.
    int idPessoa = 0, idMdf = 0;
    for (const Company& company : kCompanies) {
        const int id = ++idPessoa;
        // id_empresa points at the previous company (2 → 1, 3 → 2) and is null for the first.
        session.Exec("insert into cad_pessoa (id_pessoa, id_empresa, nm_pessoa, no_cnpj_cpf, st_emitente_mdfe) "
                     "values (" +
                     std::to_string(id) + ", " + (id > 1 ? std::to_string(id - 1) : "null") + ", " +
                     Quoted("Transportadora Demonstração " + std::to_string(id)) + ", " + Quoted(company.cnpj) + ", " +
                     Quoted(company.emitsMdfe) + ")");
        for (const Mdfe& mdfe : company.mdfes) {
            const int mdf = ++idMdf;
            session.Exec("insert into mov_mdf (id_mdf, id_empresa, NO_DOC_MDF) values (" + std::to_string(mdf) + ", " +
                         std::to_string(id) + ", " + std::to_string(mdfe.numero) + ")");
            // mov_mdfe shares id_mdf with its mov_mdf row and keeps the numeric code beside the
            // prefixed key.
            session.Exec("insert into mov_mdfe (id_mdf, NO_COD_NUMERICO_MDFE, cd_chave_acesso_mdfe) values (" +
                         std::to_string(mdf) + ", " + std::to_string(mdfe.codigo) + ", " +
                         Quoted("MDFe" + Key(company, mdfe)) + ")");
        }
    }
    // With the table above this prints 3 companies and 6 MDF-e records.
    std::cout << "database " << database << ": " << kCompanies.size() << " companies, " << idMdf
              << " MDF-e records; exchange root " << ExchangeRoot(folder) << "\n";
}

void Drop(const fs::path& folder) {
    const std::string root = ExchangeRoot(folder);
    // The authorised documents go under a yyyymm folder of the current date, e.g. year 2026 and
    // month 3 give "202603"; setfill stays set while setw applies to one field.
    const auto now = platform::Now();
    std::ostringstream yearMonth;
    yearMonth << std::setfill('0') << std::setw(4) << now.year << std::setw(2) << now.month;

    auto returnFolder = [&](const Company& c) { return MontaCaminho(FolderKind::Retorno, root, c.cnpj); };
    // Paths built here use '\' separators. Each one becomes '/' before writing, and the printed
    // name drops the root prefix.
    auto put = [&](const std::string& windowsPath, const std::string& content) {
        std::string native = windowsPath;
        for (char& ch : native)
            if (ch == '\\') ch = '/';
        WriteFile(native, content);
        std::cout << "  " << native.substr(root.size()) << "\n";
    };

    const Company& a = kCompanies[0];
    const Company& b = kCompanies[1];
    const Company& c = kCompanies[2];

    // Authorisations: the processing result, and the authorised document the
    // printing step looks for.
    int receipt = 1;
    // Covers the first MDF-e of each emitting company (101 and 202 are not here; 101 and 201 are).
    // Receipt 1 gives nRec "419000000000001" and nProt "941260000000001", 15 digits only while
    // receipt stays below 10.
    for (auto [company, mdfe] : {std::pair{&a, a.mdfes[0]}, std::pair{&b, b.mdfes[0]}}) {
        doc::Processamento p;
        p.chMDFe = Key(*company, mdfe);
        p.nRec = "41900000000000" + std::to_string(receipt);
        p.nProt = "94126000000000" + std::to_string(receipt);
        ++receipt;
        put(returnFolder(*company) + doc::NomeProcessamento(p.nRec), doc::RetornoProcessamento(p));
        put(MontaCaminho(FolderKind::Autorizados, root, company->cnpj) + yearMonth.str() + "\\" +
                doc::NomeProcMDFe(p.chMDFe),
            doc::ProcMDFe(p.chMDFe, p.nProt));
    }

    // A status query that finds the MDF-e authorised.
    doc::Situacao s;
    // The indexes rely on kCompanies: a has three MDF-e (101 to 103), b two, c one.
    s.chMDFe = Key(a, a.mdfes[1]);
    s.nProt = "941260000000010";
    put(returnFolder(a) + doc::NomeSituacao(s.chMDFe), doc::RetConsSitMDFe(s));

    // A closing and a cancellation, both registered.
    doc::Evento closing;
    closing.chMDFe = Key(a, a.mdfes[2]);
    closing.tpEvento = "110112";
    closing.nProt = "941260000000020";
    put(returnFolder(a) + doc::NomeEvento(closing.chMDFe), doc::RetEventoMDFe(closing));
    doc::Evento cancellation;
    cancellation.chMDFe = Key(b, b.mdfes[1]);
    cancellation.tpEvento = "110111";
    cancellation.nProt = "941260000000021";
    put(returnFolder(b) + doc::NomeEvento(cancellation.chMDFe), doc::RetEventoMDFe(cancellation));

    // The company that emits no MDF-e: its answer stays where it is.
    doc::Processamento ignored;
    // The receipt number differs from 1 and 2, so this file's name does not clash with the other
    // processing results.
    ignored.chMDFe = Key(c, c.mdfes[0]);
    ignored.nRec = "419000000000009";
    put(returnFolder(c) + doc::NomeProcessamento(ignored.nRec), doc::RetornoProcessamento(ignored));
}

// Rows come in id_mdf order, so they follow the order Prepare inserted them. Every column is
// shown, with NULL as "-".
void Report(const fs::path& folder) {
    Session session(DatabasePath(folder));
    db::Query query(session.connection, "qryDemo");
    query.SetSQL("select pe.no_cnpj_cpf, mm.NO_DOC_MDF, md.NO_PROTOCOLO_MDFE, md.CD_ST_MDFE, md.DH_PROCESSA_MDFE, "
                 "md.NO_PROTOCOLO_ENC_MDFE, md.CD_ST_ENC_MDFE, md.NO_PROTOCOLO_CAN_MDFE, md.CD_ST_CAN_MDFE "
                 "from mov_mdf mm join mov_mdfe md on md.id_mdf = mm.id_mdf join cad_pessoa pe on pe.id_pessoa = "
                 "mm.id_empresa order by mm.id_mdf");
    query.Open();
    auto cell = [&](const char* column) {
        db::Field f = query.FieldByName(column);
        return f.IsNull() ? std::string("-") : f.AsString();
    };
    // std::left stays in effect for every row below. The last status column has no width because
    // it ends the line.
    std::cout << std::left << std::setw(16) << "CNPJ" << std::setw(6) << "MDF" << std::setw(17) << "protocolo"
              << std::setw(6) << "st" << std::setw(26) << "processado" << std::setw(17) << "encerramento"
              << std::setw(6) << "st" << std::setw(17) << "cancelamento"
              << "st\n";
    for (; !query.Eof(); query.Next()) {
        std::cout << std::setw(16) << cell("no_cnpj_cpf") << std::setw(6) << cell("NO_DOC_MDF") << std::setw(17)
                  << cell("NO_PROTOCOLO_MDFE") << std::setw(6) << cell("CD_ST_MDFE") << std::setw(26)
                  << cell("DH_PROCESSA_MDFE") << std::setw(17) << cell("NO_PROTOCOLO_ENC_MDFE") << std::setw(6)
                  << cell("CD_ST_ENC_MDFE") << std::setw(17) << cell("NO_PROTOCOLO_CAN_MDFE") << cell("CD_ST_CAN_MDFE")
                  << "\n";
    }
    // Commits only to end the read transaction before the session closes.
    session.transaction.Commit();
}

// Exit code 2 marks bad usage, apart from 1 for a failed command.
int Usage() {
    std::cerr << "usage: demo-setup prepare <folder> <erp-schema.sql>\n"
                 "       demo-setup drop <folder>\n"
                 "       demo-setup report <folder>\n";
    return 2;
}

}   // namespace

int main(int argc, char** argv) {
    // "prepare" needs exactly the schema argument as well; "drop" and "report" take only the
    // folder. Any other count or command prints the usage.
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const fs::path folder = argv[2];
    try {
        if (command == "prepare" && argc == 4) Prepare(folder, argv[3]);
        else if (command == "drop" && argc == 3) Drop(folder);
        else if (command == "report" && argc == 3) Report(folder);
        else return Usage();
    } catch (const std::exception& e) {
        // Every exception from a command is reported with the command name and gives exit code 1.
        std::cerr << "demo-setup " << command << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
