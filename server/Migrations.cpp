#include "server/Migrations.h"

#include "server/Schema.h"

#include <stdexcept>

namespace quorb::server {

namespace {

// Held while a server migrates; servers of every version take the same one.
constexpr const char* kLockKey = "7321";

void inTransaction(pg::Connection& db, auto&& work) {
    db.exec("BEGIN");
    try {
        work();
        db.exec("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
}

}  // namespace

int latestSchemaVersion() { return kMigrations[kMigrationCount - 1].version; }

MigrationReport migrate(pg::Connection& db) {
    for (size_t i = 0; i < kMigrationCount; ++i) {
        if (kMigrations[i].version != static_cast<int>(i) + 1) {
            throw std::logic_error("the schema's steps are not numbered 1, 2, 3...");
        }
    }
    MigrationReport report;
    report.to = latestSchemaVersion();
    db.exec(std::string("SELECT pg_advisory_lock(") + kLockKey + ")");
    try {
        db.exec(
            "CREATE TABLE IF NOT EXISTS quorb_schema_version(version int PRIMARY KEY, "
            "name text NOT NULL, applied_at timestamptz NOT NULL DEFAULT now())");
        db.exec(
            "CREATE TABLE IF NOT EXISTS quorb_functions(schema text PRIMARY KEY, version int NOT "
            "NULL, created_at timestamptz NOT NULL DEFAULT now())");
        report.from = static_cast<int>(
            db.exec("SELECT coalesce(max(version), 0) FROM quorb_schema_version").int64(0, 0));
        if (report.from > report.to) {
            throw pg::Error("the database's schema is version " + std::to_string(report.from) +
                            ", newer than this server's " + std::to_string(report.to) +
                            ": run a newer quorb-server");
        }
        // A database made before versions were kept has the tables of step 1 already; its
        // statements only create what is missing, so the database is taken over as it is.
        for (size_t i = static_cast<size_t>(report.from); i < kMigrationCount; ++i) {
            const Migration& step = kMigrations[i];
            inTransaction(db, [&] {
                db.execScript(step.sql);
                db.exec("INSERT INTO quorb_schema_version(version, name) VALUES ($1, $2)",
                        {std::to_string(step.version), step.name});
            });
        }
        std::string hash = db.exec("SELECT left(md5($1), 12)", {kFunctions}).text(0, 0);
        report.functions = "quorb_v" + std::to_string(report.to) + "_" + hash;
        bool exists =
            db.exec("SELECT 1 FROM pg_namespace WHERE nspname = $1", {report.functions}).rows() > 0;
        if (!exists) {
            inTransaction(db, [&] {
                // The name is made of digits and hexadecimal digits only.
                db.exec("CREATE SCHEMA " + report.functions);
                db.exec("SET LOCAL search_path TO " + report.functions + ", public");
                db.execScript(kFunctions);
                db.exec("INSERT INTO quorb_functions(schema, version) VALUES ($1, $2)",
                        {report.functions, std::to_string(report.to)});
            });
            report.createdFunctions = true;
        }
    } catch (...) {
        try {
            db.exec(std::string("SELECT pg_advisory_unlock(") + kLockKey + ")");
        } catch (...) {}
        throw;
    }
    db.exec(std::string("SELECT pg_advisory_unlock(") + kLockKey + ")");
    return report;
}

}  // namespace quorb::server
