#pragma once

#include "server/Pg.h"

#include <string>

namespace quorb::server {

// What migrate() found and did.
struct MigrationReport {
    int from = 0;           // the database's version before (0: no version table)
    int to = 0;             // its version now: the latest this build knows
    std::string functions;  // the schema that holds this build's functions
    bool createdFunctions = false;
};

// Brings the database to the latest version of the tables: under an advisory lock (servers
// starting together wait for each other), each step not yet applied runs once, in order, in its
// own transaction with its row in quorb_schema_version. Then this build's functions are created
// in a schema named after their version and text, unless a server of the same build made it
// already; the functions of other builds are left alone for the servers still calling them.
// Throws pg::Error when the database is newer than this build (a server must not write a schema
// it does not know) or a step fails.
MigrationReport migrate(pg::Connection& db);

// The latest version this build knows.
int latestSchemaVersion();

}  // namespace quorb::server
