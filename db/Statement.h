#pragma once
// A prepared SELECT through the C API, whose rows are fetched as text. Only
// db/ includes this.
#include <ibase.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::db::client {

class Statement {
public:
    using Row = std::vector<std::optional<std::string>>;

    // Allocates the statement on the attachment, prepares `sql` in the
    // transaction and describes its columns.
    Statement(isc_db_handle& attachment, isc_tr_handle& transaction, const std::string& sql, unsigned dialect);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The columns' names as the statement gives them (aliases), upper case.
    std::vector<std::string> ColumnNames() const;
    // Runs it; the rows then come from Fetch.
    void Execute();
    // The next row's columns, or false after the last row.
    bool Fetch(Row& row);

private:
    // One column's place in the output XSQLDA: its buffer and null flag.
    struct Column {
        std::vector<int64_t> data;   // 8-byte aligned for the ISC_QUAD and ISC_TIMESTAMP values
        short null = 0;
    };
    XSQLDA* Output() { return reinterpret_cast<XSQLDA*>(output_.get()); }
    const XSQLDA* Output() const { return reinterpret_cast<const XSQLDA*>(output_.get()); }
    void Describe(short columns);
    void AskAsText();
    std::optional<std::string> Read(const XSQLVAR& var);

    isc_db_handle& attachment_;
    isc_tr_handle& transaction_;
    // Freed on the client and the server when the statement goes, also when
    // its preparation failed.
    struct Handle {
        isc_stmt_handle value = 0;
        Handle() = default;
        ~Handle();
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
    };
    Handle handle_;
    std::unique_ptr<std::byte[]> output_;
    std::vector<Column> columns_;
};

}   // namespace velmora::db::client
