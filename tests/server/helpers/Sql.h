#pragma once

// Statements of a test's own on a database of the test cluster, outside the server.

#include <libpq-fe.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quorb::test {

// A connection for the test's own statements; throws on a failed one.
class Sql {
public:
    explicit Sql(const std::string& conninfo) : _conn(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(_conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(_conn));
        PQsetNoticeProcessor(
            _conn, [](void*, const char*) {}, nullptr);
    }
    ~Sql() { PQfinish(_conn); }

    // Runs a script; gives the first column of the last statement's rows.
    std::vector<std::string> run(const std::string& sql) {
        PGresult* r = PQexec(_conn, sql.c_str());
        auto status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::string message = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(sql + ": " + message);
        }
        std::vector<std::string> rows;
        for (int i = 0; i < PQntuples(r); ++i) rows.push_back(PQgetvalue(r, i, 0));
        PQclear(r);
        return rows;
    }
    std::string one(const std::string& sql) {
        auto rows = run(sql);
        return rows.empty() ? std::string() : rows.front();
    }

private:
    PGconn* _conn;
};

}  // namespace quorb::test
