#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopOverlay.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/QuorbHelper.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "engine/platform/SdlView.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/TextureCache.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zbar.h>

#include <filesystem>
#include <fstream>

using engine::KeyCode;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using quorb::DesktopOverlay;
namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> textsOf(const std::string& language) {
    std::ifstream in(fs::path(QUORB_ASSET_DIR) / "strings" / (language + ".json"));
    std::map<std::string, std::string> texts;
    const nlohmann::json json = nlohmann::json::parse(in);
    for (const auto& [key, value] : json.items())
        if (value.is_string()) texts[key] = value.get<std::string>();
    return texts;
}

// The overlay's own words as the desktop host gives them in English.
std::string englishText(const std::string& key) {
    static const std::map<std::string, std::string> english = textsOf("en");
    auto it = english.find(key);
    return it == english.end() ? "" : it->second;
}

bool inside(const Rect& outer, const Rect& inner) {
    return inner.getMinX() >= outer.getMinX() - 0.01f &&
           inner.getMaxX() <= outer.getMaxX() + 0.01f &&
           inner.getMinY() >= outer.getMinY() - 0.01f && inner.getMaxY() <= outer.getMaxY() + 0.01f;
}

Rect visibleArea() {
    auto* director = engine::Director::getInstance();
    return Rect(director->getVisibleOrigin(), director->getVisibleSize());
}

// Every label under a node, depth first.
void labelsUnder(engine::Node* node, std::vector<engine::Label*>& out) {
    if (auto* label = dynamic_cast<engine::Label*>(node)) out.push_back(label);
    for (engine::Node* child : node->getChildren()) labelsUnder(child, out);
}

// An overlay over an empty running scene, in a frame of the size the test asks for (no drawing),
// and a key listener of the scene's own that records what reaches it.
class DesktopOverlayTest : public ::testing::Test {
protected:
    void SetUp() override { useFrame(Size(480, 320)); }
    void useFrame(Size frame) {
        overlay.reset();
        driver.reset();
        driver = std::make_unique<engine::TestDriver>(frame);
        scene = engine::Scene::create();
        driver->runScene(scene);
        auto* keys = engine::KeyListener::create();
        keys->onKeyReleased = [this](KeyCode key, engine::Event*) { sceneKeys.push_back(key); };
        engine::Director::getInstance()->getEventDispatcher()->addListener(keys, scene);
        overlay = std::make_unique<DesktopOverlay>(
            [](const std::string& key) { return englishText(key); });
        sceneKeys.clear();
    }
    void TearDown() override {
        overlay.reset();
        driver.reset();
    }
    void keys(const std::vector<KeyCode>& sequence) {
        for (KeyCode key : sequence) driver->key(key);
        driver->advance(2);
    }
    void tap(const std::string& button) {
        const Vec2 at = overlay->buttonCentre(button);
        ASSERT_FALSE(at.x == 0 && at.y == 0) << "no button " << button;
        driver->tap(at);
        driver->advance(2);
    }

    std::unique_ptr<engine::TestDriver> driver;
    std::unique_ptr<DesktopOverlay> overlay;
    engine::Scene* scene = nullptr;
    std::vector<KeyCode> sceneKeys;
};

}  // namespace

TEST_F(DesktopOverlayTest, AlertAnswersByKey) {
    struct Case {
        bool destructive;
        std::vector<KeyCode> keys;
        int answer;  // 1 confirm, 2 cancel
    };
    const std::vector<Case> cases = {
        {false, {KeyCode::Enter}, 1},
        {false, {KeyCode::Space}, 1},
        {false, {KeyCode::Back}, 2},
        {false, {KeyCode::Tab, KeyCode::Enter}, 2},
        {false, {KeyCode::Tab, KeyCode::Tab, KeyCode::Enter}, 1},
        {false, {KeyCode::Left, KeyCode::Enter}, 2},
        {false, {KeyCode::Left, KeyCode::Right, KeyCode::Enter}, 1},
        // The safe answer is the default before a destructive one.
        {true, {KeyCode::Enter}, 2},
        {true, {KeyCode::Back}, 2},
        {true, {KeyCode::Tab, KeyCode::Enter}, 1},
        {true, {KeyCode::Right, KeyCode::Enter}, 1},
        // An arrow with no answer in its direction keeps the focus.
        {true, {KeyCode::Up, KeyCode::Left, KeyCode::Enter}, 2},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<int> answers;
        overlay->showAlert(
            "Delete this tag?", "It goes for good.", "Delete", [&](int a) { answers.push_back(a); },
            cases[i].destructive);
        EXPECT_EQ(overlay->focusedButton(), cases[i].destructive ? "cancel" : "confirm");
        keys(cases[i].keys);
        EXPECT_EQ(answers, std::vector<int>{cases[i].answer}) << "case " << i;
        EXPECT_EQ(overlay->find("hostAlert"), nullptr) << "case " << i;
    }
    // No key reached the scene under the alerts.
    EXPECT_TRUE(sceneKeys.empty());
}

