#pragma once

#include "platform/CallbackSlot.h"

#include <functional>
#include <string>

namespace quorb {

// Asks the host activity to run a provider's sign-in screen, and keeps the callable that gets
// what the screen hands back: (token, secret), or the token "failed" when the sign-in failed or
// was cancelled. A newer request replaces the callable; the host's answer reaches the newest one,
// on the main thread, unless the request's `owner` is gone by then.
class FirebaseAuthHelper {
public:
    using AuthCallback = std::function<void(const std::string& token, const std::string& secret)>;

    FirebaseAuthHelper() = delete;

    static void authWithFacebook(AuthCallback callback, engine::Ref* owner = nullptr);
    static void authWithTwitter(AuthCallback callback, engine::Ref* owner = nullptr);
    static void authWithGoogle(AuthCallback callback, engine::Ref* owner = nullptr);

    static CallbackSlot<void(const std::string& token, const std::string& secret)> authCallback;
};

}  // namespace quorb
