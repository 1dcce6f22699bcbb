#include "services/EmbeddedAuth.h"

#include "base/Log.h"

#include <algorithm>
#include <cstdio>

namespace quorb::services {

using backend::ErrorCode;

EmbeddedAuth::EmbeddedAuth(const std::filesystem::path& dataDir,
                           std::shared_ptr<FaultInjector> faults)
    : faults_(std::move(faults)),
      callbacks_(std::make_shared<SerialExecutor>("quorb-auth-cb")),
      worker_(std::make_unique<SerialExecutor>("quorb-auth")) {
    try {
        provider_ = std::make_unique<LocalIdentityProvider>(dataDir);
        if (auto session = provider_->sessionUser()) user_ = makeUser(*session);
    } catch (const std::exception& e) {
        base::logf(base::LogLevel::Error, "quorb services", "sign-in store not available: %s",
                   e.what());
        provider_.reset();
    }
}

EmbeddedAuth::~EmbeddedAuth() {
    {
        // Reports still queued are dropped: listeners need only live as long as the app instance.
        std::lock_guard call(callMutex_);
        listeners_.clear();
    }
    worker_->stop();
    callbacks_->stop();
}

backend::User EmbeddedAuth::makeUser(const LocalIdentityProvider::Verified& v) {
    backend::UserInfo profile{v.uid,           v.provider,         v.account.displayName,
                              v.account.email, v.account.photoUrl, v.account.phoneNumber};
    backend::UserInfo atProvider = profile;
    atProvider.uid = v.account.id;
    return backend::User(profile, {atProvider});
}

backend::Future<backend::User> EmbeddedAuth::signInWithCredential(
    const backend::Credential& credential) {
    backend::Promise<backend::User> promise(callbacks_);
    worker_->post([this, promise, credential]() mutable {
        if (auto fault = faults_->checkpoint(Operation::SignIn)) {
            promise.fail(fault->code, fault->message);
            return;
        }
        if (!provider_) {
            promise.fail(ErrorCode::Unavailable, "the sign-in store is not available");
            return;
        }
        ErrorCode why = ErrorCode::None;
        std::optional<LocalIdentityProvider::Verified> verified;
        try {
            verified = provider_->verify(credential, &why);
            if (verified) provider_->saveSession(verified->uid);
        } catch (const std::exception& e) {
            promise.fail(ErrorCode::Unavailable, e.what());
            return;
        }
        if (!verified) {
            // The message names what was wrong, never the token itself.
            promise.fail(why, why == ErrorCode::ExpiredCredential
                                  ? "the sign-in token has expired"
                                  : "the sign-in token is not valid");
            return;
        }
        backend::User user = makeUser(*verified);
        {
            std::lock_guard lock(mutex_);
            user_ = user;
        }
        promise.complete(std::move(user));
        reportState();
    });
    return promise.future();
}

void EmbeddedAuth::signOut() {
    {
        std::lock_guard lock(mutex_);
        if (!user_) return;
        user_.reset();
    }
    worker_->post([this] {
        try {
            if (provider_) provider_->clearSession();
        } catch (const std::exception& e) {
            base::logf(base::LogLevel::Error, "quorb services", "cannot end the stored session: %s",
                       e.what());
        }
    });
    reportState();
}

std::optional<backend::User> EmbeddedAuth::currentUser() const {
    std::lock_guard lock(mutex_);
    return user_;
}

void EmbeddedAuth::reportState() {
    callbacks_->post([this] {
        std::lock_guard call(callMutex_);
        // A listener may remove itself (or add another) while it is told: walk a copy.
        auto listeners = listeners_;
        for (auto* l : listeners) {
            if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) {
                l->OnAuthStateChanged(this);
            }
        }
    });
}

void EmbeddedAuth::addAuthStateListener(backend::AuthStateListener* listener) {
    if (!listener) return;
    {
        std::lock_guard call(callMutex_);
        listeners_.push_back(listener);
    }
    callbacks_->post([this, listener] {
        std::lock_guard call(callMutex_);
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
            listener->OnAuthStateChanged(this);
        }
    });
}

void EmbeddedAuth::removeAuthStateListener(backend::AuthStateListener* listener) {
    std::lock_guard call(callMutex_);
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

void EmbeddedAuth::waitIdle() {
    worker_->drain();
    callbacks_->drain();
}

}  // namespace quorb::services
