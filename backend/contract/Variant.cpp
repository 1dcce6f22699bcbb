/*
 * Gives typed access to a tagged value, and a type mismatch never throws. Accessors check the type
 * before taking the alternative out, which works only while the Type enumerators keep the order of
 * the alternatives in value_, since type() is a cast of its index. Const reads that don't match
 * fall back to shared empty constants, while the non-const accessors replace the value instead.
 */
#include "backend/contract/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quorb::backend {

namespace {
// Returned by reference, so these must outlive the call; a local default would leave the caller a
// dangling reference.
const std::string kEmptyString;
const Variant::List kEmptyList;
const Variant::Map kEmptyMap;
const Variant kNull;
}  // namespace

bool Variant::isEmptyNode() const {
    switch (type()) {
        case Type::Null:
            return true;
        case Type::List:
            return std::get<List>(value_).empty();
        case Type::Map:
            // Only this level counts: a map {"a": null} is not an empty node.
            return std::get<Map>(value_).empty();
        default:
            return false;
    }
}

int64_t Variant::int64Value() const {
    if (isInt64()) return std::get<int64_t>(value_);
    return 0;
}

double Variant::doubleValue() const {
    if (isDouble()) return std::get<double>(value_);
    if (isInt64()) return static_cast<double>(std::get<int64_t>(value_));
    return 0.0;
}

bool Variant::boolValue() const { return isBool() && std::get<bool>(value_); }

const std::string& Variant::stringValue() const {
    return isString() ? std::get<std::string>(value_) : kEmptyString;
}

const Variant::List& Variant::listValue() const {
    return isList() ? std::get<List>(value_) : kEmptyList;
}

const Variant::Map& Variant::mapValue() const {
    return isMap() ? std::get<Map>(value_) : kEmptyMap;
}

Variant::List& Variant::listValue() {
    // Constness picks the overload, so even a plain read on a non-const Variant lands here and
    // discards a string or number it held.
    if (!isList()) value_ = List{};
    return std::get<List>(value_);
}

Variant::Map& Variant::mapValue() {
    if (!isMap()) value_ = Map{};
    return std::get<Map>(value_);
}

std::optional<int64_t> Variant::toInt64() const {
    switch (type()) {
        case Type::Int64:
            return std::get<int64_t>(value_);
        case Type::Double: {
            double d = std::get<double>(value_);
            // The bound is 2^63, one past the largest int64_t, hence >= here but a strict < below,
            // where -2^63 still fits. Casting NaN or an out-of-range double is undefined
            // behaviour.
            if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18) {
                return std::nullopt;
            }
            return static_cast<int64_t>(d);
        }
        case Type::String: {
            const std::string& s = std::get<std::string>(value_);
            const char* begin = s.data();
            const char* end = s.data() + s.size();
            // from_chars takes a minus but no plus, so the plus is skipped by hand; a lone "+"
            // then leaves nothing to parse.
            if (begin != end && *begin == '+') ++begin;
            if (begin == end) return std::nullopt;
            int64_t out = 0;
            auto [ptr, ec] = std::from_chars(begin, end, out);
            // Overflow sets ec, and trailing characters leave ptr short of end, so "12a" is
            // refused rather than read as 12.
            if (ec != std::errc() || ptr != end) return std::nullopt;
            return out;
        }
        default:
            return std::nullopt;
    }
}

std::string Variant::asString() const {
    switch (type()) {
        case Type::Int64:
            return std::to_string(std::get<int64_t>(value_));
        case Type::Double: {
            char buf[40];
            // 17 significant digits parse back to the same double: 0.1 gives
            // "0.10000000000000001", while 5.0 gives "5", just like the integer.
            std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(value_));
            return buf;
        }
        case Type::Bool:
            return std::get<bool>(value_) ? "true" : "false";
        case Type::String:
            return std::get<std::string>(value_);
        default:
            return {};
    }
}

const Variant& Variant::operator[](const std::string& key) const {
    // Lookups can be chained without checks, since indexing null gives null again.
    if (!isMap()) return kNull;
    const Map& map = std::get<Map>(value_);
    auto it = map.find(key);
    return it == map.end() ? kNull : it->second;
}

}  // namespace quorb::backend
