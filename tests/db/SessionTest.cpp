// The database layer against a real embedded Firebird database: reading by
// column name, the one transaction with its commit retaining, reconnecting,
// locks and Firebird's error texts.
#include <chrono>
#include <gtest/gtest.h>
#include "db/Tooling.h"
#include "db/Database.h"
#include "tests/support/TestDatabase.h"

namespace velmora::test {
namespace {

using db::DatabaseError;
using db::Query;

// Each test gets a fresh database with one company and one MDF-e record. session_ is built from
// erp_.Location(), so erp_ must stay declared before it.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        company_ = erp_.AddCompany("11222333000181");
        // mdf_ is the key of the record most tests touch in their where clauses.
        mdf_ = erp_.AddMdfe(company_, "31111111111111111111111111111111111111111112");
    }

    // Runs an update the way the processors do: the statement, then
    // " commit retain" as a statement of its own.
    void Update(Query& query, const std::string& sql) {
        // Close first so a query left open by an earlier Open can take new SQL. The second Close
        // lets the same object run the commit as a separate statement.
        query.Close();
        query.SetSQL(sql);
        query.ExecSQL();
        query.Close();
        // The commit is sent as SQL text, not through the Transaction object. Later tests show
        // that it publishes the change and keeps the transaction active.
        query.SetSQL(" commit retain");
        query.ExecSQL();
    }

    // Constructed before session_, whose initializer reads its location.
    TestDatabase erp_;
    Session session_{erp_.Location()};
    int company_ = 0;
    int mdf_ = 0;
};

TEST_F(SessionTest, OpenReadsEveryRowAndColumnsByNameInAnyLetterCase) {
    // The "N" argument adds a second company, so there is a row after the first for Next and Eof
    // to walk to.
    erp_.AddCompany("44555666000199", "N");
    Query query(session_.connection, "qryPesquisa", &session_.transaction);
    query.SetSQL(" select pe.id_pessoa, pe.no_cnpj_cpf as Cnpj, pe.st_emitente_mdfe"
                 " from cad_pessoa pe order by pe.id_pessoa");
    query.Open();

    EXPECT_TRUE(session_.connection.Connected());
    // Counted right after Open, before any Next, and both rows are included.
    ASSERT_EQ(db::QueryRows::RecordCount(query), 2u);
    EXPECT_EQ(query.FieldByName("ID_PESSOA").AsInteger(), company_);
    EXPECT_EQ(query.FieldByName("cnpj").AsString(), "11222333000181");
    EXPECT_EQ(query.FieldByName("St_Emitente_Mdfe").AsString(), "S");
    query.Next();
    EXPECT_EQ(query.FieldByName("CnPj").AsString(), "44555666000199");
    // After one Next the second row is current and Eof is still false. Only moving past the last
    // row sets it.
    EXPECT_FALSE(query.Eof());
    query.Next();
    EXPECT_TRUE(query.Eof());

    // Once a column is aliased as Cnpj, its table name is no longer found, so FieldByName throws
    // instead of returning an empty field.
    EXPECT_THROW(query.FieldByName("no_cnpj_cpf"), Error);   // aliased away
}

TEST_F(SessionTest, ColumnsOfEveryTypeArriveAsTheServersText) {
    // A day-first dotted literal, 10.03.2015 14:25:30, reads back below as 2015-03-10
    // 14:25:30.0000.
    erp_.Exec("update mov_mdfe set no_recibo_mdfe = 941230001219027, qt_media_resposta_mdfe = -3,"
              " dh_recebto_mdfe = '10.03.2015 14:25:30' where id_mdf = " +
              std::to_string(mdf_));
    erp_.Exec("update tab_parametro set NM_CAMINHO_RAIZ_MDFE = 'C:\\Dados\\MDFe\\'");
    struct Case {
        std::string expression;
        std::string text;
    };
    // Each case pairs an expression with the exact text AsString must give. For example,
    // numeric(9,2) keeps two decimals, so 12.5 gives "12.50"; char(4) keeps its padding, so "AB"
    // gives "AB  "; and a null timestamp gives "".
    const Case cases[] = {
        {"md.no_recibo_mdfe", "941230001219027"},
        {"md.qt_media_resposta_mdfe", "-3"},
        {"md.dh_recebto_mdfe", "2015-03-10 14:25:30.0000"},
        {"cast(md.dh_recebto_mdfe as date)", "2015-03-10"},
        {"cast(12.5 as numeric(9,2))", "12.50"},
        {"md.cd_chave_acesso_mdfe", "MDFe31111111111111111111111111111111111111111112"},
        {"(select NM_CAMINHO_RAIZ_MDFE from tab_parametro)", "C:\\Dados\\MDFe\\"},
        {"cast('AB' as char(4))", "AB  "},
        // Dates and times are written here, not by the server: days around
        // a leap day and far from 1858, ten-thousandths of a second.
        {"cast('14:25:30.1234' as time)", "14:25:30.1234"},
        {"timestamp '2024-02-29 23:59:59.9999'", "2024-02-29 23:59:59.9999"},
        {"date '1858-11-16'", "1858-11-16"},
        {"date '2100-03-01'", "2100-03-01"},
        {"cast(null as timestamp)", ""},
    };
    Query query(session_.connection, "qryPesquisa", &session_.transaction);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // One Query object serves every case, so the previous result is closed before new SQL is
        // set.
        query.Close();
        query.SetSQL(" select " + c.expression +
                     " as valor from mov_mdfe md where md.id_mdf = " + std::to_string(mdf_));
        query.Open();
        EXPECT_EQ(query.FieldByName("valor").AsString(), c.text);
    }
}

