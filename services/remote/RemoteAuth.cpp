/*
 * Runs sign-in and sign-out requests on a worker thread and tells listeners about changes on a
 * separate callback thread. The session object holds the user and the tokens; it is updated first,
 * and then reportState() makes the listeners look again. callMutex_ guards the listener list and
 * stays held during each listener call, so removing a listener waits for a call in progress on
 * another thread.
 */
#include "services/remote/RemoteAuth.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quorb::services::remote {

using nlohmann::json;

RemoteAuth::RemoteAuth(std::shared_ptr<RemoteSession> session)
    : session_(std::move(session)),
      callbacks_(std::make_shared<SerialExecutor>("quorb-rauth-cb")),
      worker_(std::make_unique<SerialExecutor>("quorb-rauth")) {}

// Clearing the list first turns queued reports into no-ops. The worker stops before the callback
// executor because its jobs post there.
RemoteAuth::~RemoteAuth() {
    {
        std::lock_guard call(callMutex_);
        listeners_.clear();
    }
    worker_->stop();
    callbacks_->stop();
}

backend::Future<backend::User> RemoteAuth::signInWithCredential(
    const backend::Credential& credential) {
    backend::Promise<backend::User> promise(callbacks_);
    worker_->post([this, promise, credential]() mutable {
        HttpRequest r;
        r.method = "POST";
        r.headers = {"Content-Type: application/json"};
        r.body = json{{"provider", credential.provider()},
                      {"token", credential.token()},
                      {"secret", credential.secret()}}
                     .dump();
        HttpResponse answer = session_->send(r, "/v1/auth/signin");
        if (answer.status != 200) {
            auto e = errorOf(answer);
            promise.fail(e.code, e.message);
            return;
        }
        try {
            json body = json::parse(answer.body);
            backend::User user = userFromJson(body.at("user").dump());
            // The session is updated before the promise completes, so a completion already sees
            // the new currentUser(). A missing field throws before the update and leaves the
            // session as it was.
            session_->signedIn(body.at("accessToken"), body.at("refreshToken"), user);
            promise.complete(std::move(user));
        } catch (const std::exception& e) {
            promise.fail(backend::ErrorCode::Failed,
                         std::string("a malformed answer: ") + e.what());
            return;
        }
        reportState();
    });
    return promise.future();
}

void RemoteAuth::signOut() {
    if (!session_->user()) return;
    // The local session ends first and yields the token the server needs; listeners are told
    // without waiting for the answer.
    std::string refreshToken = session_->signOut();
    worker_->post([this, refreshToken] {
        HttpRequest r;
        r.method = "POST";
        r.headers = {"Content-Type: application/json"};
        r.body = json{{"refreshToken", refreshToken}}.dump();
        session_->send(r, "/v1/auth/signout");  // the session is over here either way
    });
    reportState();
}

std::optional<backend::User> RemoteAuth::currentUser() const { return session_->user(); }

void RemoteAuth::reportState() {
    callbacks_->post([this] {
        std::lock_guard call(callMutex_);
        // A listener may add or remove listeners while being called: the copy keeps the loop
        // valid, and the lookup skips those removed meanwhile.
        auto listeners = listeners_;
        for (auto* l : listeners) {
            if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) {
                l->OnAuthStateChanged(this);
            }
        }
    });
}

void RemoteAuth::addAuthStateListener(backend::AuthStateListener* listener) {
    if (!listener) return;
    {
        std::lock_guard call(callMutex_);
        listeners_.push_back(listener);
    }
    // The new listener gets the current state once, unless it is removed before this job runs.
    callbacks_->post([this, listener] {
        std::lock_guard call(callMutex_);
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
            listener->OnAuthStateChanged(this);
        }
    });
}

void RemoteAuth::removeAuthStateListener(backend::AuthStateListener* listener) {
    std::lock_guard call(callMutex_);
    std::erase(listeners_, listener);
}

void RemoteAuth::waitIdle() {
    // The worker comes first, since its jobs queue callbacks.
    worker_->drain();
    callbacks_->drain();
}

}  // namespace quorb::services::remote
