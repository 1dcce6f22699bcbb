// The sign-up dialog with real sign-ins: the desktop host's account chooser, the local identity
// provider and the embedded sign-in service, headless. Its two views, one sign-in at a time, the
// host's "failed", a rejected credential, closing while the sign-in is still running, and one
// result on every way out.

#include "dialogs/helpers/DialogFixture.h"

#include "backend/UserDataLoader.h"
#include "dialogs/SignupDialog.h"
#include "dialogs/DialogButton.h"
#include "dialogs/DialogColors.h"
#include "host/desktop/DesktopOverlay.h"
#include "platform/host/HostCallbacks.h"
#include "services/FaultInjector.h"

#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quorb {
namespace {

using testing::DialogFixture;
using testing::kFrames;

class SignupDialogTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Frames are drawn only where a test saves one.
        useFrame(engine::Size(960, 640), Drawing::No);
    }

    void TearDown() override {
        // A load still running would ask the sign-in client for the new person's profile from a
        // service thread while the services are being torn down: let the opener's loads finish.
        const auto successes = std::count(results.begin(), results.end(), C_SIGNUP_SUCCESS);
        EXPECT_TRUE(driver->advanceUntil([&] { return std::ssize(loads) >= successes; }));
        DialogFixture::TearDown();
    }

    // Opens the dialog as the home and intro scenes do: the provider view at once, the sign-up
    // result recorded, and on success the person's data loaded.
    SignupDialog* openSignup(bool providers = true) {
        SignupDialog* dialog = SignupDialog::create();
        EXPECT_NE(dialog, nullptr);
        if (providers) dialog->signupButtonPressed(nullptr);
        open(dialog, E_DIALOG_SIGNUP);
        dialog->signupCallback = [this](C_SIGNUP result) {
            results.push_back(result);
            if (result == C_SIGNUP_SUCCESS)
                UserDataLoader::loadSignedInUser(
                    scene, [this](UserDataLoader::Result r) { loads.push_back(r); });
        };
        dialog->setClosedCallback([this] { ++closed; });
        return dialog;
    }

    engine::ui::Button* button(const std::string& name) {
        return driver->find<engine::ui::Button>("//" + name);
    }
    void press(const std::string& name) {
        engine::ui::Button* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        driver->tap(b->convertToWorldSpaceAR(engine::Vec2()));
    }

    int choosers() const {
        int n = 0;
        for (engine::Node* child : scene->getChildren()) n += child->getName() == "hostChooser";
        return n;
    }
    // Picks an entry of the host's account chooser ("choice0", "cancel").
    void choose(const std::string& entry) {
        ASSERT_EQ(choosers(), 1);
        const engine::Vec2 at = host->overlay().buttonCentre(entry);
        ASSERT_FALSE(at.x == 0 && at.y == 0) << entry;
        driver->tap(at);
    }

    bool coverShown() {
        engine::Node* cover = driver->find("//loadingBg");
        return cover && cover->isVisible();
    }
    float spinnerTurn() { return driver->find("//spinner")->getRotation(); }

    services::FaultInjector& faults() { return *services::faultInjector(app.get()); }

    std::vector<C_SIGNUP> results;
    std::vector<UserDataLoader::Result> loads;
    int closed = 0;
};

