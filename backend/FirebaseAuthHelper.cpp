#include "backend/FirebaseAuthHelper.h"

#include "backend/BackendAccess.h"
#include "platform/QuorbHelper.h"

namespace quorb {

CallbackSlot<void(const std::string&, const std::string&)> FirebaseAuthHelper::authCallback;

namespace {

// The host's sign-in answers arrive through the bridge's token slot; they are handed to the main
// thread and go to whatever authCallback holds when they run there.
void forwardToken(const std::string& token, const std::string& secret) {
    runOnMainThread([token, secret] { FirebaseAuthHelper::authCallback.call(token, secret); });
}

void requestSignIn(const char* hostMethod, FirebaseAuthHelper::AuthCallback callback,
                   engine::Ref* owner) {
    QuorbHelper::authTokenCallback.set(forwardToken);
    // A host without the method makes no call; the callable is stored all the same.
    QuorbHelper::callHostVoid(hostMethod, "()V");
    FirebaseAuthHelper::authCallback.set(owner, std::move(callback));
}

}  // namespace

void FirebaseAuthHelper::authWithFacebook(AuthCallback callback, engine::Ref* owner) {
    requestSignIn("authWithFacebook", std::move(callback), owner);
}

void FirebaseAuthHelper::authWithTwitter(AuthCallback callback, engine::Ref* owner) {
    requestSignIn("authWithTwitter", std::move(callback), owner);
}

void FirebaseAuthHelper::authWithGoogle(AuthCallback callback, engine::Ref* owner) {
    requestSignIn("authWithGoogle", std::move(callback), owner);
}

}  // namespace quorb
