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

#include <functional>
#include <string>

namespace quorb {

namespace {

// The splash's geometry on the visible area: every entry is measured from an edge or the middle
// of the visible area, or from the entry it names.
struct SplashLayout {
    // The product logo: centred, its middle 110 below the top.
    engine::Vec2 logo;
    // The word mark's middle under the logo's.
    float wordmarkBelowLogo = 75;
    float wordmarkScale = 0.5f;
    // The spinner: centred, 85 below the middle.
    engine::Vec2 spinner;
    float spinnerScale = 0.7f;
    // The status text's middle under the spinner's bottom edge.
    float labelBelowSpinner = 15;
    // The retry button's middle under the status text's bottom edge.
    float retryBelowLabel = 20;

    static SplashLayout on(const VisibleArea& area) {
        SplashLayout layout;
        layout.logo = engine::Vec2(area.centerX(), area.top() - 110);
        layout.spinner = engine::Vec2(area.centerX(), area.centerY() - 85);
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
    const SplashLayout layout = SplashLayout::on(_visible);

    addChild(GradientBackground::create());

    engine::Sprite* logo = engine::Sprite::create("res/icons/quorb.png");
    logo->setName("quorbLogo");
    logo->setPosition(layout.logo);
    logo->setOpacity(100);
    addChild(logo);
    logo->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::EaseIn::create(engine::FadeTo::create(2.5f, 255), 1.0f),
        engine::EaseOut::create(engine::FadeTo::create(3.5f, 100), 1.0f))));

    engine::Sprite* wordmark = engine::Sprite::create("res/new-logo.png");
    wordmark->setScale(layout.wordmarkScale);
    wordmark->setPosition(layout.logo.x, layout.logo.y - layout.wordmarkBelowLogo);
    addChild(wordmark);

    engine::Sprite* spinner = engine::Sprite::create("res/icons/spinner.png");
    spinner->setName("loadingSprite");
    spinner->setScale(layout.spinnerScale);
    spinner->setPosition(layout.spinner);
    addChild(spinner);

    engine::Label* label = engine::Label::createWithTTF(
        QuorbHelper::getLocalizedString("splash_internet_testing"), FONT_REGULAR, 9);
    label->setName("label");
    label->setPosition(
        layout.spinner.x,
        layout.spinner.y - spinner->getBoundingBox().size.height / 2 - layout.labelBelowSpinner);
    label->setVisible(false);
    addChild(label);

    runAction(engine::Sequence::create(
        engine::DelayTime::create(1.0f),
        engine::CallFunc::create(boundTo<>(this, [](SplashScene* self) { self->loadData(); }))));
    return true;
}

void SplashScene::loadData() {
    auto* spinner = getChildByName<engine::Sprite>("loadingSprite");
    spinner->setTexture(std::string("res/icons/spinner.png"));
    spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.5f, 360)));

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
        const engine::Size title = retry->getTitleRenderer()->getContentSize();
        retry->setContentSize(engine::Size(title.width + 25, title.height + 8));
        const SplashLayout layout = SplashLayout::on(_visible);
        retry->setPosition(
            layout.spinner.x,
            label->getPositionY() - label->getContentSize().height / 2 - layout.retryBelowLabel);
        retry->addClickEventListener(
            boundTo<engine::Ref*>(this, [](SplashScene* self, engine::Ref*) { self->loadData(); }));
        addChild(retry);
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
    const std::string uid = FirebaseAuth::getInstance()->getUserUID();
    FirebaseUsers::getUser(
        uid, boundTo<bool>(this, [uid](SplashScene* self, bool success) {
            if (!success) {
                DataManager::getInstance()->getLocalUser();
                self->moveToNextScene();
                return;
            }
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
