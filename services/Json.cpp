#include "services/Json.h"

namespace quorb::services {

using backend::Variant;

Variant fromJson(const nlohmann::json& json) {
    switch (json.type()) {
        case nlohmann::json::value_t::null:
            return Variant();
        case nlohmann::json::value_t::boolean:
            return Variant(json.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return Variant(json.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: {
            auto u = json.get<uint64_t>();
            if (u <= static_cast<uint64_t>(INT64_MAX)) return Variant(static_cast<int64_t>(u));
            return Variant(static_cast<double>(u));
        }
        case nlohmann::json::value_t::number_float:
            return Variant(json.get<double>());
        case nlohmann::json::value_t::string:
            return Variant(json.get<std::string>());
        case nlohmann::json::value_t::array: {
            Variant::List list;
            list.reserve(json.size());
            for (const auto& item : json) list.push_back(fromJson(item));
            return Variant(std::move(list));
        }
        case nlohmann::json::value_t::object: {
            Variant::Map map;
            for (const auto& [key, item] : json.items()) map.emplace(key, fromJson(item));
            return Variant(std::move(map));
        }
        default:
            return Variant();
    }
}

nlohmann::json toJson(const Variant& value) {
    switch (value.type()) {
        case Variant::Type::Null:
            return nullptr;
        case Variant::Type::Int64:
            return value.int64Value();
        case Variant::Type::Double:
            return value.doubleValue();
        case Variant::Type::Bool:
            return value.boolValue();
        case Variant::Type::String:
            return value.stringValue();
        case Variant::Type::List: {
            auto out = nlohmann::json::array();
            for (const auto& item : value.listValue()) out.push_back(toJson(item));
            return out;
        }
        case Variant::Type::Map: {
            auto out = nlohmann::json::object();
            for (const auto& [key, item] : value.mapValue()) out[key] = toJson(item);
            return out;
        }
    }
    return nullptr;
}

Variant parseJson(const std::string& text) { return fromJson(nlohmann::json::parse(text)); }

std::string dumpJson(const Variant& value, int indent) {
    return toJson(value).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorb::services