TEST_F(SignupDialogTest, ExplanatoryViewWithThePoints) {
    DataManager::getInstance()->user = std::make_unique<User>(0);
    DataManager::getInstance()->user->points = 1250;
    engine::Director::getInstance()->setSoftKeyboardVisible(true);
    SignupDialog* dialog = openSignup(false);
    EXPECT_FALSE(dialog->isSignedIn());

    auto* title = driver->find<engine::Label>("//titleLabel");
    EXPECT_EQ(title->getString(), QuorbHelper::getLocalizedString("dialog_signup_title"));
    EXPECT_FALSE(driver->find("//titleIcon")->isVisible());

    // The points line: one sentence with the number inside.
    auto* points = driver->find<engine::Label>("//pointsLabel");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->getString(), "You have 1250 points");

    const engine::Size content = driver->find("//content")->getContentSize();
    auto* message1 = driver->find<engine::Label>("//message1");
    auto* message2 = driver->find<engine::Label>("//message2");
    const float pointsY = content.height - points->getContentSize().height * 0.5f - 10;
    EXPECT_EQ(points->getPosition(), engine::Vec2(content.width * 0.5f, pointsY));
    const float y1 = pointsY - message1->getContentSize().height - 15;
    EXPECT_EQ(message1->getPosition(), engine::Vec2(content.width * 0.5f, y1));
    EXPECT_FLOAT_EQ(message2->getPositionY(), y1 - message2->getContentSize().height - 15);
    for (auto [label, size] : {std::pair{points, 16.0f}, {message1, 8.5f}, {message2, 9.0f}}) {
        EXPECT_FLOAT_EQ(label->getFontSize(), size);
        EXPECT_EQ(label->getFontFile(), "fonts/AvenirNext-Regular.ttf");
        // The sky blue's hue, dark enough to read at opacity 200 on the white panel.
        EXPECT_EQ(label->getTextColor(), engine::Color4B(kDialogSkyText, 255));
        EXPECT_EQ(label->getOpacity(), 200);
    }
    engine::ui::Button* signup = button("signupButton");
    engine::ui::Button* skip = button("skipButton");
    ASSERT_GT(signup->getContentSize().height, 0);
    const float signupY = message2->getPositionY() - signup->getContentSize().height + 11;
    EXPECT_FLOAT_EQ(signup->getPositionY(), signupY);
    EXPECT_FLOAT_EQ(skip->getPositionY(), signupY - skip->getContentSize().height - 30);
    EXPECT_EQ(skip->getTitleText(), "Not now");
    EXPECT_FLOAT_EQ(skip->getTitleFontSize(), 7);
    EXPECT_EQ(skip->getTitleColor(), kDialogSkyText);
    EXPECT_GE(skip->getContentSize().height, kMinTouchSize) << "a finger's height to tap";
    // The keyboard went down 0.2 s after the view was built (the opening took 0.35 s).
    EXPECT_FALSE(engine::Director::getInstance()->isSoftKeyboardVisible());

    // Skip: the dialog goes at once and reports that nobody signed in.
    engine::RefPtr<SignupDialog> keep(dialog);
    press("skipButton");
    EXPECT_EQ(dialog->getParent(), nullptr);
    EXPECT_EQ(results, std::vector<C_SIGNUP>{C_SIGNUP_CLOSED});
    EXPECT_EQ(closed, 1);
}

