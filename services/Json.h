#pragma once

#include "backend/contract/Variant.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quorb::services {

// JSON integers become Int64 (unsigned ones beyond its range become doubles), other numbers
// doubles; arrays lists; objects maps.
backend::Variant fromJson(const nlohmann::json& json);
nlohmann::json toJson(const backend::Variant& value);

// Parses JSON text; throws nlohmann::json::parse_error on bad input.
backend::Variant parseJson(const std::string& text);
std::string dumpJson(const backend::Variant& value, int indent = -1);

}  // namespace quorb::services
