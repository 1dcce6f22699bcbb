#pragma once

#include <functional>
#include <string>

namespace quorb {

// Asks the host activity to run a provider's sign-in screen, and keeps the callable that gets
// what the screen hands back: (token, secret), or the token "failed" when the sign-in failed or
// was cancelled. A newer request replaces the callable; the host's answer reaches the newest one,
// on the main thread.
class FirebaseAuthHelper {
public:
    using AuthCallback = std::function<void(const std::string& token, const std::string& secret)>;

    FirebaseAuthHelper() = delete;

    static void authWithFacebook(AuthCallback callback);
    static void authWithTwitter(AuthCallback callback);
    static void authWithGoogle(AuthCallback callback);

    // Main thread only.
    static AuthCallback authCallback;
};

}  // namespace quorb