// More columns than the client is first asked to describe: the rest are
// described again and read like the first ones, by name.
TEST_F(SessionTest, AStatementOfManyColumnsReadsEveryOne) {
    std::string columns;
    // Builds "1 as c1, 2 as c2, …, 70 as c70", so every column reads back its own number.
    for (int i = 1; i <= 70; ++i) columns += (i > 1 ? ", " : "") + std::to_string(i) + " as c" + std::to_string(i);
    Query query(session_.connection, "qryPesquisa", &session_.transaction);
    query.SetSQL(" select " + columns + " from rdb$database");
    query.Open();
    EXPECT_EQ(db::QueryRows::FieldCount(query), 70u);
    // Checks the first and last columns and the two around 32.
    for (int i : {1, 32, 33, 70}) EXPECT_EQ(query.FieldByName("c" + std::to_string(i)).AsInteger(), i);
}

TEST_F(SessionTest, TextInTheAnsiCodePageIsDecoded) {
    // The ERP's clients write Windows-1252: "São Paulo" with ã as one byte.
    erp_.Exec("update tab_parametro set NM_CAMINHO_RAIZ_MDFE = cast(x'53E36F205061756C6F' as varchar(20))");
    Query query(session_.connection, "qryPastaMDFe");
    query.SetSQL(" select NM_CAMINHO_RAIZ_MDFE from tab_parametro");
    query.Open();
    // AsString returns UTF-8, so the stored one-byte letter comes back as a two-byte sequence.
    EXPECT_EQ(query.FieldByName("NM_CAMINHO_RAIZ_MDFE").AsString(), "S\xC3\xA3o Paulo");
}

TEST_F(SessionTest, NullsAndMissingRowsReadAsEmptyTextAndZero) {
    Query query(session_.connection, "qryPesquisa", &session_.transaction);
    query.SetSQL(" select md.NO_LOTE_MDFE, md.cd_chave_acesso_mdfe from mov_mdfe md where md.id_mdf = " +
                 std::to_string(mdf_));
    query.Open();
    ASSERT_FALSE(query.IsEmpty());
    // The column is null for this record, and IsNull says so. AsString and AsInteger then give ""
    // and 0 instead of throwing.
    EXPECT_TRUE(query.FieldByName("NO_LOTE_MDFE").IsNull());
    EXPECT_EQ(query.FieldByName("NO_LOTE_MDFE").AsString(), "");
    EXPECT_EQ(query.FieldByName("NO_LOTE_MDFE").AsInteger(), 0);

    query.Close();
    // No key equals 'MDFe0', so the join returns no rows.
    query.SetSQL(" select mm.id_mdf, md.cd_chave_acesso_mdfe from mov_mdf mm inner join mov_mdfe md"
                 " on (mm.id_mdf = md.id_mdf) where md.cd_chave_acesso_mdfe = 'MDFe0'");
    query.Open();
    EXPECT_TRUE(query.IsEmpty());
    EXPECT_TRUE(query.Eof());
    // On an empty result FieldByName still finds the column by name and reads 0 or "", so a lookup
    // can be read without first testing IsEmpty.
    EXPECT_EQ(query.FieldByName("id_mdf").AsInteger(), 0);
    EXPECT_EQ(query.FieldByName("cd_chave_acesso_mdfe").AsString(), "");
}

