#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace quorb {

// Pieces of the local JSON form that the user-side records write and read back. Writing is by
// exact text (the key order and separators are fixed); reading goes through nlohmann-json.
namespace LocalJson {

// The text as a JSON string literal, quotes included: quotation marks, backslashes and control
// characters are escaped as JSON requires; bytes that are not UTF-8 become U+FFFD.
std::string quote(const std::string& text);

// A JSON list text: "[" + the items joined by "," + "]".
template <class List>
std::string list(const List& items) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += ",";
        out += item.toJson();
        first = false;
    }
    out += "]";
    return out;
}

// Members of a parsed object. A member that is missing or holds another type leaves the field.
void readInt(const nlohmann::json& object, const char* key, int& field);
void readText(const nlohmann::json& object, const char* key, std::string& field);

}  // namespace LocalJson
}  // namespace quorb
