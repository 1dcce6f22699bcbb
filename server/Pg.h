#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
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
// statement's text, never spliced into it.
class Connection {
public:
    // `answerWithin` bounds the wait for each statement's answer (zero: no bound). A database
    // that stops answering (its machine cut off, or its processes stopped) leaves the socket open
    // and a statement waiting for ever; past the bound the statement fails with Error and the
    // connection is closed and found broken, so that the next one finds the new primary.
    explicit Connection(const std::string& conninfo,
                        std::chrono::milliseconds answerWithin = std::chrono::milliseconds(0));
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with text parameters (nullopt is SQL NULL). Throws Error.
    Result exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {},
                Format results = Format::Text);
    // Binary parameter (bytea) at `binaryIndex`; the others are text.
    Result execWithBytes(const std::string& sql, std::vector<std::optional<std::string>> params,
                         size_t binaryIndex);
    void execScript(const std::string& sql);

    bool isBroken() const;
    // Reads what the server sent meanwhile, without waiting: a connection the server closed
    // (it stopped, or failed over) is found broken here, before a statement is sent on it.
    bool checkAlive();
    PGconn* raw() { return conn_.get(); }

private:
    // The answer to the statement just sent, within `_answerWithin`; null when it could not be
    // sent or the connection broke (PQerrorMessage tells why).
    PGresult* awaitResult(int sent);

    std::unique_ptr<PGconn, void (*)(PGconn*)> conn_;
    std::chrono::milliseconds _answerWithin;
    bool _unanswered = false;
};

// `value` as a PostgreSQL text[] literal: {"a","b"} with quotes and backslashes escaped.
std::string textArray(const std::vector<std::string>& values);

}  // namespace quorb::server::pg
