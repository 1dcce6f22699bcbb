#pragma once

#include <functional>
#include <string>

#include "dialogs/BaseDialog.h"

namespace quorb {

// The sign-up dialog's result for its opener.
enum C_SIGNUP : int {
    C_SIGNUP_SUCCESS = 0,  // the sign-in service accepted the credential; a user is signed in
    C_SIGNUP_CLOSED = 1,   // the dialog closed without a successful sign-in
};

// Where a person signs in with a Facebook, Twitter or Google account.
//
// Two views: the explanatory one (the person's points, an invitation, a sign-up and a skip
// button), built by onDialogStart, and the provider view (three provider buttons, a white cover
// with a spinner while signing in), built by signupButtonPressed. Openers call
// signupButtonPressed(nullptr) right after create() to show the providers at once.
//
// A provider press asks the host for the provider's sign-in, then the sign-in service for the
// credential; one sign-in at a time. The host's "failed" ends the wait and the person may try
// again; the service's answer closes the dialog 0.2 s later, whatever it was.
//
// Every way out reports exactly one C_SIGNUP through signupCallback, from onDialogExit:
// C_SIGNUP_SUCCESS when the last sign-in succeeded, C_SIGNUP_CLOSED otherwise. When the dialog goes
// because its scene is being replaced, the opener (which is going too) hears nothing.
//
// A sign-in still running when the dialog goes is not dropped: when it succeeds, the person is
// signed in and their data is loaded as after a sign-up (UserDataLoader); nothing touches the
// dialog any more.
class SignupDialog : public BaseDialog {
public:
    using SignupCallback = std::function<void(C_SIGNUP result)>;

    static SignupDialog* create();

    void onDialogStart() override;
    void showSignupText();
    // Empties the content area and shows the provider view. The sender is not used.
    void signupButtonPressed(engine::Ref* sender);
    void showSignupLinks();
    void signupWithFacebook();
    void signupWithTwitter();
    void signupWithGoogle();
    void onDialogExit() override;
    // The view shown (the explanation or the providers) laid out again across the panel.
    void relayout() override;

    // Installed by the opener (before setClosedCallback).
    SignupCallback signupCallback;

    bool isSignedIn() const { return signedIn; }
    bool isSigningIn() const { return signingIn; }

protected:
    SignupDialog() = default;

    // The last sign-in attempt succeeded.
    bool signedIn = false;
    // A sign-in is in progress; provider presses are ignored.
    bool signingIn = false;

private:
    enum class Provider { Facebook, Twitter, Google };

    void signupWith(Provider provider);
    // The host's answer, and the sign-in service's; both on the main thread. Static: the dialog
    // may have gone by then.
    static void tokenReceived(engine::WeakRef<SignupDialog> dialog, Provider provider,
                              const std::string& token, const std::string& secret);
    static void signInDone(engine::WeakRef<SignupDialog> dialog, bool success);
    // The dialog is still on the screen to take an answer.
    bool isWaiting() const;
    void showLoading();
    void hideLoading();
    // Places the nodes of whichever view is shown.
    void layoutContent();
};

}  // namespace quorb
