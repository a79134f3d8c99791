/*
 * Builds a fresh Firebird database for each test from the ERP schema script, as an embedded file
 * or through the server named by VELMORA_FB_SERVER. Every helper runs through one lazily opened
 * Session whose transaction is committed after each statement. Ids come from max+1 on the target
 * column, and the company, MDF-e and driver helpers return theirs so later calls can link rows
 * together. Close and MakeServerAccessible drop the session, and the next helper call opens it
 * again.
 */
#include "tests/support/TestDatabase.h"
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include "db/Tooling.h"
#include "db/Sql.h"

namespace velmora::test {

namespace {

std::string ReadSchema() {
    // VELMORA_SOURCE_DIR must be a string literal, since it is joined to the suffix by literal
    // concatenation.
    const std::string path = VELMORA_SOURCE_DIR "/tools/erp-schema.sql";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Quoted(const std::string& text) {
    std::string literal = "'";
    // Each single quote is doubled, so it's becomes 'it''s' as an SQL literal.
    for (char c : text) literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "'";
}

}   // namespace

std::string FirebirdServer() {
    const char* server = std::getenv("VELMORA_FB_SERVER");
    return server ? server : "";
}

Session::Session(const std::string& location)
    : connection("IBD_BancoDados", location, {.user = kDbUser, .password = kDbPassword}),
      transaction("IBT_BancoDados", connection, {.readCommitted = true, .recordVersion = true, .noWait = true}) {
    // Makes the transaction the connection's default one; it is the transaction that Exec and Row
    // commit.
    connection.SetDefaultTransaction(&transaction);
}

// path_ is built from dir_, which works only because dir_ is declared before path_ and so is
// constructed first.
TestDatabase::TestDatabase(Access access) : path_((dir_.path() / "ERP.FDB").string()) {
    if (access == Access::Server) {
        if (FirebirdServer().empty()) throw std::runtime_error("TestDatabase: VELMORA_FB_SERVER is not set");
        location_ = FirebirdServer() + ":" + path_;
    } else {
        location_ = path_;
    }
    db::CreateDatabase(location_, {.user = kDbUser, .password = kDbPassword});
    // Tables must be committed before rows can go into them.
    for (const std::string& statement : db::SplitSqlScript(ReadSchema())) Exec(statement);
}

TestDatabase::~TestDatabase() = default;

Session& TestDatabase::Helper() {
    // Created on first use and again after Close, so the connection opens only when a helper needs
    // it.
    if (!helper_) helper_ = std::make_unique<Session>(location_);
    return *helper_;
}

void TestDatabase::Close() { helper_.reset(); }

void TestDatabase::Exec(const std::string& sql) {
    Session& session = Helper();
    db::Query query(session.connection, "qryTeste");
    query.SetSQL(sql);
    query.ExecSQL();
    session.transaction.Commit();
}

std::vector<std::optional<std::string>> TestDatabase::Row(const std::string& sql) {
    Session& session = Helper();
    db::Query query(session.connection, "qryTeste");
    query.SetSQL(sql);
    query.Open();
    // Ending the transaction keeps nothing of ours pinned between helpers.
    session.transaction.Commit();
    std::vector<std::optional<std::string>> row;
    // No row yields an empty vector, which Value turns into nullopt.
    if (query.IsEmpty()) return row;
    for (size_t i = 0; i < db::QueryRows::FieldCount(query); ++i) {
        const db::Field field = db::QueryRows::FieldByIndex(query, i);
        row.push_back(field.IsNull() ? std::nullopt : std::optional(field.AsString()));
    }
    return row;
}

std::optional<std::string> TestDatabase::Value(const std::string& sql) {
    auto row = Row(sql);
    return row.empty() ? std::nullopt : row.front();
}

int TestDatabase::NextId(const std::string& table, const std::string& column) {
    // coalesce makes an empty table start at 1; with ids 1 and 4 present the next is 5, not 2. The
    // sum is never null, so the dereference always has a value.
    return std::stoi(*Value("select coalesce(max(" + column + "), 0) + 1 from " + table));
}

void TestDatabase::AddVersionColumns(const std::optional<std::string>& versao, std::optional<int> scriptRodado) {
    // Each alter goes through its own Exec and is committed before the update uses the new
    // columns.
    Exec("alter table tab_parametro add script_rodado integer");
    Exec("alter table tab_parametro add VERSAO_ERP varchar(30)");
    Exec("update tab_parametro set VERSAO_ERP = " + (versao ? Quoted(*versao) : "null") +
         ", script_rodado = " + (scriptRodado ? std::to_string(*scriptRodado) : "null"));
}

void TestDatabase::SetRootFolder(const std::string& folder) {
    Exec("update tab_parametro set NM_CAMINHO_RAIZ_MDFE = " + Quoted(folder));
}

void TestDatabase::AddUpdateLog(int number) {
    const int id = NextId("mov_log_atualizacao", "id_log_atualizacao");
    Exec("insert into mov_log_atualizacao (id_log_atualizacao, no_log_atualizacao) values (" + std::to_string(id) +
         ", " + std::to_string(number) + ")");
}

int TestDatabase::AddCompany(const std::string& cnpj, const std::string& emitsMdfe) {
    const int id = NextId("cad_pessoa", "id_pessoa");
    // id_empresa is the person record's owner in a multi-company ERP: never
    // the company's own id here (the first company has none, each later one
    // names the company before it), so that a look-up through the wrong
    // column finds nothing, or another company's records.
    const std::string owner = id > 1 ? std::to_string(id - 1) : "null";
    Exec("insert into cad_pessoa (id_pessoa, id_empresa, nm_pessoa, no_cnpj_cpf, st_emitente_mdfe) values (" +
         std::to_string(id) + ", " + owner + ", " + Quoted("Empresa " + std::to_string(id)) + ", " + Quoted(cnpj) +
         ", " + Quoted(emitsMdfe) + ")");
    return id;
}

namespace {

std::string KeyDigits(const std::string& key) {
    std::string digits = key.starts_with("MDFe") ? key.substr(4) : key;
    if (digits.size() != 44 || digits.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("AddMdfe: an access key has 44 digits: " + key);
    return digits;
}

}   // namespace

int TestDatabase::AddMdfe(int companyId, const std::string& key) {
    // cUF(2) AAMM(4) CNPJ(14) mod(2) serie(3) nMDF(9) tpEmis(1) cMDF(8) cDV(1)
    const std::string digits = KeyDigits(key);
    // Offsets follow the layout above: nMDF is digits 25 to 33 and cMDF digits 35 to 42, skipping
    // tpEmis at 34; stoi drops leading zeros, so 000000123 gives 123.
    return AddMdfe(companyId, digits, std::stoi(digits.substr(25, 9)), std::stoi(digits.substr(35, 8)));
}

int TestDatabase::AddMdfe(int companyId, const std::string& key, int number, int numericCode) {
    const std::string digits = KeyDigits(key);
    const int id = NextId("mov_mdf", "id_mdf");
    // mov_mdf goes in first and mov_mdfe reuses its id_mdf; each Exec commits separately.
    Exec("insert into mov_mdf (id_mdf, id_empresa, NO_DOC_MDF) values (" + std::to_string(id) + ", " +
         std::to_string(companyId) + ", " + std::to_string(number) + ")");
    // The key is stored with the MDFe prefix whether or not the caller gave one.
    Exec("insert into mov_mdfe (id_mdf, NO_COD_NUMERICO_MDFE, cd_chave_acesso_mdfe) values (" + std::to_string(id) +
         ", " + std::to_string(numericCode) + ", " + Quoted("MDFe" + digits) + ")");
    return id;
}

int TestDatabase::AddDriver(int mdfId, std::optional<int> eventSequence) {
    const int id = NextId("MOV_MDF_CONDUTOR", "id_mdf_condutor");
    Exec("insert into MOV_MDF_CONDUTOR (id_mdf_condutor, id_mdf, no_seq_evento, nm_condutor) values (" +
         std::to_string(id) + ", " + std::to_string(mdfId) + ", " +
         (eventSequence ? std::to_string(*eventSequence) : "null") + ", " + Quoted("Condutor " + std::to_string(id)) +
         ")");
    return id;
}

void TestDatabase::MakeServerAccessible() {
    // Closing first releases this process's hold on the file before ownership moves; a later
    // helper call on an embedded fixture reopens it in-process through the file path.
    Close();
    const passwd* user = getpwnam("firebird");
    // Throws when no firebird user exists or either call fails; after a failed chmod the new owner
    // set by chown stays.
    if (!user || chown(path_.c_str(), user->pw_uid, user->pw_gid) != 0 || chmod(path_.c_str(), 0660) != 0)
        throw std::runtime_error("cannot hand " + path_ + " to user firebird");
}

}   // namespace velmora::test
