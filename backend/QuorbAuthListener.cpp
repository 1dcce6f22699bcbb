#include "backend/QuorbAuthListener.h"

#include "backend/BackendAccess.h"
#include "backend/FirebaseAuth.h"
#include "base/Log.h"
#include "model/DataManager.h"

#include <cstdio>
#include <optional>
#include <string>

namespace quorb {

void QuorbAuthListener::OnAuthStateChanged(backend::Auth* auth) {
    std::optional<backend::User> current = auth ? auth->currentUser() : std::nullopt;
    if (current) {
        runOnMainThread([uid = current->uid()] {
            DataManager::getInstance()->signedInUid = uid;
            if (!uid.empty()) {
                backend::DatabaseReference presence = databaseReference("/onlineMobile/" + uid);
                if (presence.isValid()) presence.setValue(backend::Variant(true));
            }
            base::log(base::LogLevel::Info, "OnAuthStateChanged", "signed_in " + uid);
        });
    } else {
        runOnMainThread([] {
            // signedInUid keeps its value: the last user's presence is what goes.
            FirebaseAuth::getInstance()->removeOnline();
            base::log(base::LogLevel::Info, "OnAuthStateChanged", "signed_out");
        });
    }
}

}  // namespace quorb
