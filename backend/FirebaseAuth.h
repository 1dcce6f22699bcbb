#pragma once

#include "backend/QuorbAuthListener.h"
#include "backend/contract/Auth.h"
#include "backend/contract/Credential.h"
#include "platform/CallbackSlot.h"

#include <functional>
#include <memory>
#include <string>

namespace quorb {

// The process's sign-in client: signs in with a provider's token, answers questions about the
// signed-in user, signs out, and writes the presence record "/onlineMobile/" + signedInUid.
//
// Main thread, apart from the read-only questions (isUserLoggedIn and the profile getters), which
// any thread may ask. Sign-in completions are handed to the main thread.
class FirebaseAuth {
public:
    using SignInCallback = std::function<void(bool success)>;

    // Built on first use (thread-safe), with the sign-in service of the current app instance and
    // one registered QuorbAuthListener.
    static FirebaseAuth* getInstance();
    // Drops the instance (its listener is removed); the next getInstance builds a new one. For
    // tests, on the main thread.
    static void resetInstance();

    ~FirebaseAuth();
    FirebaseAuth(const FirebaseAuth&) = delete;
    FirebaseAuth& operator=(const FirebaseAuth&) = delete;

    // Each stores `done` in signInCallback (the newest caller gets every answer) and signs in;
    // `done` gets true on the main thread when the service accepted the credential. Once `owner`
    // is gone nothing is answered.
    void authWithFacebook(const std::string& accessToken, SignInCallback done,
                          engine::Ref* owner = nullptr);
    void authWithTwitter(const std::string& token, const std::string& secret, SignInCallback done,
                         engine::Ref* owner = nullptr);
    void authWithGoogle(const std::string& idToken, SignInCallback done,
                        engine::Ref* owner = nullptr);
    void signOut();

    bool isUserLoggedIn() const;
    // "" when nobody is signed in.
    std::string getUserUID() const;
    std::string getUserName() const;
    std::string getUserEmail() const;
    // The photo address when it is at least 4 characters long and holds "http"; else "".
    std::string getUserAvatar() const;
    // "facebook", "twitter" or "google" from the first provider profile; else "".
    std::string getNetwork() const;

    // Presence of the last user reported signed in; nothing while no user has been.
    void setOnline();
    void removeOnline();

    backend::Auth* auth = nullptr;
    CallbackSlot<void(bool)> signInCallback;

    struct Token {};
    explicit FirebaseAuth(Token);

private:
    void signIn(const backend::Credential& credential, SignInCallback done, engine::Ref* owner);

    std::unique_ptr<QuorbAuthListener> listener_;
};

}  // namespace quorb
