/*
 * Navigates a value tree that was read once and is shared by the snapshots taken from it. Each
 * snapshot pairs shared ownership of the root with a plain pointer to its own node, so moving to a
 * child copies no values. Empty nodes are treated as absent throughout, in lookups, counts and
 * listings alike.
 */
#include "backend/contract/DataSnapshot.h"

#include "backend/contract/DatabasePath.h"

#include <algorithm>

namespace quorb::backend {

namespace {
// value() returns a reference, so the missing node needs a null that outlives the call.
const Variant kNull;

// The child of a map or list node by key, or null.
const Variant* childOf(const Variant& node, const std::string& key) {
    if (node.isMap()) {
        const auto& map = node.mapValue();
        auto it = map.find(key);
        return it == map.end() || it->second.isEmptyNode() ? nullptr : &it->second;
    }
    if (node.isList()) {
        // List elements are addressed by their index as text: in a list of three, "2" finds the
        // last, while "3" or a key that is not an integer finds nothing.
        auto index = path::integerKey(key);
        const auto& list = node.listValue();
        if (!index || *index < 0 || static_cast<size_t>(*index) >= list.size()) return nullptr;
        const Variant& v = list[static_cast<size_t>(*index)];
        return v.isEmptyNode() ? nullptr : &v;
    }
    return nullptr;
}
}  // namespace

DataSnapshot::DataSnapshot(std::string key, Variant value)
    : key_(std::move(key)), root_(std::make_shared<const Variant>(std::move(value))) {
    // The pointer stays valid in copies, because they share the same heap-allocated root.
    node_ = root_.get();
}

DataSnapshot::DataSnapshot(std::string key, std::shared_ptr<const Variant> root,
                           const Variant* node)
    : key_(std::move(key)), root_(std::move(root)), node_(node) {}

const Variant& DataSnapshot::value() const { return node_ ? *node_ : kNull; }

size_t DataSnapshot::childrenCount() const {
    const Variant& v = value();
    size_t n = 0;
    if (v.isMap()) {
        for (const auto& [k, child] : v.mapValue()) n += child.isEmptyNode() ? 0 : 1;
    } else if (v.isList()) {
        for (const auto& child : v.listValue()) n += child.isEmptyNode() ? 0 : 1;
    }
    return n;
}

std::vector<DataSnapshot> DataSnapshot::children() const {
    std::vector<DataSnapshot> out;
    const Variant& v = value();
    if (v.isMap()) {
        for (const auto& [k, child] : v.mapValue()) {
            if (!child.isEmptyNode()) out.push_back(DataSnapshot(k, root_, &child));
        }
        // The map's own order need not be the database's key order, so the result is sorted by the
        // path rules.
        std::stable_sort(out.begin(), out.end(), [](const DataSnapshot& a, const DataSnapshot& b) {
            return path::keyLess(a.key_, b.key_);
        });
    } else if (v.isList()) {
        const auto& list = v.listValue();
        for (size_t i = 0; i < list.size(); ++i) {
            // Indexes are kept when empty elements are skipped: a list whose middle element of
            // three is empty gives the keys "0" and "2".
            if (!list[i].isEmptyNode())
                out.push_back(DataSnapshot(std::to_string(i), root_, &list[i]));
        }
    }
    return out;
}

DataSnapshot DataSnapshot::child(const std::string& relative) const {
    auto keys = path::split(relative);
    // An empty path means this node itself, key included.
    if (keys.empty()) return *this;
    const Variant* node = node_;
    for (const auto& key : keys) {
        if (!node) break;
        node = childOf(*node, key);
    }
    // The missing node still carries the last key asked for: "links/L/url" without an "L" gives
    // the key "url" and a null value.
    if (!node) return DataSnapshot(keys.back(), Variant());
    return DataSnapshot(keys.back(), root_, node);
}

}  // namespace quorb::backend
