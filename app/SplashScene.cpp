#include "app/SplashScene.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseFaved.h"
#include "backend/FirebaseHistory.h"
#include "backend/FirebaseRewarded.h"
#include "backend/FirebaseTags.h"
#include "backend/FirebaseUsers.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "model/DataManager.h"
#include "platform/Constants.h"
#include "platform/QuorbHelper.h"
#include "scenes/HomeScene.h"
#include "scenes/IntroScene.h"
#include "scenes/TagCreateScene.h"
#include "widgets/GradientBackground.h"
#include "widgets/ButtonShade.h"

#include <algorithm>
#include <functional>
#include <string>

namespace quorb {

namespace {

// The splash's geometry on the visible area: every entry is measured from an edge or the middle
// of the visible area, or from the entry it names.
//
// On a 3:2 frame the logo's middle is 110 below the top and the spinner's 85 below the middle,
// the status text and the retry button under it. A shorter visible area (a wider frame) keeps the
// retry button `bottomMargin` above the bottom: the spinner's column moves up as far as that
// takes, and the logo with its word mark shrinks to the room left above it.
struct SplashLayout {
    engine::Vec2 logo;
    float logoScale = 1;
    // The word mark's middle under the logo's (at the logo's scale).
    float wordmarkBelowLogo = 75;
    float wordmarkScale = 0.5f;
    engine::Vec2 spinner;
    float spinnerScale = 0.7f;
    // The status text's middle under the spinner's bottom edge.
    float labelBelowSpinner = 15;
    // The retry button's middle under the status text's bottom edge.
    float retryBelowLabel = 20;
    float bottomMargin = 6;
    float logoGap = 8;

    // `logoHeight` and `wordmarkHeight` are the pictures' own heights; `column` how far the
    // retry button's bottom lies under the spinner's middle.
    static SplashLayout on(const VisibleArea& area, float logoHeight, float wordmarkHeight,
                           float column) {
        SplashLayout layout;
        layout.logo = engine::Vec2(area.centerX(), area.top() - 110);
        const float spinnerY =
            std::max(area.centerY() - 85, area.bottom() + layout.bottomMargin + column);
        layout.spinner = engine::Vec2(area.centerX(), spinnerY);
        // From the logo's top to the word mark's bottom, at scale 1.
        const float top = 110 - logoHeight / 2;
        const float group =
            logoHeight / 2 + layout.wordmarkBelowLogo + wordmarkHeight * layout.wordmarkScale / 2;
        const float room = area.top() - top - (spinnerY + 12 + layout.logoGap);
        if (room < group && group > 0) {
            layout.logoScale = std::max(0.4f, room / group);
            layout.logo.y = area.top() - top - logoHeight / 2 * layout.logoScale;
        }
        return layout;
    }
};

}  // namespace

engine::Scene* SplashScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

SplashScene* SplashScene::create() { return initAndAutorelease(new SplashScene()); }

bool SplashScene::init() {
    if (!AppScreen::init()) return false;
    addChild(GradientBackground::create());

    engine::Sprite* logo = engine::Sprite::create("res/icons/quorb.png");
    logo->setName("quorbLogo");
    logo->setOpacity(100);
    addChild(logo);
    logo->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::EaseIn::create(engine::FadeTo::create(2.5f, 255), 1.0f),
        engine::EaseOut::create(engine::FadeTo::create(3.5f, 100), 1.0f))));

    engine::Sprite* wordmark = engine::Sprite::create("res/new-logo.png");
    wordmark->setName("wordmark");
    addChild(wordmark);

    engine::Sprite* spinner = engine::Sprite::create("res/icons/spinner.png");
    spinner->setName("loadingSprite");
    addChild(spinner);

    engine::Label* label = engine::Label::createWithTTF(
        QuorbHelper::getLocalizedString("splash_internet_testing"), FONT_REGULAR, 9);
    label->setName("label");
    label->setVisible(false);
    addChild(label);
    relayout();

    runAction(engine::Sequence::create(
        engine::DelayTime::create(1.0f),
        engine::CallFunc::create(boundTo<>(this, [](SplashScene* self) { self->loadData(); }))));
    return true;
}

void SplashScene::relayout() {
    _visible = VisibleArea::current();
    auto* logo = getChildByName<engine::Sprite>("quorbLogo");
    auto* wordmark = getChildByName<engine::Sprite>("wordmark");
    auto* spinner = getChildByName<engine::Sprite>("loadingSprite");
    auto* label = getChildByName<engine::Label>("label");
    if (!logo || !wordmark || !spinner || !label) return;
    engine::Node* retry = getChildByName("retryButton");

    SplashLayout layout;
    const float spinnerHalf = spinner->getContentSize().height * layout.spinnerScale / 2;
    const float labelHeight = label->getContentSize().height;
    const float retryHeight = retry ? retry->getContentSize().height : 24;
    const float column = spinnerHalf + layout.labelBelowSpinner + labelHeight +
                         layout.retryBelowLabel + retryHeight / 2;
    layout = SplashLayout::on(_visible, logo->getContentSize().height,
                              wordmark->getContentSize().height, column);

    logo->setScale(layout.logoScale);
    logo->setPosition(layout.logo);
    wordmark->setScale(layout.wordmarkScale * layout.logoScale);
    wordmark->setPosition(layout.logo.x,
                          layout.logo.y - layout.wordmarkBelowLogo * layout.logoScale);
    spinner->setScale(layout.spinnerScale);
    spinner->setPosition(layout.spinner);
    label->setPosition(layout.spinner.x, layout.spinner.y - spinnerHalf - layout.labelBelowSpinner);
    if (retry)
        retry->setPosition(layout.spinner.x,
                           label->getPositionY() - labelHeight / 2 - layout.retryBelowLabel);
}

