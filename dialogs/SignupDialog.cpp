#include "dialogs/SignupDialog.h"

#include "dialogs/DialogButton.h"
#include "dialogs/DialogColors.h"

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

const engine::Color4B kTextBlue(kDialogSkyText, 255);

// The dialog's geometry, in the content area, columns from the top down, each entry the given gap
// under the one above. The explanation: the points, two messages, the sign-up picture (it
// overlaps the second message) and the skip link. The providers: a message, three buttons the
// content's width less `providerInset` wide and `providerHeight` high (each one's picture
// `providerIconLeft` in from its left and its label `providerTextGap` right of the picture's
// middle, the same on the three so that they line up), the policy text, and the loading cover
// over the buttons. The provider buttons and the skip link are at least kMinTouchSize high.
struct SignupLayout {
    float pointsBelowTop = 10;
    float messageGap = 15;
    float signupOverlap = 11;
    float skipGap = 30;
    float providersMessageBelowTop = 20;
    float providerInset = 20;
    float providerHeight = kMinTouchSize;
    float firstProviderGap = 20;
    float providerGap = 10;
    float providerIconLeft = 2;
    float providerTextGap = 15;
    float policyGap = 20;
    // The least room under the policy line, and the gaps used when the content is too short for
    // the others.
    float policyAbovePanel = 6;
    float compactGap = 10;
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
// the label beside it (placed by placeProvider).
engine::ui::Button* providerButton(const std::string& background, const engine::Rect& capInsets,
                                   const std::string& picture, const std::string& textKey) {
    engine::ui::Button* button = engine::ui::Button::create(background);
    button->setScale9Enabled(true);
    button->setCapInsets(capInsets);
    engine::Sprite* icon = engine::Sprite::create(picture);
    if (!icon) icon = engine::Sprite::create();
    icon->setName("icon");
    button->addChild(icon);
    engine::Label* label =
        engine::Label::createWithTTF(QuorbHelper::getLocalizedString(textKey), FONT_REGULAR, 10);
    label->setName("label");
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    button->addChild(label);
    return button;
}

void placeProvider(engine::Node* button, const engine::Size& size) {
    static_cast<engine::ui::Button*>(button)->setContentSize(size);
    engine::Node* icon = button->getChildByName("icon");
    engine::Node* label = button->getChildByName("label");
    if (!icon || !label) return;
    icon->setPosition(kLayout.providerIconLeft + icon->getContentSize().width * 0.5f,
                      size.height * 0.5f);
    label->setPosition(
        icon->getPositionX() + kLayout.providerTextGap + label->getContentSize().width * 0.5f,
        icon->getPositionY());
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
    const User* user = DataManager::getInstance()->user.get();
    const std::string points =
        LocalizedText::count("dialog_signup_points", user ? user->points : 0);
    engine::Label* pointsLabel = engine::Label::createWithTTF(points, FONT_REGULAR, 16);
    pointsLabel->setName("pointsLabel");
    pointsLabel->setTextColor(kTextBlue);
    pointsLabel->setHorizontalAlignment(engine::TextHAlignment::Center);

    engine::Label* message1 = textLabel("dialog_signup_message1", 8.5f, kTextBlue);
    message1->setName("message1");
    engine::Label* message2 = textLabel("dialog_signup_message2", 9, kTextBlue);
    message2->setName("message2");
    for (engine::Label* label : {pointsLabel, message1, message2}) {
        label->setOpacity(200);
        content->addChild(label);
    }

    engine::ui::Button* signupButton =
        engine::ui::Button::create(LocalizedText::picture("res/signup.png"));
    signupButton->setName("signupButton");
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
    skipButton->setTitleColor(kDialogSkyText);
    // The title's width, as high as a finger needs.
    const engine::Size title = skipButton->getContentSize();
    skipButton->setContentSize(
        engine::Size(std::max(title.width, kMinTouchSize), std::max(title.height, kMinTouchSize)));
    skipButton->addClickEventListener([this](engine::Ref*) { closeNow(); });
    content->addChild(skipButton);
    layoutContent();

    scheduleOnce([](float) { engine::Director::getInstance()->setSoftKeyboardVisible(false); },
                 0.2f, "hideKeyboard");
}

void SignupDialog::relayout() {
    BaseDialog::relayout();
    layoutContent();
}

void SignupDialog::layoutContent() {
    const engine::Size size = content->getContentSize();
    const float cx = size.width * 0.5f;
    const auto at = [&](const char* name) { return content->getChildByName(name); };
    const auto height = [](engine::Node* node) { return node->getContentSize().height; };

    if (engine::Node* pointsLabel = at("pointsLabel")) {
        engine::Node* message1 = at("message1");
        engine::Node* message2 = at("message2");
        engine::Node* signupButton = at("signupButton");
        engine::Node* skipButton = at("skipButton");
        pointsLabel->setPosition(cx,
                                 size.height - height(pointsLabel) * 0.5f - kLayout.pointsBelowTop);
        message1->setPosition(cx,
                              pointsLabel->getPositionY() - height(message1) - kLayout.messageGap);
        message2->setPosition(cx, message1->getPositionY() - height(message2) - kLayout.messageGap);
        signupButton->setPosition(
            cx, message2->getPositionY() - height(signupButton) + kLayout.signupOverlap);
        skipButton->setPosition(
            cx, signupButton->getPositionY() - height(skipButton) - kLayout.skipGap);
        return;
    }

    engine::Node* message = at("message3");
    engine::Node* policy = at("policy");
    if (!message || !policy) return;
    // On a short frame the gaps around the buttons close up so that the policy line stays in.
    const engine::Size buttonSize(size.width - kLayout.providerInset, kLayout.providerHeight);
    const float column =
        height(message) + 3 * buttonSize.height + 2 * kLayout.providerGap + height(policy) * 1.5f;
    const bool roomy = kLayout.providersMessageBelowTop + kLayout.firstProviderGap +
                           kLayout.policyGap + column + kLayout.policyAbovePanel <=
                       size.height;
    const float messageGap = roomy ? kLayout.providersMessageBelowTop : kLayout.compactGap;
    const float firstGap = roomy ? kLayout.firstProviderGap : kLayout.compactGap;
    const float policyGap = roomy ? kLayout.policyGap : kLayout.compactGap;
    message->setPosition(cx, size.height - height(message) * 0.5f - messageGap);
    float y = message->getPositionY() - buttonSize.height - firstGap;
    for (const char* name : {"facebookButton", "twitterButton", "googleButton"}) {
        engine::Node* button = at(name);
        placeProvider(button, buttonSize);
        button->setPosition(cx, y);
        y -= buttonSize.height + kLayout.providerGap;
    }
    const float googleY = at("googleButton")->getPositionY();
    if (engine::Node* cover = at("loadingBg")) {
        cover->setContentSize(engine::Size(size.width, kLayout.coverHeight));
        cover->setPosition(0, googleY - kLayout.coverBelowLast);
        if (engine::Node* spinner = cover->getChildByName("spinner"))
            spinner->setPosition(size.width * 0.5f, kLayout.spinnerY);
    }
    policy->setPosition(cx, googleY - height(policy) - policyGap);
}

void SignupDialog::signupButtonPressed(engine::Ref*) {
    content->removeAllChildren();
    showSignupLinks();
}

void SignupDialog::showSignupLinks() {
    engine::Label* message = textLabel("dialog_signup_message3", 8, engine::Color4B(0, 4, 7, 255));
    message->setName("message3");
    content->addChild(message);

    engine::ui::Button* facebook = providerButton("res/fbBg.png", engine::Rect(15, 15, 50, 50),
                                                  "res/facebook.png", "dialog_signup_facebook");
    facebook->setName("facebookButton");
    facebook->addClickEventListener([this](engine::Ref*) { signupWithFacebook(); });
    content->addChild(facebook);

    engine::ui::Button* twitter = providerButton("res/twitterBg.png", engine::Rect(15, 10, 50, 50),
                                                 "res/twitter.png", "dialog_signup_twitter");
    twitter->setName("twitterButton");
    twitter->addClickEventListener([this](engine::Ref*) { signupWithTwitter(); });
    content->addChild(twitter);

    engine::ui::Button* google = providerButton("res/googleBg.png", engine::Rect(15, 10, 50, 50),
                                                "res/google.png", "dialog_signup_google");
    google->setName("googleButton");
    google->addClickEventListener([this](engine::Ref*) { signupWithGoogle(); });
    content->addChild(google);

    engine::LayerColor* cover =
        engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 0, kLayout.coverHeight);
    cover->setVisible(false);
    content->addChild(cover, 1000, "loadingBg");
    engine::Sprite* spinner = engine::Sprite::create("res/icons/spinner-black.png");
    if (!spinner) spinner = engine::Sprite::create();
    spinner->setName("spinner");
    spinner->setScale(kLayout.spinnerScale);
    cover->addChild(spinner);

    engine::Label* policy =
        textLabel("dialog_signup_policy", 7, engine::Color4B(kDialogGreyText, 255));
    policy->setName("policy");
    content->addChild(policy);
    layoutContent();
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