// The frame changes size under an open alert and a toast (a window resized): both are placed
// again inside the new visible area, the answers where the buttons are drawn, and back at the
// first size all is where it was.
TEST_F(DesktopOverlayTest, AnAlertAndAToastFollowAFrameSizeChange) {
    useFrame(Size(960, 640));
    int answer = 0;
    overlay->showAlert("Delete this tag?", "It goes for good.", "Delete",
                       [&](int a) { answer = a; });
    overlay->showToast("Saved");
    driver->advance(2);
    const Rect panel = overlay->panelRect(), confirm = overlay->buttonRect("confirm");
    auto* director = engine::Director::getInstance();
    auto insideVisible = [&](const Rect& r) {
        const Rect v = director->getVisibleRect();
        return r.getMinX() >= v.getMinX() - 0.5f && r.getMaxX() <= v.getMaxX() + 0.5f &&
               r.getMinY() >= v.getMinY() - 0.5f && r.getMaxY() <= v.getMaxY() + 0.5f;
    };
    director->setFrameSize(Size(2340, 1080));
    overlay->relayout();
    EXPECT_TRUE(insideVisible(overlay->panelRect()));
    EXPECT_TRUE(insideVisible(overlay->toastRect()));
    EXPECT_NE(overlay->panelRect().origin.y, panel.origin.y);
    EXPECT_TRUE(overlay->panelRect().containsPoint(overlay->buttonCentre("confirm")));
    director->setFrameSize(Size(960, 640));
    overlay->relayout();
    EXPECT_EQ(overlay->panelRect().origin, panel.origin);
    EXPECT_EQ(overlay->buttonRect("confirm").origin, confirm.origin);
    tap("confirm");
    EXPECT_EQ(answer, 1);
}

TEST_F(DesktopOverlayTest, AlertAnswersByTouchAndIgnoresStrayInput) {
    std::vector<int> answers;
    auto record = [&](int a) { answers.push_back(a); };
    overlay->showAlert("Title", "Message", "OK", record);
    tap("cancel");
    overlay->showAlert("Title", "Message", "OK", record);
    tap("confirm");

    overlay->showAlert("Title", "Message", "OK", record);
    const Rect panel = overlay->panelRect();
    // Began on one answer, ended on the other: nothing. Began outside, ended on the panel: nothing.
    driver->touchBegin(overlay->buttonCentre("confirm"));
    driver->touchEnd(overlay->buttonCentre("cancel"));
    driver->touchBegin(Vec2(panel.getMinX() - 5, panel.getMidY()));
    driver->touchEnd(Vec2(panel.getMidX(), panel.getMidY()));
    driver->advance(2);
    EXPECT_EQ(answers, (std::vector<int>{2, 1}));
    // A tap outside cancels, as Escape does.
    driver->tap(Vec2(panel.getMinX() - 5, panel.getMidY()));
    driver->advance(2);
    EXPECT_EQ(answers, (std::vector<int>{2, 1, 2}));

    // A key pressed before the alert came and released on it is not an answer.
    driver->pressKey(KeyCode::Enter);
    overlay->showAlert("Title", "Message", "OK", record);
    driver->releaseKey(KeyCode::Enter);
    driver->advance(2);
    EXPECT_NE(overlay->find("hostAlert"), nullptr);
    EXPECT_EQ(answers.size(), 3u);
    keys({KeyCode::Back});
    EXPECT_EQ(answers, (std::vector<int>{2, 1, 2, 2}));
}