TEST_F(SignupDialogTest, SignupButtonShowsTheProviders) {
    SignupDialog* dialog = openSignup(false);
    press("signupButton");
    EXPECT_EQ(button("signupButton"), nullptr);
    EXPECT_EQ(driver->find("//pointsLabel"), nullptr);

    engine::Node* contentNode = driver->find("//content");
    const engine::Size content = contentNode->getContentSize();
    auto* message = driver->find<engine::Label>("//message3");
    ASSERT_NE(message, nullptr);
    EXPECT_FLOAT_EQ(message->getFontSize(), 8);
    EXPECT_EQ(message->getTextColor(), engine::Color4B(0, 4, 7, 255));
    const float messageY = content.height - message->getContentSize().height * 0.5f - 20;
    EXPECT_FLOAT_EQ(message->getPositionY(), messageY);

    struct Row {
        const char* name;
        const char* background;
        engine::Rect insets;
        float gap;
    };
    // The buttons a finger's height; their labels line up, all 15 right of the picture.
    const float h = kMinTouchSize;
    const Row rows[] = {{"facebookButton", "res/fbBg.png", {15, 15, 50, 50}, 15},
                        {"twitterButton", "res/twitterBg.png", {15, 10, 50, 50}, 15},
                        {"googleButton", "res/googleBg.png", {15, 10, 50, 50}, 15}};
    float y = messageY - h - 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine::ui::Button* b = button(row.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getContentSize(), engine::Size(content.width - 20, h));
        EXPECT_EQ(b->getPosition(), engine::Vec2(content.width * 0.5f, y));
        EXPECT_TRUE(b->isScale9Enabled());
        EXPECT_EQ(b->getCapInsets(), row.insets);
        // The picture at the left edge, the label `gap` points right of the picture's centre.
        engine::Sprite* icon = nullptr;
        engine::Label* label = nullptr;
        for (engine::Node* child : b->getChildren()) {
            if (!b->isRendererChild(child) && !icon) icon = dynamic_cast<engine::Sprite*>(child);
            if (!label) label = dynamic_cast<engine::Label*>(child);
        }
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(label, nullptr);
        EXPECT_GT(icon->getContentSize().width, 0);
        EXPECT_EQ(icon->getPosition(),
                  engine::Vec2(2 + icon->getContentSize().width * 0.5f, h * 0.5f));
        EXPECT_EQ(label->getPosition(), engine::Vec2(icon->getPositionX() + row.gap +
                                                         label->getContentSize().width * 0.5f,
                                                     h * 0.5f));
        EXPECT_FLOAT_EQ(label->getFontSize(), 10);
        y -= h + 10;
    }
    const float googleY = button("googleButton")->getPositionY();
    auto* cover = driver->find<engine::LayerColor>("//loadingBg");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->getParent(), contentNode);
    EXPECT_EQ(cover->getLocalZOrder(), 1000);
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(cover->getContentSize(), engine::Size(content.width, 90));
    EXPECT_EQ(cover->getPosition(), engine::Vec2(0, googleY - 12));
    EXPECT_EQ(cover->getColor(), engine::Color3B(255, 255, 255));
    auto* spinner = driver->find<engine::Sprite>("//spinner");
    EXPECT_EQ(spinner->getParent(), cover);
    EXPECT_EQ(spinner->getPosition(), engine::Vec2(content.width * 0.5f, 45));
    EXPECT_FLOAT_EQ(spinner->getScale(), 1.3f);
    auto* policy = driver->find<engine::Label>("//policy");
    EXPECT_FLOAT_EQ(policy->getPositionY(), googleY - policy->getContentSize().height - 20);
    EXPECT_EQ(policy->getTextColor(), engine::Color4B(kDialogGreyText, 255));
    EXPECT_TRUE(results.empty());
    dialog->removeFromParent();
}

// Each provider through the host's chooser and the sign-in service; the dialog closes 0.2 s after
// the answer, reports success once, and the opener's load brings the new person's profile.
TEST_F(SignupDialogTest, SignsInWithEachProvider) {
    struct Case {
        const char* button;
        const char* network;
    };
    for (const Case& c : {Case{"facebookButton", "facebook"}, Case{"twitterButton", "twitter"},
                          Case{"googleButton", "google"}}) {
        SCOPED_TRACE(c.button);
        FirebaseAuth::getInstance()->signOut();
        results.clear();
        loads.clear();
        closed = 0;
        SignupDialog* dialog = openSignup();
        engine::WeakRef<SignupDialog> weak(dialog);
        press(c.button);
        EXPECT_TRUE(dialog->isSigningIn());
        EXPECT_TRUE(coverShown());
        driver->advanceSeconds(0.75);
        EXPECT_NEAR(spinnerTurn(), 180, 1);
        choose("choice0");
        ASSERT_TRUE(driver->advanceUntil([&] { return !dialog->isSigningIn(); }));
        // The answer is in: the cover is down, and the dialog stays 0.2 s more.
        EXPECT_TRUE(dialog->isSignedIn());
        EXPECT_FALSE(coverShown());
        EXPECT_EQ(dialog->getParent(), scene);
        driver->advanceSeconds(0.1);
        EXPECT_EQ(dialog->getParent(), scene);
        driver->advanceSeconds(0.15);
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(results, std::vector<C_SIGNUP>{C_SIGNUP_SUCCESS});
        EXPECT_EQ(closed, 1);

        FirebaseAuth* auth = FirebaseAuth::getInstance();
        ASSERT_TRUE(auth->isUserLoggedIn());
        EXPECT_EQ(auth->getNetwork(), c.network);
        ASSERT_TRUE(driver->advanceUntil([&] { return !loads.empty(); }));
        EXPECT_EQ(loads, std::vector<UserDataLoader::Result>{UserDataLoader::Result::Loaded});
        ASSERT_NE(DataManager::getInstance()->user, nullptr);
        EXPECT_EQ(DataManager::getInstance()->user->key, auth->getUserUID());
        EXPECT_EQ(DataManager::getInstance()->user->network, c.network);
    }
}

