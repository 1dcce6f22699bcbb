#pragma once

#include <cstddef>

namespace quorb::server {

// One step of the tables' history: the statements that take a database from `version - 1` to
// `version`.
struct Migration {
    int version;
    const char* name;
    const char* sql;
};

// The steps in order of version, from 1 (see Schema.cpp for how to add one).
extern const Migration kMigrations[];
extern const size_t kMigrationCount;

// The SQL functions of this build, created unqualified in the schema they are given.
extern const char* const kFunctions;

}  // namespace quorb::server