TEST_F(DesktopOverlayTest, DestructiveConfirmKnownByItsText) {
    const auto english = textsOf("en"), french = textsOf("fr");
    const std::vector<const std::map<std::string, std::string>*> texts = {&french, &english};
    for (const char* text : {"Delete", " delete ", "Supprimer", "Sign out", "Se d\u00e9connecter",
                             "DELETE", "EFFACER"})
        EXPECT_TRUE(quorb::isDestructiveAnswer(text, texts)) << text;
    // Titles and messages of a delete dialog, other answers and nothing at all are not.
    for (const char* text : {"OK", "Save", "", "Delete this tag?", "Tag deleted", "Not now"})
        EXPECT_FALSE(quorb::isDestructiveAnswer(text, texts)) << text;

    // Through the host, as the app asks: the delete confirmation defaults to Cancel, in red.
    quorb::DesktopHostSettings settings;
    settings.language = "fr";
    auto host = std::make_shared<quorb::DesktopHost>(settings);
    quorb::QuorbHelper::setHostChannel(host);
    quorb::QuorbHelper::showNativeAlert("t", "m", french.at("dialog_delete_tag_confirm"),
                                        [](int) {});
    EXPECT_EQ(host->overlay().focusedButton(), "cancel");
    keys({KeyCode::Back});
    quorb::QuorbHelper::showNativeAlert("t", "m", "OK", [](int) {});
    EXPECT_EQ(host->overlay().focusedButton(), "confirm");
    keys({KeyCode::Back});
    quorb::QuorbHelper::setHostChannel(nullptr);
    quorb::QuorbHelper::returnAlertCallback.reset();
}

TEST_F(DesktopOverlayTest, TheLookIsTheAppsFontsAndPalette) {
    const quorb::OverlayLook look;
    EXPECT_EQ(look.regularFont, quorb::FONT_REGULAR);
    EXPECT_EQ(look.boldFont, quorb::FONT_BOLD);
    auto same = [](const engine::Color4B& colour, const char* hex) {
        const engine::Color3B expected = quorb::ColorsHelper::fromHex(hex);
        return colour.r == expected.r && colour.g == expected.g && colour.b == expected.b;
    };
    EXPECT_TRUE(same(look.accent, quorb::COLOR_GREEN));
    EXPECT_TRUE(same(look.destructive, quorb::COLOR_RED));
    EXPECT_TRUE(same(look.focus, quorb::COLOR_BLUE));
    EXPECT_TRUE(same(look.text, quorb::COLOR_TEXT_DARK));

    // Every text of the host's screens is in one of the app's two faces.
    overlay->showAlert("Title", "Message", "OK", [](int) {});
    overlay->showToast("Saved");
    std::vector<engine::Label*> labels;
    labelsUnder(overlay->find("hostAlert"), labels);
    labelsUnder(overlay->find("hostToast"), labels);
    ASSERT_EQ(labels.size(), 5u);
    for (engine::Label* label : labels) {
        EXPECT_TRUE(label->getFontFile() == look.regularFont ||
                    label->getFontFile() == look.boldFont)
            << label->getString() << ": " << label->getFontFile();
        EXPECT_TRUE(label->hasFont());
    }

    // A font file that cannot be found gives way to the system font rather than no text.
    quorb::OverlayLook missing;
    missing.regularFont = "fonts/no-such-font.ttf";
    DesktopOverlay other(englishText, missing);
    keys({KeyCode::Back});
    other.showAlert("Title", "Message", "OK", [](int) {});
    labels.clear();
    labelsUnder(other.find("hostAlert"), labels);
    for (engine::Label* label : labels) EXPECT_TRUE(label->hasFont()) << label->getString();
}