// The monitor frees the transaction and then the connection; tests and
// error paths may do it the other way round. Either way the survivor must
// not reach the freed object, and the open work is committed.
TEST(SessionObjectsTest, EitherSessionObjectMayBeFreedFirst) {
    TestDatabase erp;
    for (const bool transactionFirst : {true, false}) {
        SCOPED_TRACE(transactionFirst ? "transaction first" : "connection first");
        // Built without Session, so each object can be freed on its own through its unique_ptr.
        auto connection = std::make_unique<db::Connection>(
            "IBD_BancoDados", erp.Location(), db::ConnectionOptions{.user = "sysdba", .password = "quarzbell"});
        auto transaction = std::make_unique<db::Transaction>("IBT_BancoDados", *connection, db::TransactionOptions{});
        // The update below gets no transaction argument, so it runs in the default transaction set
        // here.
        connection->SetDefaultTransaction(transaction.get());
        const std::string folder = transactionFirst ? "A\\" : "B\\";
        Query update(*connection, "qryUpdate");
        update.SetSQL(" update tab_parametro set NM_CAMINHO_RAIZ_MDFE = '" + folder + "'");
        update.ExecSQL();

        if (transactionFirst) {
            // Freeing the transaction clears the connection's default pointer. The next ExecSQL
            // therefore has nothing to run in and throws.
            transaction.reset();
            EXPECT_EQ(connection->DefaultTransaction(), nullptr);
            EXPECT_THROW(update.ExecSQL(), Error);   // no transaction left to run in
            connection.reset();
        } else {
            // Freeing the connection leaves the transaction inactive and detached, so destroying
            // it afterwards reaches nothing freed.
            connection.reset();
            EXPECT_FALSE(transaction->Active());
            EXPECT_EQ(transaction->DefaultDatabase(), nullptr);
            transaction.reset();
        }
        // Read through the TestDatabase's own access: the update is visible, so it was committed
        // in either order.
        EXPECT_EQ(erp.Value("select NM_CAMINHO_RAIZ_MDFE from tab_parametro"), folder);
    }
}

TEST_F(SessionTest, TheServerSeesTheSessionItsOptionsAskFor) {
    // sysdba without a role and without a character set of its own (text
    // comes as the bytes stored), statements in dialect 3, and a read-write
    // transaction that reads committed record versions and never waits.
    const std::string ownTransaction = " from mon$transactions t where t.mon$transaction_id = current_transaction";
    struct Case {
        std::string expression, value;
    };
    const Case cases[] = {
        {"current_user", "SYSDBA"},
        {"current_role", "NONE"},
        {"(select trim(c.rdb$character_set_name) from mon$attachments a join rdb$character_sets c"
         " on c.rdb$character_set_id = a.mon$character_set_id where a.mon$attachment_id = current_connection)",
         "NONE"},
        {"1/2", "0"},   // dialect 1 would divide to 0.5
        {"rdb$get_context('SYSTEM', 'ISOLATION_LEVEL')", "READ COMMITTED"},
        {"(select t.mon$isolation_mode" + ownTransaction + ")", "2"},   // read committed, record version
        {"(select t.mon$lock_timeout" + ownTransaction + ")", "0"},     // no wait
        {"(select t.mon$read_only" + ownTransaction + ")", "0"},
    };
    Query query(session_.connection, "qryPesquisa", &session_.transaction);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        query.Close();
        query.SetSQL(" select " + c.expression + " as valor from rdb$database");
        query.Open();
        EXPECT_EQ(query.FieldByName("valor").AsString(), c.value);
    }
}

TEST_F(SessionTest, AnAttachmentEndedOnTheServerIsLostButNotOutOfReach) {
    Query read(session_.connection, "qryEmpresa");
    read.SetSQL(" select pe.no_cnpj_cpf from cad_pessoa pe");
    read.Open();
    // An administrator ends every attachment but his own.
    erp_.Exec("delete from mon$attachments where mon$attachment_id <> current_connection and mon$system_flag = 0");

    // DatabaseUnreachable is caught first and fails the test. Only ConnectionLost, reported under
    // the type name EDatabaseError, passes.
    try {
        read.Open();
        FAIL() << "a statement ran on an ended attachment";
    } catch (const db::DatabaseUnreachable& e) {
        FAIL() << "taken for an unreachable database: " << e.Message();
    } catch (const db::ConnectionLost& e) {
        EXPECT_STREQ(e.TypeName(), "EDatabaseError");
    }
    // Nothing is left to commit or detach; the next statement connects again.
    EXPECT_NO_THROW(session_.connection.Disconnect());
    // No Connect call: after Disconnect, Open connects again with the kept parameters.
    read.Open();
    EXPECT_EQ(read.FieldByName("no_cnpj_cpf").AsString(), "11222333000181");
}

