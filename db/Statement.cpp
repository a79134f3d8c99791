#include "db/Statement.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include "db/Blob.h"
#include "db/ClientApi.h"
#include "db/StatusVector.h"
#include "platform/Text.h"

namespace velmora::db::client {

namespace {

// Most statements of the monitor name fewer columns than this; a longer one
// is described again with room for all of them.
constexpr short kFirstDescription = 32;
// Room for any number, date or time as text.
constexpr short kScalarTextLength = 64;

bool IsDateTime(short type) { return type == SQL_TIMESTAMP || type == SQL_TYPE_DATE || type == SQL_TYPE_TIME; }

std::string DateText(ISC_DATE date) {
    // A Firebird date counts days from 17 November 1858.
    using namespace std::chrono;
    const year_month_day day{sys_days{year{1858} / November / 17} + days{date}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return text;
}

std::string TimeText(ISC_TIME time) {
    // Ten-thousandths of a second since midnight.
    const unsigned seconds = time / 10000;
    char text[24];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%04u", seconds / 3600, seconds / 60 % 60, seconds % 60,
                  static_cast<unsigned>(time % 10000));
    return text;
}

std::string DateTimeText(short type, const void* value) {
    if (type == SQL_TYPE_DATE) {
        ISC_DATE date;
        std::memcpy(&date, value, sizeof date);
        return DateText(date);
    }
    if (type == SQL_TYPE_TIME) {
        ISC_TIME time;
        std::memcpy(&time, value, sizeof time);
        return TimeText(time);
    }
    ISC_TIMESTAMP stamp;
    std::memcpy(&stamp, value, sizeof stamp);
    return DateText(stamp.timestamp_date) + " " + TimeText(stamp.timestamp_time);
}

}   // namespace

Statement::Statement(isc_db_handle& attachment, isc_tr_handle& transaction, const std::string& sql, unsigned dialect)
    : attachment_(attachment), transaction_(transaction) {
    const ClientApi& api = Api();
    StatusVector status;
    status.Check(api.allocateStatement(status.get(), &attachment_, &handle_.value));
    Describe(kFirstDescription);
    status.Check(api.prepare(status.get(), &transaction_, &handle_.value, 0, sql.c_str(),
                             static_cast<unsigned short>(dialect), Output()));
    if (Output()->sqld > Output()->sqln) {
        Describe(Output()->sqld);
        status.Check(api.describe(status.get(), &handle_.value, SQLDA_VERSION1, Output()));
    }
    AskAsText();
}

Statement::Handle::~Handle() {
    if (!value) return;
    // Nothing is left to do when this fails (the server gone): the handle
    // goes with the attachment.
    StatusVector status;
    Api().freeStatement(status.get(), &value, DSQL_drop);
}

void Statement::Describe(short columns) {
    const size_t size = XSQLDA_LENGTH(columns);
    output_ = std::make_unique<std::byte[]>(size);
    XSQLDA* output = Output();
    output->version = SQLDA_VERSION1;
    output->sqln = columns;
}

// Every column but the date-times and the BLOBs is asked for as nullable
// text in character set NONE: the server converts numbers itself, and text
// comes as the bytes the database holds (the ERP's ANSI code page), decoded
// afterwards. Date-times come as they are and are written the way the
// server's own cast to text writes them ("2015-03-10 14:25:30.0000"), which
// a conversion to text would not ("10-MAR-2015 14:25:30.0000"). A BLOB comes
// as its id and is read whole afterwards: as text the server would cut it at
// the column's length (a long column comment in RDB$DESCRIPTION fails with
// "string right truncation").
void Statement::AskAsText() {
    XSQLDA* output = Output();
    columns_.assign(static_cast<size_t>(output->sqld), Column{});
    for (short i = 0; i < output->sqld; ++i) {
        XSQLVAR& var = output->sqlvar[i];
        Column& column = columns_[static_cast<size_t>(i)];
        const short type = static_cast<short>(var.sqltype & ~1);
        if (!IsDateTime(type) && type != SQL_BLOB) {
            const short length =
                type == SQL_TEXT || type == SQL_VARYING ? std::max<short>(var.sqllen, 1) : kScalarTextLength;
            var.sqltype = SQL_VARYING;
            var.sqlsubtype = 0;   // character set NONE
            var.sqlscale = 0;
            var.sqllen = length;
        }
        var.sqltype = static_cast<short>((var.sqltype & ~1) | 1);   // nullable: sqlind is read
        const size_t bytes = var.sqltype == (SQL_VARYING | 1) ? sizeof(uint16_t) + static_cast<size_t>(var.sqllen)
                                                              : static_cast<size_t>(var.sqllen);
        column.data.assign(bytes / sizeof(int64_t) + 1, 0);
        var.sqldata = reinterpret_cast<ISC_SCHAR*>(column.data.data());
        var.sqlind = &column.null;
    }
}

std::vector<std::string> Statement::ColumnNames() const {
    std::vector<std::string> names;
    const XSQLDA* output = Output();
    for (short i = 0; i < output->sqld; ++i) {
        const XSQLVAR& var = output->sqlvar[i];
        const size_t length =
            std::min<size_t>(static_cast<size_t>(std::max<short>(var.aliasname_length, 0)), sizeof var.aliasname);
        names.push_back(platform::UpperAscii(std::string(var.aliasname, length)));
    }
    return names;
}

void Statement::Execute() {
    StatusVector status;
    status.Check(Api().execute(status.get(), &transaction_, &handle_.value, SQLDA_VERSION1, nullptr));
}

bool Statement::Fetch(Row& row) {
    StatusVector status;
    const ISC_STATUS result = Api().fetch(status.get(), &handle_.value, SQLDA_VERSION1, Output());
    if (result == 100) return false;   // past the last row
    status.Check(result);
    row.clear();
    const XSQLDA* output = Output();
    for (short i = 0; i < output->sqld; ++i) row.push_back(Read(output->sqlvar[i]));
    return true;
}

std::optional<std::string> Statement::Read(const XSQLVAR& var) {
    if (*var.sqlind < 0) return std::nullopt;
    const short type = static_cast<short>(var.sqltype & ~1);
    if (IsDateTime(type)) return DateTimeText(type, var.sqldata);
    if (type == SQL_BLOB) {
        ISC_QUAD id;
        std::memcpy(&id, var.sqldata, sizeof id);
        std::string content = Blob(attachment_, transaction_, id).ReadAll();
        // Text BLOBs hold the database's text like any column; other BLOBs
        // are handed over as the bytes they are.
        if (var.sqlsubtype == isc_blob_text) return platform::AnsiToUtf8(content);
        return content;
    }
    uint16_t length;
    std::memcpy(&length, var.sqldata, sizeof length);
    return platform::AnsiToUtf8(std::string_view(var.sqldata + sizeof length, length));
}

}   // namespace velmora::db::client
