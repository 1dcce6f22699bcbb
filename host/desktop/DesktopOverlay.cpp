#include "host/desktop/DesktopOverlay.h"

#include "engine/actions/CompositeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"

#include <algorithm>
#include <map>
#include <cctype>
#include <cstdio>

namespace quorb {

using engine::Color4B;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

constexpr Color4B kDim{0, 0, 0, 140};
constexpr Color4B kPanel{255, 255, 255, 255};
constexpr Color4B kTextDark{40, 44, 52, 255};
constexpr Color4B kButton{236, 238, 242, 255};
constexpr Color4B kConfirm{31, 187, 126, 255};
constexpr Color4B kWhite{255, 255, 255, 255};

engine::Director* director() { return engine::Director::getInstance(); }

engine::Label* makeLabel(const std::string& text, float size, const Color4B& colour,
                         float maxWidth = 0) {
    engine::Label* label = engine::Label::createWithSystemFont(text, "sans", size);
    label->setTextColor(colour);
    if (maxWidth > 0) {
        label->setMaxLineWidth(maxWidth);
        label->setHorizontalAlignment(engine::TextHAlignment::Center);
    }
    return label;
}

std::string hexOf(int r, int g, int b) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", r & 0xFF, g & 0xFF, b & 0xFF);
    return text;
}

}  // namespace

struct DesktopOverlay::Modal {
    engine::Node* node = nullptr;  // owned by the scene; looked up again before use
    std::string name;
    std::vector<Button> buttons;
    bool answered = false;
};

std::string hostText(const std::string& language, const std::string& id) {
    static const std::map<std::string, std::pair<const char*, const char*>> texts = {
        {"cancel", {"Cancel", "Annuler"}},
        {"share_copied",
         {"Address copied: paste it anywhere to share",
          "Adresse copi\u00e9e : collez-la pour partager"}},
        {"exit", {"Press back again to leave", "Appuyez encore sur retour pour quitter"}},
        {"choose_colour", {"Choose a colour", "Choisissez une couleur"}},
        {"sign_in_facebook.com", {"Sign in with Facebook", "Connexion avec Facebook"}},
        {"sign_in_twitter.com", {"Sign in with Twitter", "Connexion avec Twitter"}},
        {"sign_in_google.com", {"Sign in with Google", "Connexion avec Google"}},
        {"new_account", {"new local account", "nouveau compte local"}},
    };
    auto it = texts.find(id);
    if (it == texts.end()) return "";
    return language == "fr" ? it->second.second : it->second.first;
}

DesktopOverlay::DesktopOverlay(std::string language) : language_(std::move(language)) {}

Rect DesktopOverlay::panelRect(const Size& panelSize) const {
    const Vec2 origin = director()->getVisibleOrigin();
    const Size visible = director()->getVisibleSize();
    return Rect(origin.x + (visible.width - panelSize.width) / 2,
                origin.y + (visible.height - panelSize.height) / 2, panelSize.width,
                panelSize.height);
}

void DesktopOverlay::showToast(const std::string& text) {
    engine::Scene* scene = director()->getRunningScene();
    if (!scene) return;
    // A newer toast takes the place of one still showing.
    if (engine::Node* old = scene->getChildByName("hostToast")) old->removeFromParent();
    const Vec2 origin = director()->getVisibleOrigin();
    const Size visible = director()->getVisibleSize();

    engine::Label* label = makeLabel(text, 14, kWhite, visible.width * 0.8f);
    const Size textSize = label->getContentSize();
    const Size size(textSize.width + 28, textSize.height + 16);
    engine::LayerColor* toast =
        engine::LayerColor::create(Color4B{30, 30, 34, 225}, size.width, size.height);
    toast->setCascadeOpacityEnabled(true);
    toast->setPosition(origin.x + (visible.width - size.width) / 2,
                       origin.y + visible.height * 0.12f);
    label->setPosition(size.width / 2, size.height / 2);
    toast->addChild(label);
    scene->addChild(toast, kZOrder + 1, "hostToast");
    toast->runAction(engine::Sequence::create(engine::DelayTime::create(kToastSeconds),
                                              engine::FadeOut::create(0.3f),
                                              engine::RemoveSelf::create()));
}

void DesktopOverlay::addButton(engine::Node* modal, const Button& button, const std::string& text,
                               const Color4B& fill, const Color4B& textColour) {
    engine::LayerColor* layer =
        engine::LayerColor::create(fill, button.rect.size.width, button.rect.size.height);
    // The modal node sits at the design origin, so its children are placed in design points.
    layer->setPosition(button.rect.origin);
    if (!text.empty()) {
        engine::Label* label = makeLabel(text, 14, textColour, button.rect.size.width - 8);
        label->setPosition(button.rect.size.width / 2, button.rect.size.height / 2);
        layer->addChild(label);
    }
    modal->addChild(layer, 1, button.name);
}