TEST_F(DesktopOverlayTest, ToastsComeOneAfterAnotherAndFade) {
    overlay->showToast("First");
    overlay->showToast("Second");
    overlay->showToast("Second");  // the same as the last waiting: not twice
    EXPECT_EQ(overlay->toastText(), "First");
    EXPECT_EQ(overlay->waitingToasts(), std::vector<std::string>{"Second"});
    engine::Node* toast = overlay->find("hostToast");
    ASSERT_NE(toast, nullptr);
    driver->advance(1);
    EXPECT_GT(toast->getOpacity(), 0);
    EXPECT_LT(toast->getOpacity(), 255);  // fading in
    driver->advanceSeconds(DesktopOverlay::kToastFadeInSeconds + 0.5);
    EXPECT_EQ(toast->getOpacity(), 255);
    driver->advanceSeconds(DesktopOverlay::kToastSeconds - 0.5);
    EXPECT_LT(toast->getOpacity(), 255);  // fading out
    EXPECT_EQ(overlay->toastText(), "First");
    driver->advanceSeconds(DesktopOverlay::kToastFadeOutSeconds);
    EXPECT_EQ(overlay->toastText(), "Second");
    // Only one toast node shows at a time.
    int toasts = 0;
    for (engine::Node* child : scene->getChildren()) toasts += child->getName() == "hostToast";
    EXPECT_EQ(toasts, 1);
    // The same words again while it shows keep it up longer instead of queuing.
    driver->advanceSeconds(1.5);
    overlay->showToast("Second");
    EXPECT_TRUE(overlay->waitingToasts().empty());
    driver->advanceSeconds(1.5);
    EXPECT_EQ(overlay->toastText(), "Second");
    driver->advanceSeconds(DesktopOverlay::kToastTotalSeconds);
    EXPECT_EQ(overlay->toastText(), "");
    EXPECT_EQ(overlay->find("hostToast"), nullptr);

    // A toast outlives a change of scene; the queue goes on.
    overlay->showToast("Third");
    overlay->showToast("Fourth");
    engine::Scene* next = engine::Scene::create();
    driver->director()->replaceScene(next);
    driver->advance(2);
    EXPECT_NE(next->getChildByName("hostToast"), nullptr);
    driver->advanceSeconds(DesktopOverlay::kToastTotalSeconds + 0.1);
    EXPECT_EQ(overlay->toastText(), "Fourth");

    // Beyond the waiting room the oldest waiting toast goes.
    for (size_t i = 0; i < DesktopOverlay::kMaxWaitingToasts + 2; ++i)
        overlay->showToast("t" + std::to_string(i));
    ASSERT_EQ(overlay->waitingToasts().size(), DesktopOverlay::kMaxWaitingToasts);
    EXPECT_EQ(overlay->waitingToasts().front(), "t2");
}

TEST_F(DesktopOverlayTest, ToastsAtTheBottomAndNeverOverAnAnswer) {
    const std::vector<DesktopOverlay::Choice> many = {
        {"Alice", "alice@example.org"}, {"Bob", "bob@localhost"}, {"Carol", ""},
        {"Dave", "dave@localhost"},     {"Eve", "eve@localhost"}, {"Frank", "frank@localhost"}};
    for (Size frame : {Size(480, 320), Size(1920, 1080), Size(2048, 1536), Size(2340, 1080)}) {
        useFrame(frame);
        const Rect visible = visibleArea();
        overlay->showToast("Saved");
        driver->advance(1);
        Rect toast = overlay->toastRect();
        EXPECT_TRUE(inside(visible, toast));
        EXPECT_NEAR(toast.getMidX(), visible.getMidX(), 0.5f);
        EXPECT_LT(toast.getMinY() - visible.getMinY(), 30);

        auto clear = [&](const char* what, std::vector<std::string> buttons) {
            driver->advance(1);
            const Rect at = overlay->toastRect();
            EXPECT_TRUE(inside(visible, at)) << what;
            for (const auto& name : buttons)
                EXPECT_FALSE(at.intersectsRect(overlay->buttonRect(name)))
                    << what << " " << name << " at " << frame.width << "x" << frame.height;
            keys({KeyCode::Back});
        };
        overlay->showAlert(
            "Delete this tag?", "This tag and all its links will be removed.", "Delete", [](int) {},
            true);
        clear("alert", {"confirm", "cancel"});
        overlay->showColourChooser("#123456", [](const std::string&) {});
        std::vector<std::string> swatches = {"cancel"};
        for (int i = 0; i < 16; ++i) swatches.push_back("colour" + std::to_string(i));
        clear("colours", swatches);
        overlay->showChooser("Sign in with Google", many, [](int) {});
        clear("chooser",
              {"choice0", "choice1", "choice2", "choice3", "choice4", "choice5", "cancel"});
        // The toast goes back to the bottom once the screens are answered.
        driver->advance(1);
        EXPECT_LT(overlay->toastRect().getMinY() - visible.getMinY(), 30);
    }
}

