#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorb::server::pg {

// A failed statement or connection; `sqlState` is PostgreSQL's five-character code when known.
class Error : public std::runtime_error {
public:
    Error(const std::string& message, std::string sqlState = {})
        : std::runtime_error(message), sqlState(std::move(sqlState)) {}
    std::string sqlState;
};

// The rows of one statement. Texts come back as PostgreSQL writes them (jsonb as JSON text).
class Result {
public:
    Result() = default;
    explicit Result(PGresult* result) : result_(result, PQclear) {}

    int rows() const { return result_ ? PQntuples(result_.get()) : 0; }
    bool isNull(int row, int col) const { return PQgetisnull(result_.get(), row, col) != 0; }
    std::string text(int row, int col) const;
    std::optional<std::string> optionalText(int row, int col) const;
    int64_t int64(int row, int col) const;

private:
    std::shared_ptr<PGresult> result_;
};

enum class Format { Text = 0, Binary = 1 };

// One connection, used by one thread at a time. Parameters are always passed apart from the
// statement's text, never spliced into it. exec prepares each statement text the first time the
// connection runs it and runs the prepared statement after that, so that PostgreSQL plans it once
// per connection.
class Connection {
public:
    // Statement texts prepared per connection at most; any further ones run unprepared.
    static constexpr size_t kMaxPrepared = 256;

    explicit Connection(const std::string& conninfo);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with text parameters (nullopt is SQL NULL). Throws Error.
    Result exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {},
                Format results = Format::Text);
    // Binary parameter (bytea) at `binaryIndex`; the others are text.
    Result execWithBytes(const std::string& sql, std::vector<std::optional<std::string>> params,
                         size_t binaryIndex);
    void execScript(const std::string& sql);

    // The statement timeout of this connection (0: none), from the server's setting at first.
    void setStatementTimeout(int ms);

    bool isBroken() const;
    // Reads what the server sent meanwhile, without waiting: a connection the server closed
    // (it stopped, or failed over) is found broken here, before a statement is sent on it.
    bool checkAlive();
    PGconn* raw() { return conn_.get(); }

private:
    static PGconn* connectWithTimeouts(const std::string& conninfo);
    void applyTimeouts();
    // Waits, within the statement timeout, for what a PQsend* call (its result `sent`) gives.
    PGresult* finish(int sent);

    // The prepared statement's name for `sql`, preparing it now when it is new; null past the cap.
    const char* prepared(const std::string& sql, int parameters);

    std::unique_ptr<PGconn, void (*)(PGconn*)> conn_;
    std::unordered_map<std::string, std::string> _prepared;
    int _statementMs = 0;
};

// How long a connection waits (settings of the server), for connections made from now on.
struct Timeouts {
    int connectSeconds = 5;
    int statementMs = 10000;
    int idleInTransactionMs = 60000;
};
void setTimeouts(const Timeouts& timeouts);
Timeouts currentTimeouts();

// The search path every connection made from now on sets first: the schema of this build's
// functions, then public (see Migrations.h). Set once, before other threads connect.
void setSearchPath(const std::string& schemas);

// `value` as a PostgreSQL text[] literal: {"a","b"} with quotes and backslashes escaped.
std::string textArray(const std::vector<std::string>& values);
// The same with SQL NULL for the values that are missing.
std::string textArray(const std::vector<std::optional<std::string>>& values);

}  // namespace quorb::server::pg
