#include "backend/FirebaseAuthHelper.h"

#include "backend/BackendAccess.h"
#include "platform/QuorbHelper.h"

namespace quorb {

FirebaseAuthHelper::AuthCallback FirebaseAuthHelper::authCallback;

namespace {

// The host's sign-in answers arrive through the bridge's token slot; they are handed to the main
// thread and go to whatever authCallback holds when they run there.
void forwardToken(const std::string& token, const std::string& secret) {
    runOnMainThread([token, secret] {
        if (FirebaseAuthHelper::authCallback) FirebaseAuthHelper::authCallback(token, secret);
    });
}

void requestSignIn(const char* hostMethod, FirebaseAuthHelper::AuthCallback callback) {
    QuorbHelper::authTokenCallback = forwardToken;
    // A host without the method makes no call; the callable is stored all the same.
    QuorbHelper::callHostVoid(hostMethod, "()V");
    FirebaseAuthHelper::authCallback = std::move(callback);
}

}  // namespace

void FirebaseAuthHelper::authWithFacebook(AuthCallback callback) {
    requestSignIn("authWithFacebook", std::move(callback));
}

void FirebaseAuthHelper::authWithTwitter(AuthCallback callback) {
    requestSignIn("authWithTwitter", std::move(callback));
}

void FirebaseAuthHelper::authWithGoogle(AuthCallback callback) {
    requestSignIn("authWithGoogle", std::move(callback));
}

}  // namespace quorb
