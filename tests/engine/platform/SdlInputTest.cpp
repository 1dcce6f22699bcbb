#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/SdlView.h"
#include "engine/testing/SdlEvents.h"
#include "engine/testing/TestDriver.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextEditBuffer.h"
#include "engine/ui/TextField.h"

using namespace engine;
using namespace engine::ui;

namespace {

// The editing buffer on its own: each row runs a few steps on a text (UTF-8 beyond ASCII) and
// shows the result with the caret as "|" and the selection in brackets.
std::string shown(const TextEditBuffer& b) {
    std::string s = b.text();
    if (!b.hasSelection()) return s.insert(b.caret(), "|");
    s.insert(b.selectionEnd(), "]");
    s.insert(b.selectionStart(), "[");
    return s;
}

TEST(TextEditBuffer, EditsAtTheCaretOnCharacterBoundaries) {
    using M = TextEditBuffer::Motion;
    struct Case {
        const char* start;
        std::function<void(TextEditBuffer&)> steps;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"añb", [](auto& b) { b.move(M::Left, false), b.move(M::Left, false); }, "a|ñb"},
        {"añb", [](auto& b) { b.move(M::Left, false), b.deleteBackward(); }, "a|b"},
        {"añb", [](auto& b) { b.move(M::Home, false), b.deleteForward(); }, "|ñb"},
        {"añb", [](auto& b) { b.move(M::Home, false), b.move(M::End, true); }, "[añb]"},
        {"añb", [](auto& b) { b.move(M::Left, true), b.move(M::Left, true); }, "a[ñb]"},
        // Left over a selection goes to its start; typing replaces it.
        {"añb", [](auto& b) { b.selectAll(), b.move(M::Left, false); }, "|añb"},
        {"añb", [](auto& b) { b.selectAll(), b.insert("€"); }, "€|"},
        {"go to  ", [](auto& b) { b.deleteWordBackward(); }, "go |"},
        {"x.com/føø", [](auto& b) { b.deleteWordBackward(); }, "x.com/|"},
        {"x.com/", [](auto& b) { b.deleteWordBackward(); }, "x.com|"},
        {"", [](auto& b) { EXPECT_FALSE(b.deleteWordBackward() || b.deleteBackward()); }, "|"},
        // A stray byte is a character of its own: no edit splits what follows.
        {"a\x80ñ", [](auto& b) { b.move(M::Left, false), b.move(M::Left, false); }, "a|\x80ñ"},
    };
    for (const Case& c : cases) {
        TextEditBuffer b;
        b.setText(c.start);
        c.steps(b);
        EXPECT_EQ(shown(b), c.expected) << "from \"" << c.start << "\"";
    }
}

// The headless frame takes what SDL's event queue holds as a window does: each helper pushes an
// event as SDL would deliver it, and the next frame polls it.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<TestDriver>(Size(480, 320), Size(480, 320));
        auto view = HeadlessView::create(Size(480, 320));
        if (!view) GTEST_SKIP() << "no offscreen OpenGL context";
        Director::getInstance()->setView(std::move(view));
        scene = driver->runScene(Scene::create());
        KeyboardFocus::install();
        SdlEvents::flush();
        events = std::make_unique<SdlEvents>(*driver);
    }
    void TearDown() override {
        SdlEvents::flush();
        events.reset();
        driver.reset();
    }

    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { events->key(sym, mod); }
    void text(const char* typed) { events->text(typed); }
    void wheel(int x, int y, float dx, float dy) { events->wheel(x, y, dx, dy); }
    void middleClick() { events->middleClick(); }

    // A search-box-like field: 15 characters, the events recorded by number.
    TextField* field(std::string& log) {
        TextField* f = TextField::create("_", "", 14);
        f->setMaxLengthEnabled(true);
        f->setMaxLength(15);
        f->setPosition(Vec2(240, 250));
        f->addEventListener([&log](Ref*, TextField::EventType t) {
            log += (log.empty() ? "" : " ") + std::to_string(int(t));
        });
        scene->addChild(f);
        f->attachWithIME();
        return f;
    }

    std::unique_ptr<TestDriver> driver;
    std::unique_ptr<SdlEvents> events;
    Scene* scene = nullptr;
};

