#include "server/Pg.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace quorb::server::pg {

namespace {
std::mutex searchPathMutex;
std::string searchPath;

void checkResult(PGresult* r, PGconn* conn) {
    auto status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
    std::string code = state ? state : "";
    PQclear(r);
    throw Error(message.empty() ? "the database did not answer" : message, code);
}
}  // namespace

std::string Result::text(int row, int col) const {
    return std::string(PQgetvalue(result_.get(), row, col),
                       static_cast<size_t>(PQgetlength(result_.get(), row, col)));
}

std::optional<std::string> Result::optionalText(int row, int col) const {
    if (isNull(row, col)) return std::nullopt;
    return text(row, col);
}

int64_t Result::int64(int row, int col) const {
    return std::strtoll(PQgetvalue(result_.get(), row, col), nullptr, 10);
}

Connection::Connection(const std::string& conninfo)
    : conn_(connectWithTimeouts(conninfo), PQfinish) {
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
        throw Error(std::string("cannot connect to the database: ") +
                    (conn_ ? PQerrorMessage(conn_.get()) : "out of memory"));
    }
    // Notices (a table that already exists, ...) are not the server's log.
    PQsetNoticeProcessor(
        conn_.get(), [](void*, const char*) {}, nullptr);
    applyTimeouts();
    std::string path;
    {
        std::lock_guard lock(searchPathMutex);
        path = searchPath;
    }
    if (!path.empty()) exec("SET search_path TO " + path);
}

void setSearchPath(const std::string& schemas) {
    std::lock_guard lock(searchPathMutex);
    searchPath = schemas;
}

Result Connection::exec(const std::string& sql,
                        const std::vector<std::optional<std::string>>& params, Format results) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& p : params) {
        values.push_back(p ? p->c_str() : nullptr);
        lengths.push_back(p ? static_cast<int>(p->size()) : 0);
    }
    const int count = static_cast<int>(params.size());
    const char* name = prepared(sql, count);
    PGresult* r =
        finish(name ? PQsendQueryPrepared(conn_.get(), name, count, values.data(), lengths.data(),
                                          nullptr, static_cast<int>(results))
                    : PQsendQueryParams(conn_.get(), sql.c_str(), count, nullptr, values.data(),
                                        lengths.data(), nullptr, static_cast<int>(results)));
    checkResult(r, conn_.get());
    return Result(r);
}

const char* Connection::prepared(const std::string& sql, int parameters) {
    if (auto it = _prepared.find(sql); it != _prepared.end()) return it->second.c_str();
    if (_prepared.size() >= kMaxPrepared) return nullptr;
    std::string name = "quorb_" + std::to_string(_prepared.size() + 1);
    // A statement that does not prepare (a mistake in it, an aborted transaction) fails here with
    // PostgreSQL's own message, as running it would have.
    PGresult* r =
        finish(PQsendPrepare(conn_.get(), name.c_str(), sql.c_str(), parameters, nullptr));
    checkResult(r, conn_.get());
    PQclear(r);
    return _prepared.emplace(sql, std::move(name)).first->second.c_str();
}

Result Connection::execWithBytes(const std::string& sql,
                                 std::vector<std::optional<std::string>> params,
                                 size_t binaryIndex) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (size_t i = 0; i < params.size(); ++i) {
        values.push_back(params[i] ? params[i]->data() : nullptr);
        lengths.push_back(params[i] ? static_cast<int>(params[i]->size()) : 0);
        formats.push_back(i == binaryIndex ? 1 : 0);
    }
    PGresult* r =
        finish(PQsendQueryParams(conn_.get(), sql.c_str(), static_cast<int>(params.size()), nullptr,
                                 values.data(), lengths.data(), formats.data(), 0));
    checkResult(r, conn_.get());
    return Result(r);
}

void Connection::execScript(const std::string& sql) {
    PGresult* r = finish(PQsendQuery(conn_.get(), sql.c_str()));
    checkResult(r, conn_.get());
    PQclear(r);
}

bool Connection::isBroken() const { return PQstatus(conn_.get()) != CONNECTION_OK; }

