#pragma once

namespace quorb::server {

// The tables, indexes and functions of the shared backend; safe to run at every start (each
// server runs it under an advisory lock, so servers starting together do not race).
extern const char* const kSchema;

}  // namespace quorb::server
