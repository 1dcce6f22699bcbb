#include "server/Pg.h"

#include <poll.h>

#include <cstdlib>

namespace quorb::server::pg {

namespace {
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

Connection::Connection(const std::string& conninfo, std::chrono::milliseconds answerWithin)
    : conn_(PQconnectdb(conninfo.c_str()), PQfinish), _answerWithin(answerWithin) {
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
        throw Error(std::string("cannot connect to the database: ") +
                    (conn_ ? PQerrorMessage(conn_.get()) : "out of memory"));
    }
    // Notices (a table that already exists, ...) are not the server's log.
    PQsetNoticeProcessor(
        conn_.get(), [](void*, const char*) {}, nullptr);
}

Result Connection::exec(const std::string& sql,
                        const std::vector<std::optional<std::string>>& params, Format results) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& p : params) {
        values.push_back(p ? p->c_str() : nullptr);
        lengths.push_back(p ? static_cast<int>(p->size()) : 0);
    }
    PGresult* r = awaitResult(
        PQsendQueryParams(conn_.get(), sql.c_str(), static_cast<int>(params.size()), nullptr,
                          values.data(), lengths.data(), nullptr, static_cast<int>(results)));
    checkResult(r, conn_.get());
    return Result(r);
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
        awaitResult(PQsendQueryParams(conn_.get(), sql.c_str(), static_cast<int>(params.size()),
                                      nullptr, values.data(), lengths.data(), formats.data(), 0));
    checkResult(r, conn_.get());
    return Result(r);
}

void Connection::execScript(const std::string& sql) {
    PGresult* r = awaitResult(PQsendQuery(conn_.get(), sql.c_str()));
    checkResult(r, conn_.get());
    PQclear(r);
}

PGresult* Connection::awaitResult(int sent) {
    if (_unanswered) throw Error("the database stopped answering on this connection", "08006");
    if (!sent) return nullptr;
    auto deadline = std::chrono::steady_clock::now() + _answerWithin;
    PGconn* c = conn_.get();
    // As PQexec: the statement's last result, or its first error.
    PGresult* kept = nullptr;
    while (true) {
        if (_answerWithin.count() > 0) {
            // Sends what is left of the statement, then reads until a whole result is in.
            int flushed = 0;
            while ((flushed = PQflush(c)) == 1 || (flushed == 0 && PQisBusy(c))) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd fd{PQsocket(c), static_cast<short>(POLLIN | (flushed == 1 ? POLLOUT : 0)),
                          0};
                if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) == 0) {
                    PQclear(kept);
                    _unanswered = true;
                    conn_.reset();
                    throw Error("the database did not answer within " +
                                    std::to_string(_answerWithin.count()) + " ms",
                                "08006");
                }
                if (PQconsumeInput(c) == 0) break;
            }
            if (flushed < 0) break;
        }
        PGresult* r = PQgetResult(c);
        if (!r) break;
        auto status = PQresultStatus(r);
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(r);
        } else {
            PQclear(kept);
            kept = r;
        }
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH ||
            PQstatus(c) == CONNECTION_BAD) {
            break;
        }
    }
    return kept;
}

bool Connection::isBroken() const { return _unanswered || PQstatus(conn_.get()) != CONNECTION_OK; }

bool Connection::checkAlive() {
    if (isBroken()) return false;
    // A server that stops sends its last words (a FATAL message) before it closes the socket:
    // the first read takes the message (parsed, as a notice, by PQisBusy), the second the end.
    for (int read = 0; read < 2; ++read) {
        if (PQconsumeInput(conn_.get()) == 0) return false;
        PQisBusy(conn_.get());
    }
    return !isBroken();
}

std::string textArray(const std::vector<std::string>& values) {
    std::string out = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += '"';
        for (char c : values[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

}  // namespace quorb::server::pg