engine::Node* DesktopOverlay::addModal(const std::string& name, const Size& panelSize,
                                       std::vector<Button> buttons, std::function<void()> cancel) {
    engine::Scene* scene = director()->getRunningScene();
    if (!scene) return nullptr;
    const Vec2 origin = director()->getVisibleOrigin();
    const Size visible = director()->getVisibleSize();

    engine::Node* root = engine::Node::create();
    root->setName(name);
    engine::LayerColor* dim = engine::LayerColor::create(kDim, visible.width, visible.height);
    dim->setPosition(origin);
    root->addChild(dim);
    const Rect panel = panelRect(panelSize);
    engine::LayerColor* panelLayer =
        engine::LayerColor::create(kPanel, panel.size.width, panel.size.height);
    panelLayer->setPosition(panel.origin);
    panelLayer->setName("panel");
    root->addChild(panelLayer);

    auto modal = std::make_shared<Modal>();
    modal->node = root;
    modal->name = name;
    modal->buttons = std::move(buttons);
    current_ = modal;

    // Ends the modal once: removes its node, then runs the answer (which may show another modal).
    auto finish = [modal](const std::function<void()>& answer) {
        if (modal->answered) return;
        modal->answered = true;
        // Looked for among the running scene's children by address: another modal of the same
        // name may be showing too, and a node of a scene that has gone must not be touched.
        engine::Scene* running = director()->getRunningScene();
        if (running) {
            const auto& children = running->getChildren();
            if (std::find(children.begin(), children.end(), modal->node) != children.end())
                modal->node->removeFromParent();
        }
        // NOTE: the node may be gone now; nothing below touches it.
        if (answer) answer();
    };

    engine::TouchListener* touches = engine::TouchListener::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    touches->onTouchEnded = [modal, panel, cancel, finish](engine::Touch* touch, engine::Event*) {
        const Vec2 at = touch->getLocation();
        for (const auto& button : modal->buttons) {
            if (button.rect.containsPoint(at)) {
                auto pressed = button.pressed;
                finish(pressed);
                return;
            }
        }
        if (!panel.containsPoint(at)) finish(cancel);
    };
    director()->getEventDispatcher()->addListener(touches, root);

    engine::KeyListener* keys = engine::KeyListener::create();
    keys->onKeyReleased = [cancel, finish](engine::KeyCode key, engine::Event* event) {
        if (key != engine::KeyCode::Back) return;
        // The back key is the modal's alone, as on the phone: a dialog under it keeps it open.
        event->stopPropagation();
        finish(cancel);
    };
    director()->getEventDispatcher()->addListener(keys, root);

    scene->addChild(root, kZOrder, name);
    return root;
}

void DesktopOverlay::showAlert(const std::string& title, const std::string& message,
                               const std::string& confirm, std::function<void(int)> answer) {
    const Size visible = director()->getVisibleSize();
    const float width = std::min(360.0f, visible.width * 0.85f);
    engine::Label* titleLabel = makeLabel(title, 18, kTextDark, width - 32);
    titleLabel->enableBold();
    engine::Label* messageLabel = makeLabel(message, 14, kTextDark, width - 32);
    const float buttonHeight = 36;
    const float height = 20 + titleLabel->getContentSize().height + 12 +
                         messageLabel->getContentSize().height + 20 + buttonHeight + 16;
    const Rect panel = panelRect(Size(width, height));

    const float buttonWidth = (width - 16 * 3) / 2;
    Button cancelButton{"cancel",
                        Rect(panel.origin.x + 16, panel.origin.y + 16, buttonWidth, buttonHeight),
                        [answer] { answer(2); }};
    Button confirmButton{
        "confirm",
        Rect(panel.origin.x + 32 + buttonWidth, panel.origin.y + 16, buttonWidth, buttonHeight),
        [answer] { answer(1); }};
    engine::Node* modal =
        addModal("hostAlert", panel.size, {cancelButton, confirmButton}, [answer] { answer(2); });
    if (!modal) {
        // No screen to show it on: the question counts as not confirmed.
        director()->getScheduler()->runOnMainThread([answer] { answer(2); });
        return;
    }
    titleLabel->setPosition(panel.getMidX(),
                            panel.getMaxY() - 20 - titleLabel->getContentSize().height / 2);
    messageLabel->setPosition(panel.getMidX(), titleLabel->getPosition().y -
                                                   titleLabel->getContentSize().height / 2 - 12 -
                                                   messageLabel->getContentSize().height / 2);
    modal->addChild(titleLabel, 1);
    modal->addChild(messageLabel, 1);
    addButton(modal, cancelButton, hostText(language_, "cancel"), kButton, kTextDark);
    addButton(modal, confirmButton, confirm, kConfirm, kWhite);
}

