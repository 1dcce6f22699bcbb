/*
 * Turns single texts into JSON literals and reads single members back, on behalf of the records'
 * toJson and fromJson.
 */
#include "model/LocalJson.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace quorb::LocalJson {

std::string quote(const std::string& text) {
    // Indent -1 keeps the literal on one line and false leaves UTF-8 letters unescaped; the
    // replace handler stands in for the default one, which throws on invalid UTF-8.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void readInt(const nlohmann::json& object, const char* key, int& field) {
    if (!object.is_object()) return;
    auto it = object.find(key);
    if (it == object.end()) return;
    // True for signed and unsigned integers alike, but not for 5.0, which leaves the field alone.
    if (it->is_number_integer()) {
        // Kept in 32 bits, as the database form keeps its integers.
        field =
            static_cast<int>(it->is_number_unsigned() ? static_cast<int64_t>(it->get<uint64_t>())
                                                      : it->get<int64_t>());
    }
}

void readText(const nlohmann::json& object, const char* key, std::string& field) {
    if (!object.is_object()) return;
    auto it = object.find(key);
    if (it != object.end() && it->is_string()) field = it->get<std::string>();
}

}  // namespace quorb::LocalJson
