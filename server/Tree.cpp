#include "server/Tree.h"

#include "backend/contract/DatabasePath.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quorb::server {

using backend::Variant;
namespace path = backend::path;

namespace {

// Collections: their children are the records.
constexpr std::array<const char*, 7> kCollections = {
    "/tags", "/users", "/onlineMobile", "/faved", "/history", "/rewarded", "/discover/items"};

constexpr std::array<const char*, 5> kTagCounters = {"counter", "registeredCounter",
                                                     "clicksCounter", "shared", "tagged"};
constexpr std::array<const char*, 2> kLinkCounters = {"counter", "registeredCounter"};

bool isAncestorOrSelf(const std::string& a, const std::string& b) {
    if (a == "/") return true;
    return b == a || (b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/');
}

bool holdsCollection(const std::string& p) {
    for (const char* c : kCollections)
        if (isAncestorOrSelf(p, c)) return true;
    return false;
}

Area areaOf(const std::string& firstKey) {
    if (firstKey == "tags") return Area::Tags;
    if (firstKey == "users") return Area::Profiles;
    if (firstKey == "onlineMobile") return Area::Presence;
    if (firstKey == "faved" || firstKey == "history" || firstKey == "rewarded") return Area::Lists;
    if (firstKey == "settings" || firstKey == "groups" || firstKey == "types" ||
        firstKey == "categories" || firstKey == "discover")
        return Area::Catalogue;
    return Area::Other;
}

bool isIndexKey(const std::string& key, size_t n) {
    if (key.empty() || key.size() > 10) return false;
    if (key.size() > 1 && key[0] == '0') return false;
    if (!std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoull(key) < n;
}

}  // namespace

std::string Location::recordKey() const { return path::lastKey(record); }

Location locate(const std::string& p) {
    Location loc;
    loc.path = path::normalize(p);
    auto keys = path::split(loc.path);
    loc.area = keys.empty() ? Area::Other : areaOf(keys[0]);
    std::string prefix;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string parent = prefix.empty() ? "/" : prefix;
        prefix += "/" + keys[i];
        if (holdsCollection(prefix)) continue;
        loc.record = prefix;
        loc.parent = parent;
        loc.keys.assign(keys.begin() + static_cast<long>(i) + 1, keys.end());
        return loc;
    }
    loc.container = true;
    return loc;
}

const char* indexedExpression(const std::string& collection, const std::string& child) {
    // NOTE: each expression is a fixed text matching one index of the schema; the child's name
    // from a request only selects among them, so no request text reaches the statement.
    if (collection == "/tags") {
        if (child == "tag") return "value->'tag'";
        if (child == "aliases") return "value->'aliases'";
        if (child == "ownerKey") return "value->'ownerKey'";
    }
    if (collection == "/faved" || collection == "/history" || collection == "/rewarded") {
        if (child == "userObjectId") return "value->'userObjectId'";
    }
    if (collection == "/discover/items" && child == "country") return "value->'country'";
    return nullptr;
}

bool notifiesOtherServers(const Location& location) { return location.area == Area::Catalogue; }

bool isCounterKey(const std::vector<std::string>& keys) {
    auto in = [](const auto& list, const std::string& k) {
        return std::any_of(list.begin(), list.end(), [&](const char* c) { return k == c; });
    };
    if (!keys.empty() && in(kTagCounters, keys[0])) return true;
    return keys.size() >= 3 && keys[0] == "links" && in(kLinkCounters, keys[2]);
}

bool isCounterPath(const Location& location) {
    return location.area == Area::Tags && !location.container && isCounterKey(location.keys);
}

Variant toStored(const Variant& value) {
    if (value.isMap()) {
        Variant::Map out;
        for (const auto& [k, child] : value.mapValue()) {
            Variant stored = toStored(child);
            if (!stored.isNull()) out.emplace(k, std::move(stored));
        }
        return out.empty() ? Variant() : Variant(std::move(out));
    }
    if (value.isList()) {
        Variant::Map out;
        const auto& list = value.listValue();
        for (size_t i = 0; i < list.size(); ++i) {
            Variant stored = toStored(list[i]);
            if (!stored.isNull()) out.emplace(std::to_string(i), std::move(stored));
        }
        return out.empty() ? Variant() : Variant(std::move(out));
    }
    return value;
}

Variant toPublic(Variant value) {
    if (!value.isMap()) return value;
    auto& map = value.mapValue();
    for (auto& [k, child] : map) child = toPublic(std::move(child));
    size_t n = map.size();
    bool list = n > 0 && std::all_of(map.begin(), map.end(),
                                     [n](const auto& kv) { return isIndexKey(kv.first, n); });
    if (!list) return value;
    Variant::List items(n);
    for (auto& [k, child] : map) items[std::stoull(k)] = std::move(child);
    return Variant(std::move(items));
}

Variant valueAt(const Variant& value, const std::vector<std::string>& keys) {
    const Variant* node = &value;
    for (const auto& k : keys) {
        if (!node->isMap()) return Variant();
        node = &(*node)[k];
    }
    return *node;
}

void placeAt(Variant& root, const std::vector<std::string>& keys, Variant child) {
    Variant* node = &root;
    for (const auto& k : keys) node = &node->mapValue()[k];
    *node = std::move(child);
}

size_t jsonDepth(const std::string& text) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace quorb::server
