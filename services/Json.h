#pragma once

#include "backend/contract/Variant.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace quorb::services {

// How deep arrays and objects may nest in JSON read or written here: twice the database's depth,
// so that a database value fits with room for a wrapper around it. Deeper input is refused while
// it is parsed (the parser keeps its own stack, so no input can overflow ours).
inline constexpr std::size_t kMaxJsonDepth = 64;

// JSON integers become Int64 (unsigned ones beyond its range become doubles), other numbers
// doubles; arrays lists; objects maps. Both throw nlohmann::json::out_of_range for a value that
// nests deeper than kMaxJsonDepth.
backend::Variant fromJson(const nlohmann::json& json);
nlohmann::json toJson(const backend::Variant& value);

// Parses JSON text; throws nlohmann::json::parse_error on bad input, including arrays and objects
// nested deeper than maxDepth.
backend::Variant parseJson(const std::string& text, std::size_t maxDepth = kMaxJsonDepth);
// Throws nlohmann::json::out_of_range for a value nested deeper than kMaxJsonDepth.
std::string dumpJson(const backend::Variant& value, int indent = -1);

}  // namespace quorb::services
