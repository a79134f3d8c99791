#pragma once
// The query object of a database session and the column values it reads.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "db/Errors.h"

namespace velmora::db {

class Connection;
class Transaction;

// A column value of the current row; no row reads as empty text and 0.
class Field {
public:
    Field() = default;
    Field(std::optional<std::string> value) : value_(std::move(value)) {}
    bool IsNull() const { return !value_.has_value(); }
    std::string AsString() const { return value_.value_or(""); }
    // Throws Error when the text is not a whole number in 32-bit range.
    int32_t AsInteger() const;

private:
    std::optional<std::string> value_;
};

// The query objects (qryEmpresa, qryPesquisa, qryUpdate, ...): close, set the
// SQL text, open (all rows are fetched at once) or execute, read a column of
// the current row by name (letter case ignored). Text columns arrive as the
// database holds them and are decoded from ANSI; numbers as the server writes
// them ("941230001219027", "12.50"); date-times as its cast to text does
// ("2015-03-10 14:25:30.0000", "2015-03-10", "14:25:30.0000"). ExecSQL of
// " commit retain" commits and keeps the transaction; " commit" or
// " rollback" end it, and the next statement starts a new one. A query runs
// in the transaction it was given, or else in the connection's default one.
class Query {
public:
    Query(Connection& connection, std::string name, Transaction* transaction = nullptr);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const std::string& Name() const { return name_; }
    void Close();
    void SetSQL(const std::string& sql) {
        Close();
        sql_ = sql;
    }
    const std::string& SQL() const { return sql_; }
    void Open();
    void ExecSQL();

    bool IsEmpty() const { return rows_.empty(); }
    bool Eof() const { return current_ >= rows_.size(); }
    void Next() {
        if (current_ < rows_.size()) ++current_;
    }
    Field FieldByName(const std::string& column) const;

private:
    friend class QueryRows;   // db/Tooling.h
    Transaction& ActiveTransaction();
    Connection& connection_;
    std::string name_;
    Transaction* transaction_;
    std::string sql_;
    std::vector<std::string> columns_;   // upper case
    std::vector<std::vector<std::optional<std::string>>> rows_;
    size_t current_ = 0;
};

}   // namespace velmora::db