TEST(FieldTest, AsIntegerTakesOnlyWholeNumbersOfThirtyTwoBits) {
    struct Case {
        std::string text;
        int32_t value;
    };
    // Leading zeros, a plus sign, surrounding blanks and both ends of the 32-bit range are
    // accepted. Writing -2147483647 - 1 spells the minimum without overflowing a literal.
    const Case good[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"0042", 42},
        {" 13 ", 13},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const Case& c : good) EXPECT_EQ(db::Field(c.text).AsInteger(), c.value) << c.text;

    // A fraction, one past either end of the range, empty text, letters, exponent form, trailing
    // letters, two signs and a fifteen-digit number must all be refused.
    const std::string bad[] = {"12.5", "2147483648", "-2147483649", "", "abc", "1e3", "12a", "+-1", "941230001219027"};
    for (const std::string& text : bad) {
        try {
            db::Field(text).AsInteger();
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Error& e) {
            // The message quotes the text as given, so "12a" gives "'12a' is not a valid integer
            // value".
            EXPECT_EQ(e.Message(), "'" + text + "' is not a valid integer value");
        }
    }
    // A default-built Field reads as 0, while the empty-text Field above throws.
    EXPECT_EQ(db::Field().AsInteger(), 0);
}

TEST_F(SessionTest, CommitRetainShowsTheChangeToOtherConnectionsAndKeepsTheTransaction) {
    Query update(session_.connection, "qryUpdate", &session_.transaction);
    const std::string where = " where id_mdf = " + std::to_string(mdf_);
    update.SetSQL(" update mov_mdfe set NO_LOTE_MDFE = 123" + where);
    update.ExecSQL();
    // Not yet committed, so another connection still sees null.
    EXPECT_EQ(erp_.Value("select NO_LOTE_MDFE from mov_mdfe" + where), std::nullopt);

    update.Close();
    update.SetSQL(" commit retain");
    update.ExecSQL();
    EXPECT_EQ(erp_.Value("select NO_LOTE_MDFE from mov_mdfe" + where), "123");
    EXPECT_TRUE(session_.transaction.Active());

    // The same transaction goes on and sees other connections' commits.
    erp_.Exec("update mov_mdfe set CD_ST_MDFE = 100" + where);
    Query read(session_.connection, "qryPesquisa", &session_.transaction);
    read.SetSQL(" select CD_ST_MDFE from mov_mdfe" + where);
    read.Open();
    // The kept transaction reads committed versions, so it sees the other connection's 100 without
    // restarting.
    EXPECT_EQ(read.FieldByName("CD_ST_MDFE").AsString(), "100");
    Update(update, " update mov_mdfe set NO_LOTE_MDFE = 124" + where);
    EXPECT_EQ(erp_.Value("select NO_LOTE_MDFE from mov_mdfe" + where), "124");
}

TEST_F(SessionTest, APlainCommitStatementEndsTheTransactionAndTheNextStatementStartsAnother) {
    Query update(session_.connection, "qryUpdate", &session_.transaction);
    update.SetSQL(" update mov_mdfe set NO_LOTE_MDFE = 7");
    update.ExecSQL();
    update.SetSQL(" commit");
    update.ExecSQL();
    // A plain commit ends the transaction instead of retaining it.
    EXPECT_FALSE(session_.transaction.Active());
    EXPECT_EQ(erp_.Value("select NO_LOTE_MDFE from mov_mdfe"), "7");
    update.SetSQL(" update mov_mdfe set NO_LOTE_MDFE = 8");
    // ExecSQL starts a new transaction by itself, and no explicit start is needed.
    update.ExecSQL();
    EXPECT_TRUE(session_.transaction.Active());
}

