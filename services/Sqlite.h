#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorb::services::sqlite {

// A failed SQLite call; the message names the call and SQLite's own message.
class Error : public std::runtime_error {
public:
    Error(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class Statement;

// One connection. Not shared between threads: each owner uses it from one thread at a time.
class Connection {
public:
    Connection() = default;
    explicit Connection(const std::filesystem::path& file, bool readOnly = false);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    bool isOpen() const { return db_ != nullptr; }
    void exec(const char* sql);
    Statement prepare(const char* sql) const;
    int64_t changes() const { return sqlite3_changes64(db_); }
    [[noreturn]] void fail(const char* what, int code) const;

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement. `step` gives true while there is a row. Every bind is checked: one that
// SQLite refuses (a value over its length limit, for one) throws Error.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, double value);
    Statement& bindNull(int index);
    bool step();
    void run() {
        step();
        reset();
    }
    void reset();

    int columnType(int col) const { return sqlite3_column_type(stmt_, col); }
    int64_t columnInt64(int col) const { return sqlite3_column_int64(stmt_, col); }
    double columnDouble(int col) const { return sqlite3_column_double(stmt_, col); }
    std::string columnText(int col) const;

private:
    // Throws Error unless rc is SQLITE_OK (a value too large, a parameter out of range, ...).
    void check(int rc, int index) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace quorb::services::sqlite
