#include "backend/BackendAccess.h"

#include "backend/contract/App.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"

namespace quorb {

backend::DatabaseReference databaseReference(const std::string& path) {
    backend::Database* database = backend::Database::getInstance(backend::App::getInstance());
    if (!database) return {};
    return database->getReference(path);
}

void runOnMainThread(std::function<void()> fn) {
    engine::Director::getInstance()->runOnMainThread(std::move(fn));
}

int64_t currentTimeSeconds() { return engine::Clock::nowSeconds(); }

}  // namespace quorb
