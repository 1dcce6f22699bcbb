#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/TextInput.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/SdlView.h"
#include "engine/testing/TestDriver.h"

namespace {

using namespace engine;

struct Typing : TextInputReceiver {
    std::string text;
    int deletes = 0;
    void insertText(const std::string& t) override { text += t; }
    void deleteBackward() override { ++deletes; }
};

// The window's event handling, fed with SDL events. The window itself lives on SDL's offscreen
// driver, so that the test needs no display.
class WindowViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver_ = std::make_unique<TestDriver>(Size(200, 120), Size(200, 120));
        ASSERT_TRUE(initSdlVideo(true));
        auto view = WindowView::create("test", Size(200, 120));
        ASSERT_TRUE(view);
        view_ = view.get();
        Director::getInstance()->setView(std::move(view));

        TouchListener* touches = TouchListener::create();
        touches->onTouchBegan = [this](Touch* t, Event*) {
            log_.push_back("began " + at(t));
            return true;
        };
        touches->onTouchMoved = [this](Touch* t, Event*) { log_.push_back("moved " + at(t)); };
        touches->onTouchEnded = [this](Touch* t, Event*) { log_.push_back("ended " + at(t)); };
        touches->onTouchCancelled = [this](Touch* t, Event*) { log_.push_back("cancelled"); };
        Director::getInstance()->getEventDispatcher()->addListenerWithFixedPriority(touches, 1);
        KeyListener* keys = KeyListener::create();
        keys->onKeyPressed = [this](KeyCode k, Event*) {
            log_.push_back("pressed " + std::to_string(int(k)));
        };
        keys->onKeyReleased = [this](KeyCode k, Event*) {
            log_.push_back("released " + std::to_string(int(k)));
        };
        Director::getInstance()->getEventDispatcher()->addListenerWithFixedPriority(keys, 1);
        Director::getInstance()->addAppEventListener([this](AppEvent e) {
            log_.push_back(e == AppEvent::DidEnterBackground ? "background" : "foreground");
        });
    }
    void TearDown() override { driver_.reset(); }

    static std::string at(Touch* t) {
        return std::to_string(int(t->getLocation().x)) + "," +
               std::to_string(int(t->getLocation().y));
    }
    void send(const SDL_Event& e) { view_->handleEvent(*Director::getInstance(), e); }
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
        }
        send(e);
    }
    void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        send(e);
    }
    void key(SDL_Keycode sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        send(e);
    }

    std::unique_ptr<TestDriver> driver_;
    WindowView* view_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(WindowViewTest, MouseIsOneTouchAndLeavingCancelsIt) {
    mouse(SDL_MOUSEMOTION, 5, 5);  // no button held: nothing
    mouse(SDL_MOUSEBUTTONDOWN, 50, 20);
    mouse(SDL_MOUSEMOTION, 60, 30);
    mouse(SDL_MOUSEBUTTONUP, 70, 40);
    mouse(SDL_MOUSEBUTTONDOWN, 10, 110);
    window(SDL_WINDOWEVENT_LEAVE);
    mouse(SDL_MOUSEMOTION, 20, 100);  // the touch is over
    mouse(SDL_MOUSEBUTTONUP, 20, 100);
    const std::vector<std::string> want = {"began 50,100", "moved 60,90", "ended 70,80",
                                           "began 10,10", "cancelled"};
    EXPECT_EQ(log_, want);
}

TEST_F(WindowViewTest, EscapeAndBackspaceGoBackUnlessATextFieldIsAttached) {
    key(SDLK_ESCAPE, true);
    key(SDLK_ESCAPE, false);
    key(SDLK_BACKSPACE, true);
    const std::string back = std::to_string(int(KeyCode::Back));
    EXPECT_EQ(log_,
              (std::vector<std::string>{"pressed " + back, "released " + back, "pressed " + back}));

    Typing field;
    Director::getInstance()->attachTextInput(&field);
    log_.clear();
    key(SDLK_BACKSPACE, true);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "h\xC3\xA9");
    send(text);
    EXPECT_EQ(field.deletes, 1);
    EXPECT_EQ(field.text, "h\xC3\xA9");
    EXPECT_EQ(log_,
              (std::vector<std::string>{"pressed " + std::to_string(int(KeyCode::Backspace))}));
    Director::getInstance()->detachTextInput(&field);
}

TEST_F(WindowViewTest, MinimiseRestoreAndClose) {
    window(SDL_WINDOWEVENT_MINIMIZED);
    window(SDL_WINDOWEVENT_MINIMIZED);
    window(SDL_WINDOWEVENT_RESTORED);
    window(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(log_, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_FALSE(Director::getInstance()->isEnding());
    window(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(Director::getInstance()->isEnding());
}

// A resize as the window system makes it: SDL queues the window's size events, the next frame
// hands them to the director, whose frame, visible area and listeners follow once per change.
TEST_F(WindowViewTest, ResizingMovesTheFrameAndTellsTheListeners) {
    EXPECT_TRUE(SDL_GetWindowFlags(view_->getWindow()) & SDL_WINDOW_RESIZABLE);
    Director* director = Director::getInstance();
    director->setDesignResolutionSize(480, 320, ResolutionPolicy::NoBorder);
    std::vector<Size> heard;
    director->addFrameSizeListener([&](const Size& frame) { heard.push_back(frame); });
    SDL_SetWindowSize(view_->getWindow(), 520, 240);
    driver_->advance();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].width, 520);
    EXPECT_EQ(heard[0].height, 240);
    EXPECT_EQ(director->getFrameSize().width, 520);
    EXPECT_FLOAT_EQ(director->getVisibleSize().width, 480);
    EXPECT_FLOAT_EQ(director->getVisibleSize().height, 480 * 240 / 520.0f);
    // An event that changes nothing is not heard.
    window(SDL_WINDOWEVENT_SIZE_CHANGED);
    driver_->advance();
    EXPECT_EQ(heard.size(), 1u);
}

TEST(WindowViewFit, AWindowTooLargeForTheUsableAreaShrinksKeepingItsShape) {
    struct Case {
        Size asked, usable, borders, fitted;
    } cases[] = {
        {{960, 640}, {1920, 1040}, {0, 0}, {960, 640}},
        {{1920, 1080}, {1366, 740}, {0, 0}, {1316, 740}},
        {{1920, 1080}, {1366, 740}, {0, 40}, {1244, 700}},
        {{2340, 1080}, {1024, 720}, {10, 30}, {1014, 468}},
        // Nothing to fit into (no display information): as asked.
        {{960, 640}, {0, 0}, {0, 0}, {960, 640}},
    };
    for (const Case& c : cases) {
        const Size fitted = WindowView::fitInto(c.asked, c.usable, c.borders);
        EXPECT_EQ(fitted.width, c.fitted.width) << c.asked.width << "x" << c.asked.height;
        EXPECT_EQ(fitted.height, c.fitted.height) << c.asked.width << "x" << c.asked.height;
    }
}

TEST_F(WindowViewTest, ClipboardKeepsText) {
    Clipboard::setText("quorb://tag/abc");
    EXPECT_EQ(Clipboard::getText(), "quorb://tag/abc");
}

}  // namespace
