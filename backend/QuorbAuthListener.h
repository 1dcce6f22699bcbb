#pragma once

#include "backend/contract/Auth.h"

namespace quorb {

// Told by the sign-in service of every sign-in and sign-out (on a service thread). On the main
// thread it records the signed-in uid in the local store, writes or removes the presence record
// "/onlineMobile/" + uid, and prints one line to standard output.
class QuorbAuthListener : public backend::AuthStateListener {
public:
    void OnAuthStateChanged(backend::Auth* auth) override;
};

}  // namespace quorb