TEST_F(SessionTest, TheTransactionsOwnCommitRetainingCommitsDdlForLaterStatements) {
    // The version bookkeeping adds columns and fills them in one transaction.
    Query query(session_.connection, "qryVersao");
    query.SetSQL("alter table tab_parametro add script_rodado integer");
    query.ExecSQL();
    query.Close();
    query.SetSQL("alter table tab_parametro add VERSAO_ERP varchar(30)");
    query.ExecSQL();
    // The new columns are committed before the update below refers to them.
    session_.transaction.CommitRetaining();
    erp_.AddUpdateLog(7);
    erp_.AddUpdateLog(9);
    query.Close();
    query.SetSQL(
        " update tab_parametro a set a.script_rodado = (select max(a.no_log_atualizacao) from mov_log_atualizacao a)");
    query.ExecSQL();
    session_.transaction.CommitRetaining();

    EXPECT_EQ(erp_.Value("select script_rodado from tab_parametro"), "9");
    query.Close();
    // The column's row in RDB$RELATION_FIELDS shows the DDL is committed, even though the keywords
    // are written in mixed case.
    query.SetSQL(" sELECT r.* FROM RDB$RELATION_fields r  where  r.RDB$relation_name = 'TAB_PARAMETRO'"
                 " and  r.RDB$field_name = 'VERSAO_ERP'");
    query.Open();
    EXPECT_FALSE(query.IsEmpty());
    query.Close();
    // The new column is null for the existing row, so coalesce gives 'Versao Inicial'.
    query.SetSQL(" sELECT coalesce(VERSAO_ERP,'Versao Inicial') as coalesce from  TAB_PARAMETRO  ");
    query.Open();
    EXPECT_EQ(query.FieldByName("coalesce").AsString(), "Versao Inicial");
}

TEST_F(SessionTest, DisconnectCommitsAndTheNextStatementConnectsAgain) {
    Query update(session_.connection, "qryUpdate", &session_.transaction);
    update.SetSQL(" update mov_mdfe set NO_LOTE_MDFE = 55 where id_mdf = " + std::to_string(mdf_));
    update.ExecSQL();

    // Disconnect commits the pending update, as the check below confirms.
    session_.connection.Disconnect();
    EXPECT_FALSE(session_.connection.Connected());
    EXPECT_FALSE(session_.transaction.Active());
    EXPECT_EQ(erp_.Value("select NO_LOTE_MDFE from mov_mdfe"), "55");   // the default action

    // No Connect call: the query finds the connection closed and opens it
    // with the kept name and parameters.
    Query read(session_.connection, "qryEmpresa");
    read.SetSQL(" select pe.no_cnpj_cpf from cad_pessoa pe");
    read.Open();
    EXPECT_TRUE(session_.connection.Connected());
    EXPECT_TRUE(session_.transaction.Active());
    EXPECT_EQ(read.FieldByName("no_cnpj_cpf").AsString(), "11222333000181");

    session_.connection.Disconnect();
    // ExecSQL also reconnects by itself, not only Open.
    update.ExecSQL();
    EXPECT_TRUE(session_.connection.Connected());
}

TEST_F(SessionTest, ARowLockedByAnotherConnectionFailsTheUpdateAtOnce) {
    const std::string where = " where id_mdf = " + std::to_string(mdf_);
    Session other(erp_.Location());
    Query lock(other.connection, "qryOutro");
    lock.SetSQL(" update mov_mdfe set CD_ST_MDFE = 1" + where);
    // Left uncommitted, so the other session keeps the row locked.
    lock.ExecSQL();   // not committed: the row stays locked

    Query update(session_.connection, "qryUpdate", &session_.transaction);
    update.SetSQL(" update mov_mdfe set CD_ST_MDFE = 100" + where);
    const auto started = std::chrono::steady_clock::now();
    try {
        update.ExecSQL();
        FAIL() << "the locked row was updated";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.TypeName(), "EDatabaseError");
        EXPECT_NE(e.Message().find("update conflicts with concurrent update"), std::string::npos) << e.Message();
    }
    // Under two seconds shows the conflict is reported without waiting on the lock.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

    // Once the other session commits, the same update goes through.
    other.transaction.Commit();
    Update(update, " update mov_mdfe set CD_ST_MDFE = 100" + where);
    EXPECT_EQ(erp_.Value("select CD_ST_MDFE from mov_mdfe" + where), "100");
}

TEST_F(SessionTest, ARefusedStatementCarriesFirebirdsWholeText) {
    Query query(session_.connection, "qryPesquisa", &session_.transaction);
    query.SetSQL(" select x from tabela_inexistente");
    try {
        query.Open();
        FAIL() << "an unknown table was accepted";
    } catch (const DatabaseError& e) {
        // Every line of Firebird's text is kept: lines after the first start with '-', they are
        // joined by newlines, and nothing trails the last one.
        EXPECT_EQ(e.Message(), "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-TABELA_INEXISTENTE\n"
                               "-At line 1, column 16");
    }
    // The session is still usable after a refused statement.
    query.SetSQL(" select count(*) as n from cad_pessoa");
    query.Open();
    // SetSQL on the same Query works after the failed Open, and the one company is counted.
    EXPECT_EQ(query.FieldByName("n").AsInteger(), 1);
}

