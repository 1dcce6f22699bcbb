#include "backend/FirebaseAuth.h"

#include "backend/BackendAccess.h"
#include "backend/contract/App.h"
#include "model/DataManager.h"

#include <mutex>

namespace quorb {

namespace {

std::mutex instanceMutex;
std::unique_ptr<FirebaseAuth> instance;

// On the main thread, the newest sign-in's callable answers, whichever sign-in this was for.
void answerSignIn(bool success) {
    runOnMainThread([success] { FirebaseAuth::getInstance()->signInCallback.call(success); });
}

}  // namespace

FirebaseAuth* FirebaseAuth::getInstance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) instance = std::make_unique<FirebaseAuth>(Token{});
    return instance.get();
}

void FirebaseAuth::resetInstance() {
    std::unique_ptr<FirebaseAuth> old;
    {
        std::lock_guard lock(instanceMutex);
        old.swap(instance);
    }
}

FirebaseAuth::FirebaseAuth(Token)
    : auth(backend::Auth::getAuth(backend::App::getInstance())),
      listener_(std::make_unique<QuorbAuthListener>()) {
    if (auth) auth->addAuthStateListener(listener_.get());
}

FirebaseAuth::~FirebaseAuth() {
    if (auth) auth->removeAuthStateListener(listener_.get());
}

void FirebaseAuth::authWithFacebook(const std::string& accessToken, SignInCallback done,
                                    engine::Ref* owner) {
    signIn(backend::FacebookAuthProvider::getCredential(accessToken), std::move(done), owner);
}

void FirebaseAuth::authWithTwitter(const std::string& token, const std::string& secret,
                                   SignInCallback done, engine::Ref* owner) {
    signIn(backend::TwitterAuthProvider::getCredential(token, secret), std::move(done), owner);
}

void FirebaseAuth::authWithGoogle(const std::string& idToken, SignInCallback done,
                                  engine::Ref* owner) {
    signIn(backend::GoogleAuthProvider::getCredential(idToken, ""), std::move(done), owner);
}

void FirebaseAuth::signIn(const backend::Credential& credential, SignInCallback done,
                          engine::Ref* owner) {
    signInCallback.set(owner, std::move(done));
    if (!auth) {
        // No sign-in service: answered as a refusal.
        answerSignIn(false);
        return;
    }
    auth->signInWithCredential(credential)
        .onCompletion([](const backend::Future<backend::User>& result) {
            answerSignIn(result.error() == 0);
        });
}

void FirebaseAuth::signOut() {
    if (auth) auth->signOut();
}

bool FirebaseAuth::isUserLoggedIn() const { return auth && auth->currentUser().has_value(); }

std::string FirebaseAuth::getUserUID() const {
    auto user = auth ? auth->currentUser() : std::nullopt;
    return user ? user->uid() : std::string();
}

std::string FirebaseAuth::getUserName() const {
    auto user = auth ? auth->currentUser() : std::nullopt;
    return user ? user->displayName() : std::string();
}

std::string FirebaseAuth::getUserEmail() const {
    auto user = auth ? auth->currentUser() : std::nullopt;
    return user ? user->email() : std::string();
}

std::string FirebaseAuth::getUserAvatar() const {
    auto user = auth ? auth->currentUser() : std::nullopt;
    if (!user) return {};
    const std::string& photo = user->photoUrl();
    if (photo.size() >= 4 && photo.find("http") != std::string::npos) return photo;
    return {};
}

std::string FirebaseAuth::getNetwork() const {
    auto user = auth ? auth->currentUser() : std::nullopt;
    if (!user || user->providerData().empty()) return {};
    const std::string& provider = user->providerData().front().providerId;
    if (provider == backend::TwitterAuthProvider::kProviderId) return "twitter";
    if (provider == backend::FacebookAuthProvider::kProviderId) return "facebook";
    if (provider == backend::GoogleAuthProvider::kProviderId) return "google";
    return {};
}

void FirebaseAuth::setOnline() {
    const std::string& uid = DataManager::getInstance()->signedInUid;
    if (uid.empty()) return;
    backend::DatabaseReference presence = databaseReference("/onlineMobile/" + uid);
    if (presence.isValid()) presence.setValue(backend::Variant(true));
}

void FirebaseAuth::removeOnline() {
    const std::string& uid = DataManager::getInstance()->signedInUid;
    if (uid.empty()) return;
    backend::DatabaseReference presence = databaseReference("/onlineMobile/" + uid);
    if (presence.isValid()) presence.removeValue();
}

}  // namespace quorb
