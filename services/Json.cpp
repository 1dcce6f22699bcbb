#include "services/Json.h"

namespace quorb::services {

using backend::Variant;

namespace {

[[noreturn]] void tooDeep() {
    throw nlohmann::json::out_of_range::create(
        406, "the value nests deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
}

Variant fromJsonAt(const nlohmann::json& json, std::size_t depth) {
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
            if (depth >= kMaxJsonDepth) tooDeep();
            Variant::List list;
            list.reserve(json.size());
            for (const auto& item : json) list.push_back(fromJsonAt(item, depth + 1));
            return Variant(std::move(list));
        }
        case nlohmann::json::value_t::object: {
            if (depth >= kMaxJsonDepth) tooDeep();
            Variant::Map map;
            for (const auto& [key, item] : json.items()) {
                map.emplace(key, fromJsonAt(item, depth + 1));
            }
            return Variant(std::move(map));
        }
        default:
            return Variant();
    }
}

nlohmann::json toJsonAt(const Variant& value, std::size_t depth) {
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
            if (depth >= kMaxJsonDepth) tooDeep();
            auto out = nlohmann::json::array();
            for (const auto& item : value.listValue()) out.push_back(toJsonAt(item, depth + 1));
            return out;
        }
        case Variant::Type::Map: {
            if (depth >= kMaxJsonDepth) tooDeep();
            auto out = nlohmann::json::object();
            for (const auto& [key, item] : value.mapValue()) out[key] = toJsonAt(item, depth + 1);
            return out;
        }
    }
    return nullptr;
}

}  // namespace

Variant fromJson(const nlohmann::json& json) { return fromJsonAt(json, 0); }

nlohmann::json toJson(const Variant& value) { return toJsonAt(value, 0); }

Variant parseJson(const std::string& text, std::size_t maxDepth) {
    // The callback sees each array and object as it opens, at its nesting depth (0 for the
    // outermost), before anything is built below it.
    auto limit = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            static_cast<std::size_t>(depth) >= maxDepth) {
            throw nlohmann::json::parse_error::create(
                114, 0,
                "JSON nests deeper than " + std::to_string(maxDepth) + " arrays and objects",
                nullptr);
        }
        return true;
    };
    return fromJson(nlohmann::json::parse(text, limit));
}

std::string dumpJson(const Variant& value, int indent) {
    return toJson(value).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorb::services
