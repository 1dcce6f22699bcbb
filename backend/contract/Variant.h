#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorb::backend {

// A database value: null, 64-bit integer, double, boolean, string, list or map from string to
// value. A map's own iteration order is plain string order; DataSnapshot::children gives the
// database's key order.
class Variant {
public:
    enum class Type { Null, Int64, Double, Bool, String, List, Map };
    using List = std::vector<Variant>;
    using Map = std::map<std::string, Variant>;

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(int v) : value_(static_cast<int64_t>(v)) {}
    Variant(long v) : value_(static_cast<int64_t>(v)) {}
    Variant(long long v) : value_(static_cast<int64_t>(v)) {}
    Variant(unsigned v) : value_(static_cast<int64_t>(v)) {}
    Variant(unsigned long v) : value_(static_cast<int64_t>(v)) {}
    Variant(float v) : value_(static_cast<double>(v)) {}
    Variant(double v) : value_(v) {}
    Variant(bool v) : value_(v) {}
    Variant(const char* v) : value_(std::string(v ? v : "")) {}
    Variant(std::string v) : value_(std::move(v)) {}
    Variant(List v) : value_(std::move(v)) {}
    Variant(Map v) : value_(std::move(v)) {}

    static Variant null() { return Variant(); }
    static Variant emptyMap() { return Variant(Map{}); }
    static Variant emptyList() { return Variant(List{}); }

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isInt64() const { return type() == Type::Int64; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumeric() const { return isInt64() || isDouble(); }
    bool isBool() const { return type() == Type::Bool; }
    bool isString() const { return type() == Type::String; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }
    // Null, an empty list or an empty map: what the database stores as no node.
    bool isEmptyNode() const;

    // Typed reads. A read of the wrong type gives the type's default (0, 0.0, false, "", empty).
    int64_t int64Value() const;
    double doubleValue() const;  // also the value of an Int64
    bool boolValue() const;
    const std::string& stringValue() const;
    const List& listValue() const;
    const Map& mapValue() const;
    List& listValue();  // makes the value an empty list first when it is not one
    Map& mapValue();    // makes the value an empty map first when it is not one

    // A number or a numeric text as a 64-bit integer: Int64 as is, Double truncated towards zero
    // (when in range), a text that is a whole decimal integer (optional sign, no blanks). Anything
    // else, null included, gives nothing.
    std::optional<int64_t> toInt64() const;

    // Texts and numbers as text, for messages and tools ("" for lists, maps and null).
    std::string asString() const;

    // A value of a map, or null when absent or when this is not a map.
    const Variant& operator[](const std::string& key) const;

    friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

private:
    std::variant<std::monostate, int64_t, double, bool, std::string, List, Map> value_;
};

}  // namespace quorb::backend
