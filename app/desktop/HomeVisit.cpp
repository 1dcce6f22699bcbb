#include "app/desktop/HomeVisit.h"

#include "dialogs/SignupDialog.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "model/DataManager.h"
#include "scenes/HomeScene.h"
#include "scenes/IntroScene.h"
#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"
#include "engine/render/Sprite.h"
#include "widgets/SearchBox.h"

namespace quorb {

namespace {

template <typename T>
T* runningLayer() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(child)) return layer;
    return nullptr;
}

// The first link bubble on the ring, or nullptr.
Bubble* firstLink(HomeScene* home) {
    for (int i = 0; i < 64; ++i)
        if (Bubble* bubble = home->getBubblesBox()->getBubble(i)) return bubble;
    return nullptr;
}

engine::Vec2 centreOf(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

void touch(engine::TouchPhase phase, const engine::Vec2& at) {
    engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(phase, 0, at);
}

}  // namespace

void HomeVisit::step(double dt) {
    _time += dt;
    engine::Director* director = engine::Director::getInstance();
    HomeScene* home = runningLayer<HomeScene>();
    switch (_stage) {
        case Stage::ToHome:
            if (home) {
                next(Stage::Settle);
            } else if (runningLayer<IntroScene>()) {
                // The intro's end: it has been seen, and the home scene follows.
                DataManager::getInstance()->setIntroVisited(true);
                director->replaceScene(HomeScene::createScene());
            }
            break;
        case Stage::Settle:
            if (_time < 0.6) break;
            if (home->dialogOpen) {
                _save("signup");
                director->handleKey(engine::KeyCode::Back, true);
                director->handleKey(engine::KeyCode::Back, false);
                _time = 0;
                break;
            }
            // The first launch's discover tutorial: the visitor goes past it.
            if (home->getChildByName("tutContainer")) {
                _save("tutorial");
                home->removeChildByName("tutContainer");
                DataManager::getInstance()->discoverUsed = true;
                // The prompt once a frame without the tutorial has been drawn.
                _time = 0.5;
                break;
            }
            _save("prompt");
            next(Stage::Type);
            break;
        case Stage::Type:
            // Key by key into the field (attached and the keyboard opened by a tap on it when the
            // keyboard is down).
            if (!director->getTextInput() || !director->isSoftKeyboardVisible()) {
                touch(engine::TouchPhase::Began, centreOf(home->getSearchBox()->getQuorbLogo()));
                touch(engine::TouchPhase::Ended, centreOf(home->getSearchBox()->getQuorbLogo()));
                break;
            }
            if (_time < 0.1) break;
            if (size_t typed = home->getSearchBox()->getInputText().size(); typed < _name.size()) {
                director->insertText(_name.substr(typed, 1));
                _time = 0;
            } else {
                _save("typed");
                next(Stage::Found);
            }
            break;
        case Stage::Found:
            _waited += dt;
            // Saved once the link bubbles have come in on the ring.
            if (home->tagShown && _shownAt < 0) _shownAt = _time;
            if (_shownAt >= 0 && _time - _shownAt > 1.5) {
                _save("found");
                next(Stage::Hold);
            } else if (_waited > 10) {
                _save("not-found");
                next(Stage::Done);
            }
            break;
        case Stage::Hold: {
            Bubble* bubble = firstLink(home);
            if (!bubble || _time > 5) {
                next(Stage::Done);
            } else if (!home->bubbleHeld) {
                // A bubble still scaling in may miss the finger: lift it and press again.
                if (_linkIndex >= 0) touch(engine::TouchPhase::Cancelled, centreOf(bubble));
                _linkIndex = bubble->getTag();
                touch(engine::TouchPhase::Began, centreOf(bubble));
                _waited = _time;
            } else if (_time - _waited > 1.5) {
                _save("preview");
                next(Stage::Release);
            }
            break;
        }
        case Stage::Release:
            if (Bubble* bubble = home->getBubblesBox()->getBubble(_linkIndex)) {
                // The release closes the preview; a tap then opens the link.
                touch(engine::TouchPhase::Ended, centreOf(bubble));
                next(Stage::Open);
            } else {
                next(Stage::Done);
            }
            break;
        case Stage::Open:
            if (_time < 0.3) break;
            if (Bubble* bubble = home->getBubblesBox()->getBubble(_linkIndex);
                bubble && _time < 1) {
                touch(engine::TouchPhase::Began, centreOf(bubble));
                touch(engine::TouchPhase::Ended, centreOf(bubble));
                _time = 1;
            } else if (_time > 2.2) {
                _save("opening");
                next(Stage::Done);
            }
            break;
        case Stage::Done:
            break;
    }
}

}  // namespace quorb