TEST_F(DesktopOverlayTest, ColourChooserMarksTheCurrentColourAndTakesArrows) {
    std::vector<std::string> chosen;
    auto record = [&](const std::string& c) { chosen.push_back(c); };
    const auto colours = DesktopOverlay::palette("#123456");

    overlay->showColourChooser("#123456", record);
    engine::Node* chooser = overlay->find("hostColourChooser");
    ASSERT_NE(chooser, nullptr);
    EXPECT_NE(driver->find("//current"), nullptr);
    EXPECT_EQ(overlay->focusedButton(), "colour0");
    // Eight to a row: right, down, left, up move on the grid; down from the last row reaches
    // Cancel.
    keys({KeyCode::Right});
    EXPECT_EQ(overlay->focusedButton(), "colour1");
    keys({KeyCode::Down});
    EXPECT_EQ(overlay->focusedButton(), "colour9");
    keys({KeyCode::Left, KeyCode::Up});
    EXPECT_EQ(overlay->focusedButton(), "colour0");
    keys({KeyCode::Down, KeyCode::Down});
    EXPECT_EQ(overlay->focusedButton(), "cancel");
    keys({KeyCode::Up, KeyCode::Right});
    const std::string focused = overlay->focusedButton();
    keys({KeyCode::Enter});
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], colours[std::stoi(focused.substr(6))]);

    // Tab goes through every swatch, then Cancel, then round.
    overlay->showColourChooser("#123456", record);
    for (int i = 0; i < 16; ++i) keys({KeyCode::Tab});
    EXPECT_EQ(overlay->focusedButton(), "cancel");
    keys({KeyCode::Tab});
    EXPECT_EQ(overlay->focusedButton(), "colour0");
    // Cancel, Escape and a tap outside choose nothing.
    tap("cancel");
    overlay->showColourChooser("#123456", record);
    keys({KeyCode::Back});
    overlay->showColourChooser("#123456", record);
    driver->tap(Vec2(2, 2));
    driver->advance(2);
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(overlay->find("hostColourChooser"), nullptr);

    // A tap takes a swatch; no mark when the current colour is no colour text.
    overlay->showColourChooser("not a colour", record);
    EXPECT_EQ(driver->find("//current"), nullptr);
    tap("colour2");
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1], DesktopOverlay::palette("")[2]);
}

TEST_F(DesktopOverlayTest, ChooserAnswersByKeyAndTouch) {
    const std::vector<DesktopOverlay::Choice> accounts = {
        {"Alice", "alice@example.org"}, {"bob", "bob@localhost"}, {"\u00c9lodie", ""}};
    std::vector<int> chosen;
    auto record = [&](int i) { chosen.push_back(i); };
    overlay->showChooser("Sign in with Google", accounts, record);
    EXPECT_EQ(overlay->focusedButton(), "choice0");
    keys({KeyCode::Down, KeyCode::Down, KeyCode::Enter});
    overlay->showChooser("Sign in with Google", accounts, record);
    keys({KeyCode::Down, KeyCode::Up, KeyCode::Enter});
    overlay->showChooser("Sign in with Google", accounts, record);
    keys({KeyCode::Tab, KeyCode::Tab, KeyCode::Tab, KeyCode::Enter});  // Cancel
    overlay->showChooser("Sign in with Google", accounts, record);
    keys({KeyCode::Back});
    overlay->showChooser("Sign in with Google", accounts, record);
    tap("choice1");
    EXPECT_EQ(chosen, (std::vector<int>{2, 0, -1, -1, 1}));
}

