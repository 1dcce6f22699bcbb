#pragma once

#include "backend/contract/Credential.h"
#include "backend/contract/Future.h"
#include "backend/contract/User.h"

#include <optional>

namespace quorb::backend {

class App;
class Auth;

// Told on a service thread right after it is added and after every sign-in and sign-out.
class AuthStateListener {
public:
    virtual ~AuthStateListener() = default;
    virtual void OnAuthStateChanged(Auth* auth) = 0;
};

// The sign-in service of an app instance.
class Auth {
public:
    virtual ~Auth() = default;

    static Auth* getAuth(App* app);

    // Verifies the credential and makes its user the current user. Fails (an error code other
    // than 0) for an unknown, malformed or expired token; the current user is then unchanged.
    virtual Future<User> signInWithCredential(const Credential& credential) = 0;
    virtual void signOut() = 0;
    // The signed-in user, or nothing. The session survives restarts until signOut.
    virtual std::optional<User> currentUser() const = 0;

    // The listener must stay alive until removed (or the app instance ends).
    virtual void addAuthStateListener(AuthStateListener* listener) = 0;
    virtual void removeAuthStateListener(AuthStateListener* listener) = 0;
};

}  // namespace quorb::backend
