#pragma once

#include "backend/contract/Variant.h"

#include <memory>
#include <string>
#include <vector>

namespace quorb::backend {

// An immutable copy of one node of the database as read at one moment. Cheap to copy: children
// share the value tree of the snapshot they came from.
class DataSnapshot {
public:
    DataSnapshot() = default;  // a node that does not exist, key ""
    DataSnapshot(std::string key, Variant value);

    const std::string& key() const { return key_; }
    // The node's value: null when it does not exist; a map (or a list, when its keys are exactly
    // 0 to n-1) for a node with children.
    const Variant& value() const;
    bool exists() const { return !value().isEmptyNode(); }

    bool hasChildren() const { return childrenCount() > 0; }
    size_t childrenCount() const;
    // The children, in the database's key order.
    std::vector<DataSnapshot> children() const;
    // The node at a relative path ("links/L/url"); a snapshot that does not exist when absent.
    DataSnapshot child(const std::string& path) const;
    bool hasChild(const std::string& path) const { return child(path).exists(); }

private:
    DataSnapshot(std::string key, std::shared_ptr<const Variant> root, const Variant* node);

    std::string key_;
    std::shared_ptr<const Variant> root_;
    const Variant* node_ = nullptr;
};

}  // namespace quorb::backend
