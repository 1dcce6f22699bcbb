#include "dialogs/SignupDialog.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseAuthHelper.h"
#include "backend/UserDataLoader.h"
#include "model/DataManager.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"

namespace quorb {

namespace {

const engine::Color4B kTextBlue(97, 179, 237, 255);

// The dialog's geometry, in the content area, columns from the top down, each entry the given gap
// under the one above. The explanation: the points, two messages, the sign-up picture (it
// overlaps the second message) and the skip link. The providers: a message, three buttons the
// content's width less `providerInset` wide and `providerHeight` high (each one's picture
// `providerIconLeft` in from its left), the policy text, and the loading cover over the buttons.
struct SignupLayout {
    float pointsBelowTop = 10;
    float messageGap = 15;
    float signupOverlap = 11;
    float skipGap = 30;
    float providersMessageBelowTop = 20;
    float providerInset = 20;
    float providerHeight = 21;
    float firstProviderGap = 20;
    float providerGap = 10;
    float providerIconLeft = 2;
    float facebookTextGap = 10;
    float providerTextGap = 15;
    float policyGap = 20;
    float coverBelowLast = 12;
    float coverHeight = 90;
    float spinnerY = 45;
    float spinnerScale = 1.3f;
};

const SignupLayout kLayout;

engine::Label* textLabel(const std::string& key, float size, const engine::Color4B& colour) {
    engine::Label* label =
        engine::Label::createWithTTF(QuorbHelper::getLocalizedString(key), FONT_REGULAR, size);
    label->setTextColor(colour);
    label->setHorizontalAlignment(engine::TextHAlignment::Center);
    return label;
}

// A full-width provider button: its nine-slice background, the provider's picture at its left and
// the label `gap` points right of the picture.
engine::ui::Button* providerButton(const std::string& background, const engine::Rect& capInsets,
                                   const engine::Size& size, const std::string& picture,
                                   const std::string& textKey, float gap) {
    engine::ui::Button* button = engine::ui::Button::create(background);
    button->setScale9Enabled(true);
    button->setCapInsets(capInsets);
    button->setContentSize(size);
    engine::Sprite* icon = engine::Sprite::create(picture);
    if (!icon) icon = engine::Sprite::create();
    icon->setPosition(kLayout.providerIconLeft + icon->getContentSize().width * 0.5f,
                      size.height * 0.5f);
    button->addChild(icon);
    engine::Label* label =
        engine::Label::createWithTTF(QuorbHelper::getLocalizedString(textKey), FONT_REGULAR, 10);
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    label->setPosition(icon->getPositionX() + gap + label->getContentSize().width * 0.5f,
                       icon->getPositionY());
    button->addChild(label);
    return button;
}

}  // namespace

SignupDialog* SignupDialog::create() { return initAndAutorelease(new SignupDialog()); }

void SignupDialog::onDialogStart() {
    titleLabel->setString(QuorbHelper::getLocalizedString("dialog_signup_title"));
    titleIcon->setVisible(false);
    signedIn = false;
    showSignupText();
}

void SignupDialog::showSignupText() {
    const engine::Size size = content->getContentSize();
    const float cx = size.width * 0.5f;

    const User* user = DataManager::getInstance()->user.get();
    const std::string points =
        LocalizedText::count("dialog_signup_points", user ? user->points : 0);
    engine::Label* pointsLabel = engine::Label::createWithTTF(points, FONT_REGULAR, 16);
    pointsLabel->setName("pointsLabel");
    pointsLabel->setTextColor(kTextBlue);
    pointsLabel->setHorizontalAlignment(engine::TextHAlignment::Center);
    pointsLabel->setPosition(
        cx, size.height - pointsLabel->getContentSize().height * 0.5f - kLayout.pointsBelowTop);

    engine::Label* message1 = textLabel("dialog_signup_message1", 8.5f, kTextBlue);
    message1->setName("message1");
    message1->setPosition(
        cx, pointsLabel->getPositionY() - message1->getContentSize().height - kLayout.messageGap);

    engine::Label* message2 = textLabel("dialog_signup_message2", 9, kTextBlue);
    message2->setName("message2");
    message2->setPosition(
        cx, message1->getPositionY() - message2->getContentSize().height - kLayout.messageGap);

    for (engine::Label* label : {pointsLabel, message1, message2}) {
        label->setOpacity(200);
        content->addChild(label);
    }

    engine::ui::Button* signupButton =
        engine::ui::Button::create(LocalizedText::picture("res/signup.png"));
    signupButton->setName("signupButton");
    signupButton->setPosition(cx, message2->getPositionY() - signupButton->getContentSize().height +
                                      kLayout.signupOverlap);
    signupButton->addClickEventListener([this](engine::Ref* sender) {
        signupButtonPressed(sender);
        // NOTE: the button is gone now with the rest of the explanatory view.
    });
    content->addChild(signupButton);

    engine::ui::Button* skipButton = engine::ui::Button::create();
    skipButton->setName("skipButton");
    skipButton->setTitleFontName(FONT_REGULAR);
    skipButton->setTitleFontSize(7);
    skipButton->setTitleText(QuorbHelper::getLocalizedString("dialog_signup_skip"));
    skipButton->setTitleColor(engine::Color3B(97, 179, 237));
    skipButton->setPosition(
        cx, signupButton->getPositionY() - skipButton->getContentSize().height - kLayout.skipGap);
    skipButton->addClickEventListener([this](engine::Ref*) { closeNow(); });
    content->addChild(skipButton);

    scheduleOnce([](float) { engine::Director::getInstance()->setSoftKeyboardVisible(false); },
                 0.2f, "hideKeyboard");
}

void SignupDialog::signupButtonPressed(engine::Ref*) {
    content->removeAllChildren();
    showSignupLinks();
}

void SignupDialog::showSignupLinks() {
    const engine::Size size = content->getContentSize();
    const float cx = size.width * 0.5f;

    engine::Label* message = textLabel("dialog_signup_message3", 8, engine::Color4B(0, 4, 7, 255));
    message->setName("message3");
    message->setPosition(cx, size.height - message->getContentSize().height * 0.5f -
                                 kLayout.providersMessageBelowTop);
    content->addChild(message);

    const engine::Size buttonSize(size.width - kLayout.providerInset, kLayout.providerHeight);
    engine::ui::Button* facebook =
        providerButton("res/fbBg.png", engine::Rect(15, 15, 50, 50), buttonSize, "res/facebook.png",
                       "dialog_signup_facebook", kLayout.facebookTextGap);
    facebook->setName("facebookButton");
    facebook->setPosition(cx,
                          message->getPositionY() - buttonSize.height - kLayout.firstProviderGap);
    facebook->addClickEventListener([this](engine::Ref*) { signupWithFacebook(); });
    content->addChild(facebook);

    engine::ui::Button* twitter =
        providerButton("res/twitterBg.png", engine::Rect(15, 10, 50, 50), buttonSize,
                       "res/twitter.png", "dialog_signup_twitter", kLayout.providerTextGap);
    twitter->setName("twitterButton");
    twitter->setPosition(cx, facebook->getPositionY() - buttonSize.height - kLayout.providerGap);
    twitter->addClickEventListener([this](engine::Ref*) { signupWithTwitter(); });
    content->addChild(twitter);

    engine::ui::Button* google =
        providerButton("res/googleBg.png", engine::Rect(15, 10, 50, 50), buttonSize,
                       "res/google.png", "dialog_signup_google", kLayout.providerTextGap);
    google->setName("googleButton");
    google->setPosition(cx, twitter->getPositionY() - buttonSize.height - kLayout.providerGap);
    google->addClickEventListener([this](engine::Ref*) { signupWithGoogle(); });
    content->addChild(google);

    engine::LayerColor* cover = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255),
                                                           size.width, kLayout.coverHeight);
    cover->setPosition(0, google->getPositionY() - kLayout.coverBelowLast);
    cover->setVisible(false);
    content->addChild(cover, 1000, "loadingBg");
    engine::Sprite* spinner = engine::Sprite::create("res/icons/spinner-black.png");
    if (!spinner) spinner = engine::Sprite::create();
    spinner->setName("spinner");
    spinner->setPosition(size.width * 0.5f, kLayout.spinnerY);
    spinner->setScale(kLayout.spinnerScale);
    cover->addChild(spinner);

    engine::Label* policy =
        textLabel("dialog_signup_policy", 7, engine::Color4B(140, 139, 139, 255));
    policy->setName("policy");
    policy->setPosition(
        cx, google->getPositionY() - policy->getContentSize().height - kLayout.policyGap);
    content->addChild(policy);
}