void SplashScene::loadData() {
    auto* spinner = getChildByName<engine::Sprite>("loadingSprite");
    // After a failed test the sprite shows the no-internet picture, so each new attempt puts the
    // spinner back.
    spinner->setTexture(std::string("res/icons/spinner.png"));
    // A full turn takes 1.5 seconds. internetChecked() stops this action on failure, so a retry
    // does not stack a second rotation on the first.
    spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.5f, 360)));

    // The button goes as soon as a new test starts, so it cannot be clicked again while that test
    // is pending. On the first pass there is none.
    removeChildByName("retryButton");

    QuorbHelper::hasInternetConnection(
        boundTo<bool>(this, [](SplashScene* self, bool online) { self->internetChecked(online); }));
}

void SplashScene::internetChecked(bool online) {
    auto* label = getChildByName<engine::Label>("label");
    if (!online) {
        label->setString(QuorbHelper::getLocalizedString("splash_internet_failed"));
        label->setVisible(true);

        auto* spinner = getChildByName<engine::Sprite>("loadingSprite");
        spinner->setTexture(std::string("res/icons/no-internet.png"));
        spinner->stopAllActions();
        spinner->setRotation(0);

        // A second answer of the same test must not leave two buttons.
        removeChildByName("retryButton");
        engine::ui::Button* retry = engine::ui::Button::create("res/saveBg.png");
        retry->setName("retryButton");
        retry->setScale9Enabled(true);
        retry->setCapInsets(engine::Rect(15, 10, 50, 50));
        retry->setTitleText(QuorbHelper::getLocalizedString("splash_internet_retry_button"));
        retry->setTitleColor(engine::Color3B(255, 255, 255));
        shadeForWhiteTitle(retry);
        const engine::Size title = retry->getTitleRenderer()->getContentSize();
        // At least a finger's 24 points high.
        retry->setContentSize(engine::Size(title.width + 25, std::max(24.0f, title.height + 8)));
        retry->addClickEventListener(
            boundTo<engine::Ref*>(this, [](SplashScene* self, engine::Ref*) { self->loadData(); }));
        addChild(retry);
        relayout();
        return;
    }

    if (label->isVisible()) label->setVisible(false);
    if (FirebaseAuth::getInstance()->isUserLoggedIn()) {
        getFirebaseData();
    } else {
        DataManager::getInstance()->loadUserData(
            boundTo<>(this, [](SplashScene* self) { self->moveToNextScene(); }));
    }
}

void SplashScene::getFirebaseData() {
    // The callback keeps its own copy of the uid, because it is needed again after this function
    // has returned.
    const std::string uid = FirebaseAuth::getInstance()->getUserUID();
    FirebaseUsers::getUser(
        uid, boundTo<bool>(this, [uid](SplashScene* self, bool success) {
            // A failed profile read does not hold the user on the splash: the local user is loaded
            // and the chain goes on.
            if (!success) {
                DataManager::getInstance()->getLocalUser();
                self->moveToNextScene();
                return;
            }
            // These three reads are started without a callback, so the scene can change before
            // they finish. Only the tags are waited for, because moveToNextScene() looks at them;
            // their success flag is ignored, so a failed read moves on too.
            FirebaseHistory::getUserData(uid);
            FirebaseFaved::getUserData(uid);
            FirebaseRewarded::getUserData(uid);
            FirebaseTags::getUserData(
                uid, boundTo<bool>(self, [](SplashScene* self, bool) { self->moveToNextScene(); }));
        }));
}

void SplashScene::moveToNextScene() {
    runAction(
        engine::Sequence::create(engine::DelayTime::create(1.0f),
                                 engine::CallFunc::create(boundTo<>(this, [](SplashScene* self) {
                                     DataManager* data = DataManager::getInstance();
                                     SceneFactory next = &HomeScene::createScene;
                                     if (!data->isIntroVisited())
                                         next = &IntroScene::createScene;
                                     else if (FirebaseAuth::getInstance()->isUserLoggedIn() &&
                                              data->userTags.empty() && data->sessions > 2)
                                         next = &TagCreateScene::createScene;
                                     self->leaveFor(next);
                                 }))));
}

}  // namespace quorb