TEST_F(SignupDialogTest, ASecondPressWhileSigningInStartsNothing) {
    SignupDialog* dialog = openSignup();
    press("googleButton");
    ASSERT_EQ(choosers(), 1);
    // The chooser covers the screen, so the second press comes straight to the handler.
    dialog->signupWithGoogle();
    dialog->signupWithTwitter();
    driver->advance(2);
    EXPECT_EQ(choosers(), 1);
    choose("choice0");
    ASSERT_TRUE(driver->advanceUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<C_SIGNUP>{C_SIGNUP_SUCCESS});
    EXPECT_EQ(FirebaseAuth::getInstance()->getNetwork(), "google");
}

TEST_F(SignupDialogTest, FailedFromTheHostThenASecondTry) {
    SignupDialog* dialog = openSignup();
    press("twitterButton");
    driver->advanceSeconds(0.5);
    choose("cancel");
    ASSERT_TRUE(driver->advanceUntil([&] { return !dialog->isSigningIn(); }));
    // Back to the providers: no cover, the spinner stopped, the dialog open, nothing reported.
    EXPECT_FALSE(coverShown());
    const float still = spinnerTurn();
    driver->advanceSeconds(0.5);
    EXPECT_EQ(spinnerTurn(), still);
    EXPECT_EQ(dialog->getParent(), scene);
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(FirebaseAuth::getInstance()->isUserLoggedIn());

    // The back key on the host's chooser cancels the chooser only.
    press("googleButton");
    driver->key(engine::KeyCode::Back);
    ASSERT_TRUE(driver->advanceUntil([&] { return !dialog->isSigningIn(); }));
    EXPECT_EQ(dialog->getParent(), scene);
    EXPECT_EQ(choosers(), 0);

    press("facebookButton");
    EXPECT_TRUE(coverShown());
    choose("choice0");
    ASSERT_TRUE(driver->advanceUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<C_SIGNUP>{C_SIGNUP_SUCCESS});
    EXPECT_EQ(FirebaseAuth::getInstance()->getNetwork(), "facebook");
}

TEST_F(SignupDialogTest, ARejectedCredentialClosesTheDialogAndSaysSo) {
    auto refusalShown = [&] {
        engine::Node* toast = host->overlay().find("hostToast");
        if (!toast) return false;
        for (engine::Node* child : toast->getChildren()) {
            auto* label = dynamic_cast<engine::Label*>(child);
            if (label && label->getString() ==
                             QuorbHelper::getLocalizedString("dialog_signup_refused_toast"))
                return true;
        }
        return false;
    };
    SignupDialog* dialog = openSignup();
    engine::WeakRef<SignupDialog> weak(dialog);
    faults().failNext(services::Operation::SignIn);
    press("googleButton");
    choose("choice0");
    ASSERT_TRUE(driver->advanceUntil([&] { return weak.expired(); }));
    EXPECT_EQ(results, std::vector<C_SIGNUP>{C_SIGNUP_CLOSED});
    EXPECT_FALSE(FirebaseAuth::getInstance()->isUserLoggedIn());
    EXPECT_TRUE(driver->advanceUntil(refusalShown));

    // A token the identity provider never issued is rejected the same way.
    dialog = openSignup();
    weak = dialog;
    press("googleButton");
    choose("cancel");
    ASSERT_TRUE(driver->advanceUntil([&] { return !dialog->isSigningIn(); }));
    press("googleButton");
    authGoogleCallback(std::string("forged-token"));
    ASSERT_TRUE(driver->advanceUntil([&] { return weak.expired(); }));
    EXPECT_EQ(results, (std::vector<C_SIGNUP>{C_SIGNUP_CLOSED, C_SIGNUP_CLOSED}));
    EXPECT_FALSE(FirebaseAuth::getInstance()->isUserLoggedIn());
    host->overlay().find("hostChooser")->removeFromParent();
}

