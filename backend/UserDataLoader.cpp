#include "backend/UserDataLoader.h"

#include "backend/BackendAccess.h"
#include "backend/FirebaseAuth.h"
#include "backend/FirebaseFaved.h"
#include "backend/FirebaseHistory.h"
#include "backend/FirebaseRewarded.h"
#include "backend/FirebaseTags.h"
#include "backend/FirebaseUsers.h"

#include "engine/core/RefPtr.h"

#include <memory>
#include <string>

namespace quorb {

namespace {

// The caller's callable, dropped when its owner has gone; a live owner is kept alive while it runs.
class Answer {
public:
    Answer(engine::Ref* owner, UserDataLoader::Done done)
        : _owned(owner != nullptr), _owner(owner), _done(std::move(done)) {}

    void operator()(UserDataLoader::Result result) const {
        if (!_done) return;
        engine::RefPtr<engine::Ref> keep;
        if (_owned) {
            engine::Ref* owner = _owner.get();
            if (!owner) return;
            keep = owner;
        }
        _done(result);
    }

private:
    bool _owned;
    engine::WeakRef<engine::Ref> _owner;
    UserDataLoader::Done _done;
};

}  // namespace

void UserDataLoader::loadSignedInUser(engine::Ref* owner, Done done) {
    auto answer = std::make_shared<Answer>(owner, std::move(done));
    const std::string uid = FirebaseAuth::getInstance()->getUserUID();
    if (uid.empty()) {
        // The services do nothing for an empty identifier; answer here instead, as they would:
        // later, on the main thread.
        runOnMainThread([answer] { (*answer)(Result::ProfileFailed); });
        return;
    }
    FirebaseUsers::getUser(uid, [answer, uid](bool profileLoaded) {
        if (!profileLoaded) {
            (*answer)(Result::ProfileFailed);
            return;
        }
        FirebaseHistory::getUserData(uid);
        FirebaseFaved::getUserData(uid);
        FirebaseRewarded::getUserData(uid);
        FirebaseTags::getUserData(uid, [answer](bool tagsLoaded) {
            (*answer)(tagsLoaded ? Result::Loaded : Result::TagsFailed);
        });
    });
}

}  // namespace quorb