std::vector<std::string> DesktopOverlay::palette(const std::string& current) {
    std::vector<std::string> colours;
    // The current colour leads when it is a colour text at all.
    const bool hex = current.size() == 7 && current[0] == '#' &&
                     std::all_of(current.begin() + 1, current.end(), [](char c) {
                         return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                     });
    if (hex) {
        std::string upper = current;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        colours.push_back(upper);
    }
    const int hues[][3] = {
        {31, 187, 126}, {255, 185, 51}, {247, 85, 86},  {55, 205, 231},
        {18, 38, 66},   {33, 150, 243}, {156, 39, 176}, {233, 30, 99},
        {255, 87, 34},  {121, 85, 72},  {96, 125, 139}, {0, 150, 136},
        {139, 195, 74}, {255, 235, 59}, {0, 0, 0},      {255, 255, 255},
    };
    for (const auto& hue : hues) {
        std::string hex = hexOf(hue[0], hue[1], hue[2]);
        if (std::find(colours.begin(), colours.end(), hex) == colours.end() && colours.size() < 16)
            colours.push_back(hex);
    }
    return colours;
}

void DesktopOverlay::showColourChooser(const std::string& current,
                                       std::function<void(const std::string&)> chosen) {
    const std::vector<std::string> colours = palette(current);
    const int columns = 4;
    const float cell = 48, gap = 10;
    const int rows = static_cast<int>((colours.size() + columns - 1) / columns);
    const Size panelSize(columns * cell + (columns + 1) * gap, rows * cell + (rows + 1) * gap + 30);
    const Rect panel = panelRect(panelSize);

    std::vector<Button> buttons;
    for (size_t i = 0; i < colours.size(); ++i) {
        const int row = static_cast<int>(i) / columns, column = static_cast<int>(i) % columns;
        const std::string colour = colours[i];
        buttons.push_back({"colour" + std::to_string(i),
                           Rect(panel.origin.x + gap + column * (cell + gap),
                                panel.getMaxY() - 30 - (row + 1) * (cell + gap), cell, cell),
                           [chosen, colour] { chosen(colour); }});
    }
    engine::Node* modal = addModal("hostColourChooser", panelSize, buttons, nullptr);
    if (!modal) return;
    engine::Label* title = makeLabel(hostText(language_, "choose_colour"), 14, kTextDark);
    title->setPosition(panel.getMidX(), panel.getMaxY() - 18);
    modal->addChild(title, 1);
    for (size_t i = 0; i < colours.size(); ++i) {
        unsigned value = static_cast<unsigned>(std::stoul(colours[i].substr(1), nullptr, 16));
        addButton(modal, buttons[i], "",
                  Color4B((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, 255), kTextDark);
    }
}

void DesktopOverlay::showChooser(const std::string& title, const std::vector<Choice>& choices,
                                 std::function<void(int)> chosen) {
    const Size visible = director()->getVisibleSize();
    const float width = std::min(360.0f, visible.width * 0.85f);
    const float row = 40, gap = 8;
    const size_t shown = std::min<size_t>(choices.size(), 5);
    const Size panelSize(width, 46 + (shown + 1) * (row + gap) + gap);
    const Rect panel = panelRect(panelSize);

    std::vector<Button> buttons;
    for (size_t i = 0; i < shown; ++i) {
        const int index = static_cast<int>(i);
        buttons.push_back({"choice" + std::to_string(i),
                           Rect(panel.origin.x + 16, panel.getMaxY() - 46 - (i + 1) * (row + gap),
                                width - 32, row),
                           [chosen, index] { chosen(index); }});
    }
    Button cancelButton{"cancel", Rect(panel.origin.x + 16, panel.origin.y + gap, width - 32, row),
                        [chosen] { chosen(-1); }};
    buttons.push_back(cancelButton);
    engine::Node* modal = addModal("hostChooser", panelSize, buttons, [chosen] { chosen(-1); });
    if (!modal) {
        director()->getScheduler()->runOnMainThread([chosen] { chosen(-1); });
        return;
    }
    engine::Label* titleLabel = makeLabel(title, 16, kTextDark, width - 32);
    titleLabel->enableBold();
    titleLabel->setPosition(panel.getMidX(), panel.getMaxY() - 24);
    modal->addChild(titleLabel, 1);
    for (size_t i = 0; i < shown; ++i) {
        const auto& choice = choices[i];
        addButton(modal, buttons[i],
                  choice.detail.empty() ? choice.label : choice.label + "  (" + choice.detail + ")",
                  kButton, kTextDark);
    }
    addButton(modal, cancelButton, hostText(language_, "cancel"), kPanel, kTextDark);
}

engine::Node* DesktopOverlay::find(const std::string& name) const {
    engine::Scene* scene = director()->getRunningScene();
    return scene ? scene->getChildByName(name) : nullptr;
}

Vec2 DesktopOverlay::buttonCentre(const std::string& name) const {
    if (!current_ || current_->answered) return Vec2();
    for (const auto& button : current_->buttons)
        if (button.name == name) return Vec2(button.rect.getMidX(), button.rect.getMidY());
    return Vec2();
}

}  // namespace quorb