void SignupDialog::signupWithFacebook() { signupWith(Provider::Facebook); }
void SignupDialog::signupWithTwitter() { signupWith(Provider::Twitter); }
void SignupDialog::signupWithGoogle() { signupWith(Provider::Google); }

void SignupDialog::signupWith(Provider provider) {
    if (signingIn) return;
    showLoading();
    signingIn = true;
    // NOTE: the answers hold the dialog weakly: it may be closed (and freed) before they come.
    engine::WeakRef<SignupDialog> self(this);
    auto onToken = [self, provider](const std::string& token, const std::string& secret) {
        tokenReceived(self, provider, token, secret);
    };
    switch (provider) {
        case Provider::Facebook:
            FirebaseAuthHelper::authWithFacebook(onToken);
            break;
        case Provider::Twitter:
            FirebaseAuthHelper::authWithTwitter(onToken);
            break;
        case Provider::Google:
            FirebaseAuthHelper::authWithGoogle(onToken);
            break;
    }
}

void SignupDialog::tokenReceived(engine::WeakRef<SignupDialog> self, Provider provider,
                                 const std::string& token, const std::string& secret) {
    if (token == "failed") {
        if (SignupDialog* dialog = self.get(); dialog && dialog->isWaiting()) {
            dialog->hideLoading();
            dialog->signingIn = false;
        }
        return;
    }
    // The person chose an account: the sign-in goes on even if the dialog has gone meanwhile.
    auto done = [self](bool success) { signInDone(self, success); };
    FirebaseAuth* auth = FirebaseAuth::getInstance();
    switch (provider) {
        case Provider::Facebook:
            auth->authWithFacebook(token, done);
            break;
        case Provider::Twitter:
            auth->authWithTwitter(token, secret, done);
            break;
        case Provider::Google:
            auth->authWithGoogle(token, done);
            break;
    }
}