TEST_F(SdlInputTest, TextFieldShortcutsEditCopyAndPasteThroughTheQueue) {
    std::string log;
    TextField* f = field(log);
    text("héllo wörld");
    EXPECT_EQ(f->getString(), "héllo wörld");

    key(SDLK_BACKSPACE, KMOD_LCTRL);  // the word before the caret
    EXPECT_EQ(f->getString(), "héllo ");
    key(SDLK_HOME);
    text("¡");
    EXPECT_EQ(f->getString(), "¡héllo ");
    key(SDLK_END, KMOD_LSHIFT);
    key(SDLK_c, KMOD_LCTRL);
    EXPECT_EQ(Clipboard::getText(), "héllo ");
    EXPECT_EQ(Clipboard::getText(ClipboardSelection::Primary), "héllo ")
        << "a selection is the primary selection";
    key(SDLK_x, KMOD_LCTRL);
    EXPECT_EQ(f->getString(), "¡");

    // Pasted text is typed, a character at a time, up to the 15 characters.
    Clipboard::setText("ééééé ééééé ééééé");
    log.clear();
    key(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(f->getString(), "¡ééééé ééééé éé");
    EXPECT_EQ(log, "2 2 2 2 2 2 2 2 2 2 2 2 2 2");
    key(SDLK_a, KMOD_LCTRL);
    key(SDLK_INSERT, KMOD_LSHIFT);  // replaces the selection
    EXPECT_EQ(f->getString(), "ééééé ééééé ééé");

    // A line break in pasted text ends the edit as the return key does.
    Clipboard::setText("ab\ncd");
    f->setString("");
    log.clear();
    key(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_EQ(log, "2 2 1");
    EXPECT_FALSE(f->isAttachedWithIME());

    // The middle button pastes the primary selection.
    f->attachWithIME();
    Clipboard::setText("xy", ClipboardSelection::Primary);
    middleClick();
    EXPECT_EQ(f->getString(), "abxy");
}

TEST_F(SdlInputTest, EditBoxPastesAtTheCaretAndAPastedLineBreakIsTheReturnKey) {
    struct Log : EditBoxDelegate {
        std::string text;
        void editBoxTextChanged(EditBox*, const std::string& t) override { text += "[" + t + "]"; }
        void editBoxReturn(EditBox*) override { text += "return"; }
    } log;
    EditBox* box = EditBox::create(Size(200, 24), "");
    box->setInputMode(EditBox::InputMode::SingleLine);
    box->setMaxLength(10);
    box->setPosition(Vec2(240, 100));
    box->setDelegate(&log);
    scene->addChild(box);
    box->openKeyboard();
    text("https");
    key(SDLK_LEFT);
    key(SDLK_LEFT, KMOD_LSHIFT);
    key(SDLK_DELETE);
    EXPECT_EQ(box->getText(), "htts");
    Clipboard::setText("p://www.example.org\n");
    key(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(box->getText(), "http://wws") << "typed at the caret, cut at 10 characters";
    EXPECT_EQ(log.text, "[https][htts][http://wws]return");
    EXPECT_FALSE(box->isEditing());
}

TEST_F(SdlInputTest, TabMovesTheRingInReadingOrderAndEnterOrSpacePressesTheButton) {
    std::vector<std::string> clicks;
    auto button = [&](Node* parent, const char* name, Vec2 at) {
        Button* b = Button::create();
        b->setTitleText(name);
        b->setContentSize(Size(60, 30));
        b->setPosition(at);
        b->addClickEventListener([&clicks, name](Ref*) { clicks.push_back(name); });
        parent->addChild(b);
        return b;
    };
    // Two rows on the screen, added out of order; an off-screen one and a hidden one take no focus.
    button(scene, "c", Vec2(100, 100));
    button(scene, "b", Vec2(300, 250));
    button(scene, "a", Vec2(100, 252));
    button(scene, "off", Vec2(-200, 100));
    button(scene, "hidden", Vec2(300, 100))->setVisible(false);
    std::string log;
    TextField* f = field(log);

    auto focusedTitle = [] {
        auto* b = dynamic_cast<Button*>(KeyboardFocus::focused());
        return b ? b->getTitleText() : std::string("none");
    };
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        key(SDLK_TAB);
        order.push_back(focusedTitle());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "a"}));
    key(SDLK_TAB, KMOD_LSHIFT);
    key(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(focusedTitle(), "b");
    ASSERT_NE(scene->getChildByName("keyboardFocusRing"), nullptr) << "the ring shows";

    // Enter and Space press it; neither reaches the attached field.
    key(SDLK_RETURN);
    key(SDLK_SPACE);
    EXPECT_EQ(clicks, (std::vector<std::string>{"b", "b"}));
    EXPECT_EQ(f->getString(), "");
    EXPECT_TRUE(f->isAttachedWithIME());
    // Typing a letter gives the keys back to the field: the space after it is typed.
    text("x");
    key(SDLK_SPACE);
    EXPECT_EQ(f->getString(), "x ");
    EXPECT_EQ(clicks.size(), 2u);
    f->setString("");

    // A dialog over them is the screen: only its button takes the focus.
    Layout* dialog = Layout::create();
    dialog->setContentSize(Size(480, 320));
    scene->addChild(dialog, 10);
    KeyboardFocus::setScope(dialog, true);
    button(dialog, "ok", Vec2(240, 160));
    EXPECT_EQ(KeyboardFocus::focused(), nullptr);
    key(SDLK_TAB);
    key(SDLK_TAB);
    key(SDLK_SPACE);
    EXPECT_EQ(clicks.back(), "ok");
    dialog->removeFromParent();

    // A touch puts the ring away: Space types again.
    key(SDLK_TAB);
    driver->tap(Vec2(400, 40));
    driver->advance();
    EXPECT_EQ(KeyboardFocus::focused(), nullptr);
    f->attachWithIME();
    key(SDLK_SPACE);
    EXPECT_EQ(f->getString(), " ");
}

TEST_F(SdlInputTest, TabReachesTheButtonsOfAListScrolledOutOfViewAndScrollsToThem) {
    // A list showing two rows of 40 of its six, between a button above it and one below.
    ScrollView* list = ScrollView::create();
    list->setContentSize(Size(200, 80));
    list->setInnerContainerSize(Size(200, 240));
    list->setPosition(Vec2(140, 100));
    scene->addChild(list);
    auto add = [](Node* parent, const std::string& name, Vec2 at) {
        Button* b = Button::create();
        b->setName(name);
        b->setContentSize(Size(100, 30));
        b->setPosition(at);
        parent->addChild(b);
    };
    add(scene, "above", Vec2(240, 250));
    add(scene, "below", Vec2(240, 50));
    for (int i = 0; i < 6; ++i) add(list, "row" + std::to_string(i), Vec2(100, 220 - 40 * i));

    std::vector<std::string> order;
    for (int i = 0; i < 9; ++i) {
        key(SDLK_TAB);
        Widget* focused = KeyboardFocus::focused();
        order.push_back(focused ? focused->getName() : "none");
        if (focused && focused->getName() == "row5") {
            // As little as it takes: the row's bottom (5 in the list) at the list's bottom.
            EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -5) << "scrolled to the last row";
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"above", "row0", "row1", "row2", "row3", "row4",
                                               "row5", "below", "above"}));
    key(SDLK_TAB);  // back to the first row (its top 235 in the list): the list scrolls back up
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 80 - 235);
}

