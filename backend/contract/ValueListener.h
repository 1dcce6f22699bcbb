#pragma once

#include "backend/contract/DataSnapshot.h"

#include <string>

namespace quorb::backend {

// Told, on a service thread, once with the current value right after it is attached and again
// after every change of the value it watches; told cancelled when the value cannot be read (a
// refused path, a failing store). After OnCancelled the listener is told nothing more.
class ValueListener {
public:
    virtual ~ValueListener() = default;
    virtual void OnValueChanged(const DataSnapshot& snapshot) = 0;
    virtual void OnCancelled(int error, const std::string& message) = 0;
};

}  // namespace quorb::backend
