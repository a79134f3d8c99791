// Database names and SQL scripts: the text rules of the database layer that
// need no database.
#include <gtest/gtest.h>
#include "db/Tooling.h"
#include "db/FirebirdClient.h"
#include "db/Sql.h"

namespace velmora::db {
namespace {

// A name with a host part, optionally with a port after a slash, is remote. A single letter before
// the colon is a drive, and a share path counts as local.
TEST(DatabaseNameTest, AServerPartGoesToTheServerUnchangedAndEverythingElseIsAFile) {
    struct Case {
        std::string name;
        bool local;
    };
    const Case cases[] = {
        {"localhost:/var/lib/erp/ERP.FDB", false},
        {"servidor:D:\\Dados\\ERP.FDB", false},
        {"192.168.0.10/3051:C:\\Sistema\\Dados\\ERP.FDB", false},
        {"/var/lib/erp/ERP.FDB", true},
        {"C:\\Sistema\\Dados\\ERP.FDB", true},   // a drive, not a host called "C"
        {"d:/Dados/ERP.FDB", true},
        {"\\\\servidor\\dados\\ERP.FDB", true},   // a share path is still a file
        {"ERP.FDB", true},
    };
    for (const Case& c : cases) {
        const client::Target target = client::ResolveDatabaseName(c.name);
        EXPECT_EQ(target.local, c.local) << c.name;
        // A remote name must come back whole, host and port included, as the path; local names are
        // checked here for their flag only.
        if (!c.local) {
            EXPECT_EQ(target.path, c.name);
        }
    }
    // A local POSIX path also comes back unchanged.
    EXPECT_EQ(client::ResolveDatabaseName("/var/lib/erp/ERP.FDB").path, "/var/lib/erp/ERP.FDB");
}

// Whole comment lines are dropped and each line's leading indentation is trimmed. A semicolon
// splits only at a line's end and is removed, so the quoted ';' stays inside its statement.
TEST(SqlScriptTest, StatementsEndWithASemicolonAtTheEndOfALine) {
    const std::string script = "-- a comment line\r\n"
                               "create table t (\n"
                               "    a integer, -- not a comment: only whole lines are\n"
                               "    b varchar(10) default ';'\n"
                               ");\n"
                               "\n"
                               "insert into t (a) values (1);\n"
                               "update t set b = 'x'";
    // The last statement has no semicolon and is still returned; the CRLF comment line is dropped
    // like the LF ones.
    EXPECT_EQ(SplitSqlScript(script), (std::vector<std::string>{
                                          "create table t (\na integer, -- not a comment: only whole lines are\n"
                                          "b varchar(10) default ';'\n)",
                                          "insert into t (a) values (1)",
                                          "update t set b = 'x'",
                                      }));
    // A script of only blank and comment lines yields no statements.
    EXPECT_TRUE(SplitSqlScript("\n-- nothing\n\n").empty());
}

}   // namespace
}   // namespace velmora::db