TEST_F(SdlInputTest, WheelScrollsTheViewUnderThePointerAndTurnsPages) {
    ScrollView* list = ScrollView::create();
    list->setContentSize(Size(200, 100));
    list->setInnerContainerSize(Size(200, 400));
    list->setPosition(Vec2(0, 0));
    scene->addChild(list);
    PageView* pages = PageView::create();
    pages->setContentSize(Size(200, 100));
    pages->setPosition(Vec2(240, 0));
    for (int i = 0; i < 3; ++i) {
        Layout* p = Layout::create();
        p->setContentSize(Size(200, 100));
        pages->addPage(p);
    }
    std::vector<int> turns;
    pages->addEventListener(
        [&](Ref*, PageView::EventType) { turns.push_back(pages->getCurrentPageIndex()); });
    scene->addChild(pages);

    // The list at the top: the wheel down moves its content up, a step at a time, within bounds.
    const float top = list->getInnerContainerPosition().y;
    wheel(100, 270, 0, -2);  // frame pixels, y down: the list's middle
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, top + 2 * ScrollView::kWheelStep);
    wheel(100, 270, 0, 50);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, top);
    wheel(100, 100, 0, -1);  // above the list: nothing there
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, top);

    // Pages: a whole step turns one page, a trackpad's fractions add up; one turn at a time.
    wheel(340, 270, 0, -1);
    EXPECT_EQ(turns, (std::vector<int>{1}));
    wheel(340, 270, 0, -1);  // while it turns
    driver->advanceSeconds(0.5);
    wheel(340, 270, 0.4f, 0);
    wheel(340, 270, 0.7f, 0);
    EXPECT_EQ(turns, (std::vector<int>{1, 2}));

    // The arrows turn it too, unless a field with text keeps them for its caret.
    driver->advanceSeconds(0.5);
    key(SDLK_LEFT);
    EXPECT_EQ(turns.back(), 1);
    std::string log;
    TextField* f = field(log);
    key(SDLK_LEFT);
    EXPECT_EQ(turns.back(), 0) << "an empty field lets the arrows through";
    text("ab");
    key(SDLK_RIGHT);
    EXPECT_EQ(turns.back(), 0);
    EXPECT_EQ(f->getString(), "ab");

    // Under a dialog neither moves.
    Layout* dialog = Layout::create();
    dialog->setContentSize(Size(480, 320));
    scene->addChild(dialog, 10);
    KeyboardFocus::setScope(dialog, true);
    wheel(100, 270, 0, -1);
    wheel(340, 270, 0, -1);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, top);
    EXPECT_EQ(turns.size(), 4u);
}

}  // namespace
