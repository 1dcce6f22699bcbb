#pragma once

#include <functional>

namespace engine {
class Ref;
}

namespace quorb {

// What follows every sign-in, in one place: the signed-in person's data loaded from the hosted
// database into the local store. First the profile (created from the sign-in service's details
// for a new person, FirebaseUsers::getUser); once it is there, the saved list, the history and the
// rewards (started, not awaited), then the person's tags (FirebaseTags::getUserData).
//
// The sign-up dialog's opener asks for it after a successful sign-up; a sign-in that completes
// after its dialog has gone asks for it with no owner, so the person's data loads all the same.
//
// Main thread. The loads behind it keep one pending callback per kind (the newest caller is
// answered), so of two loads running at once only the later one reports.
class UserDataLoader {
public:
    enum class Result {
        ProfileFailed,  // nobody signed in, or the profile could not be read
        TagsFailed,     // the profile loaded; the person's tags did not
        Loaded,         // the profile and the tags loaded
    };
    using Done = std::function<void(Result result)>;

    UserDataLoader() = delete;

    // Loads the data of the person signed in now. `done` (may be empty) runs on the main thread
    // with the outcome, unless `owner` is given and has been destroyed by then; the load itself
    // runs to its end whatever becomes of the owner.
    static void loadSignedInUser(engine::Ref* owner, Done done);
};

}  // namespace quorb