bool Connection::checkAlive() {
    if (isBroken()) return false;
    // Nothing to read is the usual answer, and costs one call that does not wait.
    pollfd p{PQsocket(conn_.get()), POLLIN, 0};
    if (::poll(&p, 1, 0) == 0) return true;
    // A server that stops sends its last words (a FATAL message) before it closes the socket:
    // the first read takes the message (parsed, as a notice, by PQisBusy), the second the end.
    for (int read = 0; read < 2; ++read) {
        if (PQconsumeInput(conn_.get()) == 0) return false;
        PQisBusy(conn_.get());
    }
    return !isBroken();
}

// ---- Timeouts ----
// Every connection gives up on what does not come in time: connecting (connect_timeout), a
// statement (the database's statement_timeout, and here a deadline up to a second later for a
// database that does not answer at all: the connection is then dropped), a transaction left
// idle (idle_in_transaction_session_timeout), and a peer gone silent (TCP keep-alives).

namespace {
std::mutex timeoutsMutex;
Timeouts timeouts;
}  // namespace

void setTimeouts(const Timeouts& t) {
    std::lock_guard lock(timeoutsMutex);
    timeouts = t;
}

Timeouts currentTimeouts() {
    std::lock_guard lock(timeoutsMutex);
    return timeouts;
}

PGconn* Connection::connectWithTimeouts(const std::string& conninfo) {
    std::string connect = std::to_string(std::max(1, currentTimeouts().connectSeconds));
    // Given before dbname, so that what the connection string says wins.
    const char* keys[] = {"connect_timeout",  "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "dbname",          nullptr};
    const char* values[] = {connect.c_str(), "30", "10", "3", conninfo.c_str(), nullptr};
    return PQconnectdbParams(keys, values, 1);
}

void Connection::applyTimeouts() {
    Timeouts t = currentTimeouts();
    PQsetnonblocking(conn_.get(), 1);
    setStatementTimeout(t.statementMs);
    execScript("SET idle_in_transaction_session_timeout = " +
               std::to_string(std::max(0, t.idleInTransactionMs)));
}

void Connection::setStatementTimeout(int ms) {
    _statementMs = std::max(0, ms);
    execScript("SET statement_timeout = " + std::to_string(_statementMs));
}

PGresult* Connection::finish(int sent) {
    PGconn* c = conn_.get();
    if (!c || !sent) return nullptr;
    using Clock = std::chrono::steady_clock;
    // The database's own timeout ends a slow statement first, with its error; this one is for a
    // database that says nothing.
    const bool bounded = _statementMs > 0;
    const int patience = _statementMs + std::min(_statementMs, 1000);
    const auto deadline = Clock::now() + std::chrono::milliseconds(patience);
    auto ready = [&](short events) {
        int wait = -1;
        if (bounded) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            wait = static_cast<int>(left.count());
        }
        pollfd p{PQsocket(c), events, 0};
        return ::poll(&p, 1, wait) > 0;
    };
    auto timedOut = [&](PGresult* partial) -> PGresult* {
        PQclear(partial);
        conn_.reset();  // broken: the next user connects again
        throw Error("the database did not answer within " + std::to_string(patience) + " ms");
    };
    int flushed;
    while ((flushed = PQflush(c)) == 1) {
        if (!ready(POLLOUT | POLLIN)) return timedOut(nullptr);
        if (PQconsumeInput(c) == 0) break;
    }
    PGresult* kept = nullptr;
    while (true) {
        while (PQisBusy(c) && PQstatus(c) == CONNECTION_OK) {
            if (!ready(POLLIN)) return timedOut(kept);
            if (PQconsumeInput(c) == 0) break;
        }
        PGresult* r = PQgetResult(c);
        if (!r) break;
        // The first error is the answer; else the last result.
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(r);
        } else {
            PQclear(kept);
            kept = r;
        }
        if (PQstatus(c) != CONNECTION_OK && PQisBusy(c)) break;
    }
    return kept;
}

std::string textArray(const std::vector<std::optional<std::string>>& values) {
    std::string out = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        if (!values[i]) {
            out += "NULL";
            continue;
        }
        out += '"';
        for (char c : *values[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

std::string textArray(const std::vector<std::string>& values) {
    return textArray(std::vector<std::optional<std::string>>(values.begin(), values.end()));
}

}  // namespace quorb::server::pg