TEST_F(SessionTest, AConnectionThatCannotOpenTheFileFailsWithFirebirdsTextAndStaysClosed) {
    // A file name that does not exist in the test folder.
    Session missing(erp_.Dir().str() + "NAO_EXISTE.FDB");
    Query query(missing.connection, "qryEmpresa");
    query.SetSQL(" select 1 from rdb$database");
    try {
        query.Open();
        FAIL() << "opened a missing database";
    } catch (const DatabaseError& e) {
        EXPECT_NE(e.Message().find("I/O error during \"open\" operation for file"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("NAO_EXISTE.FDB"), std::string::npos) << e.Message();
    }
    // A failed open leaves neither a connection nor a transaction half-open.
    EXPECT_FALSE(missing.connection.Connected());
    EXPECT_FALSE(missing.transaction.Active());
}

TEST_F(SessionTest, DayFirstDateTimesInQuotesAreAcceptedByEveryDateTimeColumn) {
    // The driver's row key selects the MOV_MDF_CONDUTOR case below.
    const int driver = erp_.AddDriver(mdf_, 2);
    struct Case {
        std::string table, column, where;
    };
    const std::string byMdf = " where id_mdf = " + std::to_string(mdf_);
    const Case cases[] = {
        {"mov_mdfe", "dh_recebto_mdfe", byMdf},
        {"mov_mdfe", "DH_PROCESSA_MDFE", byMdf},
        {"mov_mdfe", "DH_PROCESSA_ENC_MDFE", byMdf},
        {"mov_mdfe", "DH_PROCESSA_CAN_MDFE", byMdf},
        {"MOV_MDF_CONDUTOR", "DH_PROCESSA_CONDUTOR", " where id_mdf_condutor = " + std::to_string(driver)},
    };
    Query update(session_.connection, "qryUpdate", &session_.transaction);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Every date-time column takes the same dotted day-first literal and stores 10 March 2015.
        Update(update, " update " + c.table + " set " + c.column + " = '10.03.2015 14:25:30'" + c.where);
        EXPECT_EQ(erp_.Value("select " + c.column + " from " + c.table + c.where), "2015-03-10 14:25:30.0000");
    }
    // The conversion of an empty date-time gives two dots and a blank,
    // which no date-time column takes.
    update.Close();
    update.SetSQL(" update mov_mdfe set DH_PROCESSA_MDFE = '.. '" + byMdf);
    // Must fail with DatabaseError, not another error type.
    EXPECT_THROW(update.ExecSQL(), DatabaseError);
}

TEST_F(SessionTest, ProtocolColumnsTakeFifteenDigitsQuotedOrNot) {
    const std::string where = " where id_mdf = " + std::to_string(mdf_);
    Query update(session_.connection, "qryUpdate", &session_.transaction);
    // The protocol number is given as a bare fifteen-digit literal here, quoted in the next update
    // and set to null in the third.
    Update(update, " update mov_mdfe set cd_st_lote_mdfe = 104, NO_PROTOCOLO_MDFE = 941230001219026,"
                   " DH_PROCESSA_MDFE = '10.03.2015 14:25:30', CD_ST_MDFE = 100" +
                       where);
    Update(update, " update mov_mdfe set NO_PROTOCOLO_ENC_MDFE = '941230001219027',"
                   " DH_PROCESSA_ENC_MDFE = '11.03.2015 08:00:00', CD_ST_ENC_MDFE = 135" +
                       where);
    Update(update, " update mov_mdfe set NO_PROTOCOLO_CAN_MDFE = null,"
                   " DH_PROCESSA_CAN_MDFE = null, CD_ST_CAN_MDFE = null" +
                       where);
    // Row gives text for each value and nullopt for the null column, in select order.
    EXPECT_EQ(erp_.Row("select NO_PROTOCOLO_MDFE, NO_PROTOCOLO_ENC_MDFE, CD_ST_ENC_MDFE, NO_PROTOCOLO_CAN_MDFE"
                       " from mov_mdfe" +
                       where),
              (std::vector<std::optional<std::string>>{"941230001219026", "941230001219027", "135", std::nullopt}));
}

}   // namespace
}   // namespace velmora::test