TEST_F(DesktopOverlayTest, LongTextsWrapAndAreNeverCut) {
    std::string message;
    for (int i = 0; i < 60; ++i) message += "links ";
    const std::string longWord(120, 'w');
    for (Size frame : {Size(480, 320), Size(1920, 1080), Size(2048, 1536)}) {
        useFrame(frame);
        const Rect visible = visibleArea();
        overlay->showAlert(
            "A title long enough to need two lines in a panel of this width", message + longWord,
            "Delete everything that was ever here for good", [](int) {}, true);
        driver->advance(10);
        const Rect panel = overlay->panelRect();
        EXPECT_TRUE(inside(visible, panel));
        // A confirm label too long for half the width puts the answers one above the other.
        const Rect confirm = overlay->buttonRect("confirm"), cancel = overlay->buttonRect("cancel");
        EXPECT_TRUE(inside(panel, confirm));
        EXPECT_TRUE(inside(panel, cancel));
        EXPECT_GT(confirm.getMinY(), cancel.getMaxY());
        // Every text is wrapped inside the panel.
        std::vector<engine::Label*> labels;
        labelsUnder(overlay->find("hostAlert"), labels);
        ASSERT_EQ(labels.size(), 4u);
        for (engine::Label* label : labels) {
            const Rect box = label->getBoundingBox();
            const Vec2 low = label->getParent()->convertToWorldSpace(box.origin);
            const Vec2 high =
                label->getParent()->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY()));
            EXPECT_TRUE(inside(panel, Rect(low.x, low.y, high.x - low.x, high.y - low.y)))
                << label->getString().substr(0, 20);
        }
        EXPECT_GT(labels[1]->getStringNumLines(), 3);
        keys({KeyCode::Back});

        // Many accounts: the chooser is scaled down to fit, every row whole.
        std::vector<DesktopOverlay::Choice> accounts;
        for (int i = 0; i < 9; ++i) accounts.push_back({"Account " + std::to_string(i), "a@b"});
        overlay->showChooser("Sign in", accounts, [](int) {});
        EXPECT_TRUE(inside(visible, overlay->panelRect()));
        for (int i = 0; i < 9; ++i)
            EXPECT_TRUE(
                inside(overlay->panelRect(), overlay->buttonRect("choice" + std::to_string(i))));
        keys({KeyCode::Back});
    }
}

// Every QR code that zbar reads in the frame, as texts.
std::vector<std::string> qrCodesIn(const engine::Image& image) {
    using namespace zbar;  // its C interface, as declared for C++
    std::vector<unsigned char> grey(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = image.pixelAt(x, y);
            grey[size_t(y) * image.width() + x] = static_cast<unsigned char>(
                (299 * (p >> 24) + 587 * ((p >> 16) & 0xFF) + 114 * ((p >> 8) & 0xFF)) / 1000);
        }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* frame = zbar_image_create();
    zbar_image_set_format(frame, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame, image.width(), image.height());
    zbar_image_set_data(frame, grey.data(), grey.size(), nullptr);
    std::vector<std::string> found;
    if (zbar_scan_image(scanner, frame) > 0)
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(frame); symbol;
             symbol = zbar_symbol_next(symbol))
            found.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    zbar_image_destroy(frame);
    zbar_image_scanner_destroy(scanner);
    return found;
}

// The screens drawn, saved under build/test-artifacts/ to be looked at, with a few pixels checked:
// the dimmed backdrop, the panel's round corner, the destructive answer in the palette's red.
namespace {
struct FrameSize {
    int width, height;
};
std::ostream& operator<<(std::ostream& out, const FrameSize& f) {
    return out << f.width << "x" << f.height;
}
}  // namespace

class DesktopOverlayPicture : public ::testing::TestWithParam<FrameSize> {};