// Closed (by each way out) while the sign-in service has not answered: the opener hears
// "closed" once; when the sign-in then succeeds the freed dialog is left alone and the person's
// data loads all the same.
TEST_F(SignupDialogTest, ClosedWhileSigningInTheSignInStillCounts) {
    enum class Way { Back, CloseButton, Outside };
    for (Way way : {Way::Back, Way::CloseButton, Way::Outside}) {
        SCOPED_TRACE(int(way));
        FirebaseAuth::getInstance()->signOut();
        DataManager::getInstance()->user.reset();
        results.clear();
        closed = 0;
        SignupDialog* dialog = openSignup();
        engine::WeakRef<SignupDialog> weak(dialog);
        faults().holdNext(services::Operation::SignIn);
        press("googleButton");
        choose("choice0");
        ASSERT_TRUE(
            driver->advanceUntil([&] { return faults().isHeld(services::Operation::SignIn); }));
        EXPECT_TRUE(coverShown());
        switch (way) {
            case Way::Back:
                driver->key(engine::KeyCode::Back);
                break;
            case Way::CloseButton:
                press("closeButton");
                break;
            case Way::Outside:
                driver->tap(visiblePoint(0.5f, 0.02f));
                break;
        }
        driver->advanceSeconds(0.4);
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(results, std::vector<C_SIGNUP>{C_SIGNUP_CLOSED});
        EXPECT_EQ(closed, 1);

        faults().release(services::Operation::SignIn);
        ASSERT_TRUE(driver->advanceUntil([] {
            const auto& user = DataManager::getInstance()->user;
            return user && !user->key.empty();
        }));
        FirebaseAuth* auth = FirebaseAuth::getInstance();
        ASSERT_TRUE(auth->isUserLoggedIn());
        EXPECT_EQ(DataManager::getInstance()->user->key, auth->getUserUID());
        EXPECT_EQ(DataManager::getInstance()->user->network, "google");
        driver->advance(5);
        EXPECT_EQ(results, std::vector<C_SIGNUP>{C_SIGNUP_CLOSED});
    }
}

// A scene replaced under the dialog: its opener, which is leaving, hears nothing.
TEST_F(SignupDialogTest, ALeavingSceneHearsNoResult) {
    openSignup();
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    driver->advance(1);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(closed, 0);
}

TEST_F(SignupDialogTest, BothViewsDrawn) {
    DataManager::getInstance()->user = std::make_unique<User>(0);
    DataManager::getInstance()->user->points = 120;
    for (const auto& frame : kFrames) {
        SCOPED_TRACE(frame.name);
        useFrame(frame.size);
        engine::LayerColor* white = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255));
        white->setPosition(engine::Director::getInstance()->getVisibleOrigin());
        scene->addChild(white);

        SignupDialog* dialog = openSignup(false);
        engine::Image text = screen(std::string("signup-explanation-") + frame.name);
        ASSERT_FALSE(text.empty());
        // The blue points line near the top of the content area: its colour at opacity 200 on
        // the white panel.
        const auto blend = [](uint8_t c) { return uint8_t((c * 200 + 255 * 55) / 255); };
        const engine::Color3B drawn(blend(kDialogSkyText.r), blend(kDialogSkyText.g),
                                    blend(kDialogSkyText.b));
        auto* points = driver->find<engine::Label>("//pointsLabel");
        const engine::Rect box = points->getWorldBoundingBox();
        bool blue = false;
        for (float x = box.getMinX(); x < box.getMaxX() && !blue; x += 0.5f)
            for (float y = box.getMinY(); y < box.getMaxY() && !blue; y += 0.5f)
                blue = near(pixel(text, x, y), drawn, 40);
        EXPECT_TRUE(blue);

        dialog->signupButtonPressed(nullptr);
        screen(std::string("signup-providers-") + frame.name);
        dialog->signupWithGoogle();
        host->overlay().find("hostChooser")->setVisible(false);
        driver->advanceSeconds(0.3);
        engine::Image busy = screen(std::string("signup-signing-in-") + frame.name);
        // The white cover hides the provider buttons.
        const engine::Vec2 google =
            button("googleButton")->convertToWorldSpaceAR(engine::Vec2(-60, 0));
        EXPECT_TRUE(near(pixel(busy, google.x, google.y), {255, 255, 255}, 8));
        host->overlay().find("hostChooser")->removeFromParent();
        dialog->removeFromParent();
        white->removeFromParent();
    }
}

}  // namespace
}  // namespace quorb
