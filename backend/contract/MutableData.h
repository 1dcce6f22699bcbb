#pragma once

#include "backend/contract/Variant.h"

#include <functional>
#include <string>

namespace quorb::backend {

// The value a transaction function works on: the node's current value, which the function may
// replace.
class MutableData {
public:
    MutableData(std::string key, Variant value) : key_(std::move(key)), value_(std::move(value)) {}

    const std::string& key() const { return key_; }
    const Variant& value() const { return value_; }
    void setValue(Variant value) { value_ = std::move(value); }

private:
    std::string key_;
    Variant value_;
};

enum class TransactionResult { Commit, Abort };

// Receives the current value and returns Commit (the value it set is written) or Abort (nothing
// is written). It runs on a service thread and may be called again with a newer value when the
// node changed meanwhile, so it must not have other effects. NOTE: it must not wait for another
// operation of the same database, which may be queued behind it.
using TransactionFunction = std::function<TransactionResult(MutableData& data)>;

}  // namespace quorb::backend