void SignupDialog::signInDone(engine::WeakRef<SignupDialog> self, bool success) {
    // A refused sign-in is told, whether or not the dialog is still there to close.
    if (!success)
        QuorbHelper::showToast(QuorbHelper::getLocalizedString("dialog_signup_refused_toast"));
    SignupDialog* dialog = self.get();
    if (!dialog || !dialog->isWaiting()) {
        // Nobody is left to hear the result; a person who is now signed in still gets their
        // data, as after a sign-up.
        if (success) UserDataLoader::loadSignedInUser(nullptr, nullptr);
        return;
    }
    dialog->signedIn = success;
    dialog->hideLoading();
    dialog->signingIn = false;
    dialog->closeAfter(0.2f);
}

bool SignupDialog::isWaiting() const { return isRunning() && !hasLeft(); }

void SignupDialog::showLoading() {
    engine::Node* cover = content->getChildByName("loadingBg");
    if (!cover) return;
    cover->setVisible(true);
    if (engine::Node* spinner = cover->getChildByName("spinner"))
        spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.5f, 360)));
}

void SignupDialog::hideLoading() {
    engine::Node* cover = content->getChildByName("loadingBg");
    if (!cover) return;
    cover->setVisible(false);
    if (engine::Node* spinner = cover->getChildByName("spinner")) spinner->stopAllActions();
}

void SignupDialog::onDialogExit() {
    if (isSceneLeaving()) {
        // The opener is going; what a successful sign-in needs still happens.
        if (signedIn) UserDataLoader::loadSignedInUser(nullptr, nullptr);
        return;
    }
    if (signupCallback) signupCallback(signedIn ? C_SIGNUP_SUCCESS : C_SIGNUP_CLOSED);
}

}  // namespace quorb