TEST_P(DesktopOverlayPicture, ScreensDrawn) {
    const Size frame(GetParam().width, GetParam().height);
    engine::TestDriver driver(frame);
    auto view = engine::HeadlessView::create(frame);
    if (!view) GTEST_SKIP() << "no offscreen OpenGL context";
    engine::HeadlessView* headless = view.get();
    auto* director = engine::Director::getInstance();
    director->setView(std::move(view));
    director->setFrameSize(frame);
    director->setDesignResolutionSize(480, 320, engine::ResolutionPolicy::NoBorder);
    director->setContentScaleFactor((frame.height > 768 ? 2048.0f : 1024.0f) / 480.0f);
    engine::TextureCache::instance().removeAllTextures();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(engine::Color4B(255, 255, 255, 255)));
    driver.runScene(scene);
    DesktopOverlay overlay(englishText);
    const std::string size =
        std::to_string(int(frame.width)) + "x" + std::to_string(int(frame.height));
    const Rect visible = visibleArea();
    const float pixels = frame.width / visible.size.width;
    auto pixelAt = [&](const engine::Image& image, Vec2 at) {
        return image.pixelAt(int((at.x - visible.getMinX()) * pixels),
                             int(frame.height - (at.y - visible.getMinY()) * pixels));
    };
    auto save = [&](const std::string& name) {
        // Past the opening fades, in two frames.
        driver.advance(2, 0.1);
        engine::Image image = headless->readFrame();
        image.savePng(
            (fs::path(QUORB_ARTIFACT_DIR) / ("desktop-host-" + name + "-" + size + ".png"))
                .string());
        return image;
    };

    overlay.showAlert(
        "Delete this tag?", "This tag and all its links will be removed for good.", "Delete",
        [](int) {}, true);
    overlay.showToast("Saved");
    engine::Image alert = save("alert");
    const Rect panel = overlay.panelRect();
    const std::uint32_t backdrop = pixelAt(alert, visible.origin + Vec2(3, 3));
    EXPECT_GT(int(backdrop >> 24), 90);
    EXPECT_LT(int(backdrop >> 24), 130);
    // The very corner of the panel is rounded off; a little inside it is white.
    EXPECT_LT(int(pixelAt(alert, panel.origin + Vec2(0.5f, 0.5f)) >> 24), 200);
    EXPECT_EQ(pixelAt(alert, panel.origin + Vec2(14, 14)), 0xFFFFFFFFu);
    const Rect confirm = overlay.buttonRect("confirm");
    const std::uint32_t red = pixelAt(alert, Vec2(confirm.getMinX() + 6, confirm.getMidY()));
    const engine::Color3B expected = quorb::ColorsHelper::fromHex(quorb::COLOR_RED);
    EXPECT_NEAR(int(red >> 24), expected.r, 3);
    EXPECT_NEAR(int((red >> 16) & 0xFF), expected.g, 3);
    EXPECT_NEAR(int((red >> 8) & 0xFF), expected.b, 3);
    driver.key(KeyCode::Back);

    overlay.showColourChooser("#1FBB7E", [](const std::string&) {});
    overlay.showToast("Colour saved");
    driver.key(KeyCode::Right);
    save("colours");
    driver.key(KeyCode::Back);
    overlay.showChooser("Sign in with Google",
                        {{"Alice", "alice@example.org"}, {"bob", "bob@localhost"}}, [](int) {});
    save("chooser");
    driver.key(KeyCode::Back);
    // The share sheet's code reads back as the address, a short one and one near the longest a
    // tag's name makes (twelve letters of two bytes, each byte percent-encoded).
    std::string accents;
    for (int i = 0; i < 12; ++i) accents += "%C3%A9";
    for (const std::string& address :
         {std::string("https://quorb.app/abc"), "https://quorb.app/" + accents}) {
        overlay.showShareSheet(address);
        engine::Image sheet = save(address.size() < 30 ? "share" : "share-long");
        EXPECT_EQ(qrCodesIn(sheet), std::vector<std::string>{address});
        const Rect code = overlay.qrCodeRect();
        EXPECT_TRUE(inside(overlay.panelRect(), code));
        EXPECT_GE(code.size.width * pixels, 150) << "large enough to scan from a screen";
        driver.key(KeyCode::Back);
    }
    std::string message;
    for (int i = 0; i < 30; ++i) message += "Every link of this tag will be removed. ";
    overlay.showAlert("A long question", message, "OK", [](int) {});
    save("long");
    driver.key(KeyCode::Back);
    // The two toasts before it have gone (in long frames: each frame is drawn).
    driver.advanceSeconds(DesktopOverlay::kToastTotalSeconds * 2 + 0.5, 0.25);
    overlay.showToast("No file chooser is installed: install zenity to pick a picture");
    save("toast");
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, DesktopOverlayPicture,
                         ::testing::Values(FrameSize{960, 640}, FrameSize{1920, 1080},
                                           FrameSize{2048, 1536}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });
