#include "server/Pg.h"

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
    : conn_(PQconnectdb(conninfo.c_str()), PQfinish) {
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
        throw Error(std::string("cannot connect to the database: ") +
                    (conn_ ? PQerrorMessage(conn_.get()) : "out of memory"));
    }
    // Notices (a table that already exists, ...) are not the server's log.
    PQsetNoticeProcessor(
        conn_.get(), [](void*, const char*) {}, nullptr);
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
    PGresult* r = name ? PQexecPrepared(conn_.get(), name, count, values.data(), lengths.data(),
                                        nullptr, static_cast<int>(results))
                       : PQexecParams(conn_.get(), sql.c_str(), count, nullptr, values.data(),
                                      lengths.data(), nullptr, static_cast<int>(results));
    checkResult(r, conn_.get());
    return Result(r);
}

const char* Connection::prepared(const std::string& sql, int parameters) {
    if (auto it = _prepared.find(sql); it != _prepared.end()) return it->second.c_str();
    if (_prepared.size() >= kMaxPrepared) return nullptr;
    std::string name = "quorb_" + std::to_string(_prepared.size() + 1);
    // A statement that does not prepare (a mistake in it, an aborted transaction) fails here with
    // PostgreSQL's own message, as running it would have.
    PGresult* r = PQprepare(conn_.get(), name.c_str(), sql.c_str(), parameters, nullptr);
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
    PGresult* r = PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(params.size()), nullptr,
                               values.data(), lengths.data(), formats.data(), 0);
    checkResult(r, conn_.get());
    return Result(r);
}

void Connection::execScript(const std::string& sql) {
    PGresult* r = PQexec(conn_.get(), sql.c_str());
    checkResult(r, conn_.get());
    PQclear(r);
}

bool Connection::isBroken() const { return PQstatus(conn_.get()) != CONNECTION_OK; }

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
