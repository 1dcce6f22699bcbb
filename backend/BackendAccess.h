#pragma once

#include "backend/contract/Database.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorb {

// What every service of the app needs from outside: the hosted database of the current app
// instance, the main thread, and the time.

// A reference to an absolute path in the database of the current app instance. Without an app
// instance the reference is not valid and every operation on it fails or does nothing.
backend::DatabaseReference databaseReference(const std::string& path);

// Runs fn on the engine's main thread at the start of the next frame. Callable from any thread.
void runOnMainThread(std::function<void()> fn);

// The current system time in whole seconds (the engine's clock, which tests may replace).
int64_t currentTimeSeconds();

}  // namespace quorb
