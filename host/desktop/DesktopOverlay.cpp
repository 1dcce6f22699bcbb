#include "host/desktop/DesktopOverlay.h"

#include "base/Utf8.h"

#include "engine/actions/IntervalActions.h"
#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"
#include "engine/platform/Clipboard.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "base/QrCode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace quorb {

using engine::Color4B;
using engine::Color4F;
using engine::KeyCode;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

constexpr Color4B kDim{0, 0, 0, 150};
constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kSecondary{236, 239, 241, 255};
constexpr Color4B kDetail{120, 134, 142, 255};
// Panel and button geometry, in panel points.
constexpr float kPad = 20;
constexpr float kPanelRadius = 14;
constexpr float kButtonRadius = 9;
constexpr float kButtonHeight = 38;
constexpr float kGap = 10;
// The least room left around a panel in the visible area.
constexpr float kMargin = 12;
// The band at the bottom of the visible area kept for a one-line toast: panels stay above it.
constexpr float kToastBand = 56;
constexpr float kFadeSeconds = 0.15f;

engine::Director* director() { return engine::Director::getInstance(); }

// A convex outline of a rectangle with round corners, counter-clockwise.
std::vector<Vec2> roundedRect(const Rect& r, float radius, int steps = 8) {
    radius = std::max(0.0f, std::min({radius, r.size.width / 2, r.size.height / 2}));
    const Vec2 centres[4] = {{r.getMaxX() - radius, r.getMaxY() - radius},
                             {r.getMinX() + radius, r.getMaxY() - radius},
                             {r.getMinX() + radius, r.getMinY() + radius},
                             {r.getMaxX() - radius, r.getMinY() + radius}};
    std::vector<Vec2> points;
    constexpr float kQuarter = 1.5707963f;
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= steps; ++i) {
            const float angle = kQuarter * (corner + float(i) / steps);
            points.push_back(centres[corner] + Vec2(std::cos(angle), std::sin(angle)) * radius);
        }
    return points;
}

Rect grown(const Rect& r, float by) {
    return Rect(r.origin.x - by, r.origin.y - by, r.size.width + 2 * by, r.size.height + 2 * by);
}

// A soft shadow under a rounded rectangle: faint layers growing outwards, a little lower.
void drawShadow(engine::DrawNode* draw, const Rect& r, float radius, int layers, float offset) {
    for (int i = layers; i >= 1; --i) {
        Rect layer = grown(r, i * 1.5f);
        layer.origin.y -= offset;
        draw->drawSolidPoly(roundedRect(layer, radius + i * 1.5f), Color4F(0, 0, 0, 0.035f));
    }
}

bool isLight(const Color4B& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b > 200; }

std::string hexOf(int r, int g, int b) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", r & 0xFF, g & 0xFF, b & 0xFF);
    return text;
}

std::string folded(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    std::string out = text.substr(start, end - start + 1);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool namesDestructiveButton(const std::string& key) {
    std::vector<std::string> words;
    std::stringstream in(key);
    for (std::string word; std::getline(in, word, '_');) words.push_back(word);
    if (words.empty()) return false;
    const std::string& last = words.back();
    if (last == "title" || last == "message" || last == "toast") return false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "delete" || w == "remove" || w == "erase") return true;
        if (w == "sign" && i + 1 < words.size() && words[i + 1] == "out") return true;
    }
    return false;
}

// The first character of a UTF-8 text, upper-cased when it is ASCII.
std::string initialOf(const std::string& text) {
    if (text.empty()) return "?";
    return base::asciiUpper(text.substr(0, base::utf8CharBytes(text, 0)));
}

}  // namespace

struct DesktopOverlay::Modal {
    engine::RefPtr<engine::Node> node;  // kept, so a screen whose scene has gone can be told
    std::string name;
    Rect panel;  // in design points
    float scale = 1;
    std::vector<Button> buttons;  // in design points
    // What place() lays out again for another visible area: the panel's own size and the
    // buttons' rectangles in its points, the content drawn in them and the dimmed backdrop.
    Size panelSize;
    std::vector<Rect> localRects;
    engine::Node* content = nullptr;
    engine::LayerColor* dim = nullptr;
    int focus = -1;
    int pressed = -1;           // the button a touch began on
    bool beganOutside = false;  // the touch began outside the panel
    std::vector<KeyCode> keysDown;
    std::function<void()> cancel;
    engine::DrawNode* ring = nullptr;
    engine::DrawNode* shade = nullptr;
    bool answered = false;

    bool showing() const {
        return !answered && node && node->getParent() &&
               node->getParent() == director()->getRunningScene();
    }
};

struct DesktopOverlay::Toast {
    engine::RefPtr<engine::Node> node;
    std::string text;
    Size size;
    float elapsed = 0;
};

bool isDestructiveAnswer(const std::string& confirm,
                         const std::vector<const std::map<std::string, std::string>*>& texts) {
    const std::string wanted = folded(confirm);
    if (wanted.empty()) return false;
    for (const auto* table : texts) {
        if (!table) continue;
        for (const auto& [key, text] : *table)
            if (folded(text) == wanted && namesDestructiveButton(key)) return true;
    }
    return false;
}

DesktopOverlay::DesktopOverlay(Texts texts, OverlayLook look)
    : texts_(std::move(texts)), look_(std::move(look)) {}

std::string DesktopOverlay::text(const std::string& key) const {
    return texts_ ? texts_(key) : std::string();
}

DesktopOverlay::~DesktopOverlay() {
    // The screens belong to this host: nothing could answer them once it is gone.
    director()->getScheduler()->unscheduleUpdate(this);
    for (const auto& modal : modals_)
        if (modal->node) modal->node->removeFromParent();
    if (toast_ && toast_->node) toast_->node->removeFromParent();
}

engine::Label* DesktopOverlay::label(const std::string& text, bool bold, float size,
                                     const Color4B& colour, float maxWidth) const {
    engine::Label* made =
        engine::Label::createWithTTF(text, bold ? look_.boldFont : look_.regularFont, size);
    if (!made->hasFont()) {
        made->setFontFile("");
        if (bold) made->enableBold();
    }
    made->setTextColor(colour);
    if (maxWidth > 0) {
        made->setMaxLineWidth(maxWidth);
        made->setHorizontalAlignment(engine::TextHAlignment::Center);
    }
    return made;
}

void DesktopOverlay::drawButton(engine::Node* content, const Button& button,
                                const std::string& text, Style style, const Color4B& fill) const {
    engine::DrawNode* shape = engine::DrawNode::create();
    shape->setName(button.name);
    Color4B colour = fill, textColour = kWhite;
    switch (style) {
        case Style::Primary:
            colour = look_.accent;
            break;
        case Style::Destructive:
            colour = look_.destructive;
            break;
        case Style::Secondary:
            colour = kSecondary;
            textColour = look_.text;
            break;
        case Style::Swatch:
            break;
    }
    shape->drawSolidPoly(roundedRect(button.rect, kButtonRadius), Color4F(colour));
    if (style == Style::Swatch && isLight(colour))
        shape->drawPolygon(roundedRect(button.rect, kButtonRadius), Color4F(0, 0, 0, 0), 1,
                           Color4F(0, 0, 0, 0.18f));
    content->addChild(shape, 1);
    if (!text.empty()) {
        engine::Label* name = label(text, true, 14, textColour, button.rect.size.width - 16);
        name->setPosition(button.rect.getMidX(), button.rect.getMidY());
        content->addChild(name, 2);
    }
}

std::shared_ptr<DesktopOverlay::Modal> DesktopOverlay::topmost() const {
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
        if ((*it)->showing()) return *it;
    return nullptr;
}

void DesktopOverlay::dropClosedModals() {
    // A screen taken away with its scene has no parent any more; one in a scene that is only
    // covered by another stays, to show again when its scene comes back.
    std::erase_if(modals_, [](const auto& m) { return m->answered || !m->node->getParent(); });
}

void DesktopOverlay::place(Modal& modal) const {
    const Vec2 origin = director()->getVisibleOrigin();
    const Size visible = director()->getVisibleSize();
    // A panel larger than the visible area is scaled down as a whole. It is centred, but kept
    // above the toasts' band.
    const Size& panelSize = modal.panelSize;
    const float scale = std::min({1.0f, (visible.width - 2 * kMargin) / panelSize.width,
                                  (visible.height - kMargin - kToastBand) / panelSize.height});
    const Size shown(panelSize.width * scale, panelSize.height * scale);
    const float y = std::max(origin.y + (visible.height - shown.height) / 2, origin.y + kToastBand);
    modal.panel = Rect(origin.x + (visible.width - shown.width) / 2, y, shown.width, shown.height);
    modal.scale = scale;
    for (size_t i = 0; i < modal.buttons.size() && i < modal.localRects.size(); ++i) {
        const Rect& r = modal.localRects[i];
        modal.buttons[i].rect = Rect(modal.panel.origin.x + r.origin.x * scale,
                                     modal.panel.origin.y + r.origin.y * scale,
                                     r.size.width * scale, r.size.height * scale);
    }
    modal.dim->setPosition(origin);
    modal.dim->setContentSize(visible);
    modal.content->setPosition(modal.panel.origin);
    modal.content->setScale(scale);
    if (modal.shade) modal.shade->clear();
    drawFocus(modal);
}

void DesktopOverlay::relayout() {
    for (const auto& modal : modals_)
        if (modal->showing()) place(*modal);
    placeToast();
}

void DesktopOverlay::drawFocus(Modal& modal) const {
    modal.ring->clear();
    if (modal.focus < 0 || modal.focus >= int(modal.buttons.size())) return;
    const float by = 3 * modal.scale;
    modal.ring->drawPolygon(
        roundedRect(grown(modal.buttons[modal.focus].rect, by), kButtonRadius * modal.scale + by),
        Color4F(0, 0, 0, 0), 2, Color4F(look_.focus));
}

void DesktopOverlay::finish(const std::shared_ptr<Modal>& modal,
                            const std::function<void()>& answer) {
    if (modal->answered) return;
    modal->answered = true;
    const std::shared_ptr<Modal> keep = modal;
    const std::function<void()> run = answer;
    modal->node->removeFromParent();
    dropClosedModals();
    if (run) run();
}

bool DesktopOverlay::addModal(const std::string& name, engine::Node* content, const Size& panelSize,
                              std::vector<Button> buttons, int focus,
                              std::function<void()> cancel) {
    dropClosedModals();
    engine::Scene* scene = director()->getRunningScene();
    if (!scene) return false;
    auto modal = std::make_shared<Modal>();
    modal->name = name;
    modal->cancel = std::move(cancel);
    modal->panelSize = panelSize;
    for (const Button& button : buttons) modal->localRects.push_back(button.rect);
    modal->buttons = std::move(buttons);
    modal->focus =
        modal->buttons.empty() ? -1 : std::clamp(focus, 0, int(modal->buttons.size()) - 1);

    engine::Node* root = engine::Node::create();
    root->setName(name);
    modal->node = root;
    // The wheel and the app's focus ring leave the screens under it alone.
    engine::ui::KeyboardFocus::setScope(root, true);
    engine::LayerColor* dim = engine::LayerColor::create(kDim, 1, 1);
    dim->setOpacity(0);
    dim->runAction(engine::FadeTo::create(kFadeSeconds, kDim.a));
    root->addChild(dim, 0);
    modal->dim = dim;

    engine::DrawNode* back = engine::DrawNode::create();
    back->setName("panel");
    const Rect local(0, 0, panelSize.width, panelSize.height);
    drawShadow(back, local, kPanelRadius, 8, 4);
    back->drawSolidPoly(roundedRect(local, kPanelRadius), Color4F(kWhite));
    content->addChild(back, 0);
    content->setCascadeOpacityEnabled(true);
    content->setOpacity(0);
    content->runAction(engine::FadeIn::create(kFadeSeconds));
    root->addChild(content, 1);
    modal->content = content;

    modal->shade = engine::DrawNode::create();
    root->addChild(modal->shade, 2);
    modal->ring = engine::DrawNode::create();
    modal->ring->setName("focus");
    root->addChild(modal->ring, 3);
    place(*modal);
    modals_.push_back(modal);

    const std::weak_ptr<Modal> weak = modal;
    auto buttonAt = [](const Modal& m, const Vec2& at) {
        for (size_t i = 0; i < m.buttons.size(); ++i)
            if (m.buttons[i].rect.containsPoint(at)) return int(i);
        return -1;
    };
    auto shadePressed = [](Modal& m, bool on) {
        m.shade->clear();
        if (on && m.pressed >= 0)
            m.shade->drawSolidPoly(roundedRect(m.buttons[m.pressed].rect, kButtonRadius * m.scale),
                                   Color4F(0, 0, 0, 0.14f));
    };

    engine::TouchListener* touches = engine::TouchListener::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [weak, buttonAt, shadePressed](engine::Touch* touch, engine::Event*) {
        auto m = weak.lock();
        if (!m || m->answered) return false;
        const Vec2 at = touch->getLocation();
        m->pressed = buttonAt(*m, at);
        m->beganOutside = !m->panel.containsPoint(at);
        shadePressed(*m, true);
        return true;
    };
    touches->onTouchMoved = [weak, buttonAt, shadePressed](engine::Touch* touch, engine::Event*) {
        auto m = weak.lock();
        if (!m || m->answered) return;
        shadePressed(*m, m->pressed >= 0 && buttonAt(*m, touch->getLocation()) == m->pressed);
    };
    touches->onTouchEnded = [this, weak, buttonAt](engine::Touch* touch, engine::Event*) {
        auto m = weak.lock();
        if (!m || m->answered) return;
        m->shade->clear();
        const Vec2 at = touch->getLocation();
        const int began = m->pressed;
        m->pressed = -1;
        if (began >= 0 && buttonAt(*m, at) == began)
            finish(m, m->buttons[began].pressed);
        else if (began < 0 && m->beganOutside && !m->panel.containsPoint(at))
            finish(m, m->cancel);
    };
    touches->onTouchCancelled = [weak](engine::Touch*, engine::Event*) {
        if (auto m = weak.lock()) {
            m->pressed = -1;
            m->shade->clear();
        }
    };
    director()->getEventDispatcher()->addListener(touches, root);

    engine::KeyListener* keys = engine::KeyListener::create();
    keys->onKeyPressed = [this, weak](KeyCode key, engine::Event* event) {
        event->stopPropagation();
        auto m = weak.lock();
        if (!m || m->answered) return;
        if (std::find(m->keysDown.begin(), m->keysDown.end(), key) == m->keysDown.end())
            m->keysDown.push_back(key);
        const int count = int(m->buttons.size());
        if (count == 0) return;
        if (key == KeyCode::Tab) {
            m->focus = (m->focus + 1) % count;
            drawFocus(*m);
            return;
        }
        Vec2 direction;
        if (key == KeyCode::Left) direction = Vec2(-1, 0);
        if (key == KeyCode::Right) direction = Vec2(1, 0);
        if (key == KeyCode::Up) direction = Vec2(0, 1);
        if (key == KeyCode::Down) direction = Vec2(0, -1);
        if (direction.x == 0 && direction.y == 0) return;
        // The nearest answer in that direction, favouring the ones straight ahead.
        const Rect& from = m->buttons[m->focus].rect;
        const Vec2 centre(from.getMidX(), from.getMidY());
        int best = -1;
        float bestScore = std::numeric_limits<float>::max();
        for (int i = 0; i < count; ++i) {
            const Rect& to = m->buttons[i].rect;
            const Vec2 d = Vec2(to.getMidX(), to.getMidY()) - centre;
            const float along = d.x * direction.x + d.y * direction.y;
            const float across = std::abs(d.x * direction.y - d.y * direction.x);
            if (i == m->focus || along <= 1) continue;
            if (along + 2 * across < bestScore) {
                bestScore = along + 2 * across;
                best = i;
            }
        }
        if (best >= 0) {
            m->focus = best;
            drawFocus(*m);
        }
    };
    keys->onKeyReleased = [this, weak](KeyCode key, engine::Event* event) {
        event->stopPropagation();
        auto m = weak.lock();
        if (!m || m->answered) return;
        // A key whose press went elsewhere (it opened this screen, say) is not an answer.
        auto down = std::find(m->keysDown.begin(), m->keysDown.end(), key);
        if (down == m->keysDown.end()) return;
        m->keysDown.erase(down);
        if (key == KeyCode::Back)
            finish(m, m->cancel);
        else if ((key == KeyCode::Enter || key == KeyCode::Space) && m->focus >= 0)
            finish(m, m->buttons[m->focus].pressed);
    };
    director()->getEventDispatcher()->addListener(keys, root);

    scene->addChild(root, kZOrder, name);
    placeToast();
    return true;
}

void DesktopOverlay::showAlert(const std::string& title, const std::string& message,
                               const std::string& confirm, std::function<void(int)> answer,
                               bool destructive) {
    if (!answer) answer = [](int) {};
    const Size visible = director()->getVisibleSize();
    const float room = std::max(200.0f, visible.width - 2 * kMargin);
    float width = std::min(340.0f, room);
    engine::Label* messageLabel = label(message, false, 13, look_.text, width - 2 * kPad);
    if (messageLabel->getStringNumLines() > 6) {
        // A long message takes a wider panel before a taller one.
        width = std::min(460.0f, room);
        messageLabel->setMaxLineWidth(width - 2 * kPad);
    }
    const float inner = width - 2 * kPad;
    engine::Label* titleLabel = label(title, true, 16, look_.text, inner);

    // Side by side when both labels fit on one line of half the width, else one above the other.
    const std::string cancelText = text("host_cancel");
    const float half = (inner - kGap) / 2;
    auto oneLineWidth = [&](const std::string& text) {
        return label(text, true, 14, kWhite)->getContentSize().width;
    };
    const bool sideBySide =
        oneLineWidth(confirm) <= half - 16 && oneLineWidth(cancelText) <= half - 16;
    auto heightFor = [&](const std::string& text, float buttonWidth) {
        return std::max(
            kButtonHeight,
            label(text, true, 14, kWhite, buttonWidth - 16)->getContentSize().height + 16);
    };
    Rect cancelRect, confirmRect;
    float buttonsHeight = 0;
    if (sideBySide) {
        cancelRect = Rect(kPad, kPad, half, kButtonHeight);
        confirmRect = Rect(kPad + half + kGap, kPad, half, kButtonHeight);
        buttonsHeight = kButtonHeight;
    } else {
        const float cancelHeight = heightFor(cancelText, inner);
        const float confirmHeight = heightFor(confirm, inner);
        cancelRect = Rect(kPad, kPad, inner, cancelHeight);
        confirmRect = Rect(kPad, kPad + cancelHeight + kGap, inner, confirmHeight);
        buttonsHeight = cancelHeight + kGap + confirmHeight;
    }

    const float titleHeight = title.empty() ? 0 : titleLabel->getContentSize().height;
    const float messageHeight = message.empty() ? 0 : messageLabel->getContentSize().height;
    const float textsGap = titleHeight > 0 && messageHeight > 0 ? 8 : 0;
    const float height = kPad + titleHeight + textsGap + messageHeight + 22 + buttonsHeight + kPad;

    engine::Node* content = engine::Node::create();
    float top = height - kPad;
    if (titleHeight > 0) {
        titleLabel->setPosition(width / 2, top - titleHeight / 2);
        content->addChild(titleLabel, 2);
        top -= titleHeight + textsGap;
    }
    if (messageHeight > 0) {
        messageLabel->setPosition(width / 2, top - messageHeight / 2);
        content->addChild(messageLabel, 2);
    }
    Button cancelButton{"cancel", cancelRect, [answer] { answer(2); }};
    Button confirmButton{"confirm", confirmRect, [answer] { answer(1); }};
    drawButton(content, cancelButton, cancelText, Style::Secondary);
    drawButton(content, confirmButton, confirm, destructive ? Style::Destructive : Style::Primary);

    // The safe answer is the default: Cancel before a destructive confirm.
    if (!addModal("hostAlert", content, Size(width, height), {cancelButton, confirmButton},
                  destructive ? 0 : 1, [answer] { answer(2); })) {
        // No screen to show it on: the question counts as not confirmed.
        director()->getScheduler()->runOnMainThread([answer] { answer(2); });
    }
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
    if (!chosen) chosen = [](const std::string&) {};
    const std::vector<std::string> colours = palette(current);
    std::string upper = current;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool marked = !colours.empty() && colours[0] == upper;
    const int columns = 8;
    const float cell = 36, gap = 10;
    const int rows = static_cast<int>((colours.size() + columns - 1) / columns);
    const float gridWidth = columns * cell + (columns - 1) * gap;
    const float width = gridWidth + 2 * kPad;
    engine::Label* title = label(text("host_choose_colour"), true, 16, look_.text, gridWidth);
    const float titleHeight = title->getContentSize().height;
    const float gridHeight = rows * cell + (rows - 1) * gap;
    const float height = kPad + titleHeight + 16 + gridHeight + 18 + kButtonHeight + kPad;

    engine::Node* content = engine::Node::create();
    title->setPosition(width / 2, height - kPad - titleHeight / 2);
    content->addChild(title, 2);
    std::vector<Button> buttons;
    const float gridTop = height - kPad - titleHeight - 16;
    for (size_t i = 0; i < colours.size(); ++i) {
        const int row = static_cast<int>(i) / columns, column = static_cast<int>(i) % columns;
        const std::string colour = colours[i];
        buttons.push_back(
            {"colour" + std::to_string(i),
             Rect(kPad + column * (cell + gap), gridTop - (row + 1) * cell - row * gap, cell, cell),
             [chosen, colour] { chosen(colour); }});
        const unsigned value = static_cast<unsigned>(std::stoul(colour.substr(1), nullptr, 16));
        const Color4B fill((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, 255);
        drawButton(content, buttons.back(), "", Style::Swatch, fill);
        if (i == 0 && marked) {
            // The current colour: a check mark in a contrasting colour.
            const Rect& r = buttons.back().rect;
            engine::DrawNode* mark = engine::DrawNode::create();
            mark->setName("current");
            const Color4F ink = isLight(fill) ? Color4F(look_.text) : Color4F(kWhite);
            const Vec2 a(r.getMinX() + cell * 0.27f, r.getMinY() + cell * 0.52f),
                b(r.getMinX() + cell * 0.43f, r.getMinY() + cell * 0.34f),
                c(r.getMinX() + cell * 0.74f, r.getMinY() + cell * 0.68f);
            mark->drawSegment(a, b, 2.2f, ink);
            mark->drawSegment(b, c, 2.2f, ink);
            content->addChild(mark, 3);
        }
    }
    Button cancelButton{"cancel", Rect((width - 140) / 2, kPad, 140, kButtonHeight), nullptr};
    drawButton(content, cancelButton, text("host_cancel"), Style::Secondary);
    buttons.push_back(cancelButton);
    addModal("hostColourChooser", content, Size(width, height), std::move(buttons), 0, nullptr);
}

void DesktopOverlay::showChooser(const std::string& title, const std::vector<Choice>& choices,
                                 std::function<void(int)> chosen) {
    if (!chosen) chosen = [](int) {};
    const Size visible = director()->getVisibleSize();
    const float width = std::min(360.0f, std::max(220.0f, visible.width - 2 * kMargin));
    const float inner = width - 2 * kPad;
    const float avatar = 28, textLeft = 12 + avatar + 12;
    const float textWidth = inner - textLeft - 12;

    engine::Label* titleLabel = label(title, true, 16, look_.text, inner);
    const float titleHeight = titleLabel->getContentSize().height;

    struct Row {
        engine::Label* name;
        engine::Label* detail;
        float height;
    };
    std::vector<Row> rows;
    float rowsHeight = 0;
    for (const auto& choice : choices) {
        Row row{
            label(choice.label, false, 14, look_.text, textWidth),
            choice.detail.empty() ? nullptr : label(choice.detail, false, 11, kDetail, textWidth),
            0};
        for (engine::Label* text : {row.name, row.detail})
            if (text) text->setHorizontalAlignment(engine::TextHAlignment::Left);
        const float texts = row.name->getContentSize().height +
                            (row.detail ? 2 + row.detail->getContentSize().height : 0);
        row.height = std::max(48.0f, texts + 16);
        rowsHeight += row.height + (rows.empty() ? 0 : 8);
        rows.push_back(row);
    }
    const float height =
        kPad + titleHeight + 16 + rowsHeight + (rows.empty() ? 0 : 16) + kButtonHeight + kPad;

    engine::Node* content = engine::Node::create();
    titleLabel->setPosition(width / 2, height - kPad - titleHeight / 2);
    content->addChild(titleLabel, 2);
    std::vector<Button> buttons;
    float top = height - kPad - titleHeight - 16;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const int index = static_cast<int>(i);
        Button button{"choice" + std::to_string(i), Rect(kPad, top - row.height, inner, row.height),
                      [chosen, index] { chosen(index); }};
        drawButton(content, button, "", Style::Secondary);
        const Rect& r = button.rect;
        engine::DrawNode* circle = engine::DrawNode::create();
        circle->drawSolidCircle(Vec2(r.getMinX() + 12 + avatar / 2, r.getMidY()), avatar / 2, 0, 32,
                                Color4F(look_.accent));
        content->addChild(circle, 2);
        engine::Label* initial = label(initialOf(choices[i].label), true, 14, kWhite);
        initial->setPosition(r.getMinX() + 12 + avatar / 2, r.getMidY());
        content->addChild(initial, 3);
        const float texts = row.name->getContentSize().height +
                            (row.detail ? 2 + row.detail->getContentSize().height : 0);
        float y = r.getMidY() + texts / 2;
        for (engine::Label* text : {row.name, row.detail}) {
            if (!text) continue;
            text->setAnchorPoint(Vec2(0, 1));
            text->setPosition(r.getMinX() + textLeft, y);
            content->addChild(text, 3);
            y -= text->getContentSize().height + 2;
        }
        buttons.push_back(button);
        top -= row.height + 8;
    }
    Button cancelButton{"cancel", Rect(kPad, kPad, inner, kButtonHeight), [chosen] { chosen(-1); }};
    drawButton(content, cancelButton, text("host_cancel"), Style::Secondary);
    buttons.push_back(cancelButton);
    if (!addModal("hostChooser", content, Size(width, height), std::move(buttons), 0,
                  [chosen] { chosen(-1); }))
        director()->getScheduler()->runOnMainThread([chosen] { chosen(-1); });
}

void DesktopOverlay::showShareSheet(const std::string& address, const std::string& missing) {
    // The code on the left, the texts and the answers in a column on its right.
    constexpr float kCodeSide = 150, kColumn = 190, kQuietModules = 4;
    const std::optional<QrCode> code = QrCode::encode(address);
    engine::Label* title = label(text("host_share_title"), true, 16, look_.text, kColumn);
    engine::Label* hint = label(text("host_share_scan"), false, 11, kDetail, kColumn);
    engine::Label* shown =
        label(address.empty() ? missing : address, false, 13, look_.focus, kColumn);
    const float texts = title->getContentSize().height + 6 + hint->getContentSize().height + 12 +
                        shown->getContentSize().height;
    const float column = texts + 18 + kButtonHeight + kGap + kButtonHeight;
    const float width = kPad + kCodeSide + 16 + kColumn + kPad;
    const float height = kPad + std::max(kCodeSide, column) + kPad;

    engine::Node* content = engine::Node::create();
    qrCode_ = Rect(kPad, (height - kCodeSide) / 2, kCodeSide, kCodeSide);
    engine::DrawNode* qr = engine::DrawNode::create();
    qr->setName("qrCode");
    qr->drawSolidRect(qrCode_.origin, Vec2(qrCode_.getMaxX(), qrCode_.getMaxY()), Color4F(kWhite));
    if (code) {
        // Dark modules in runs along each row, from the top row down; the quiet zone stays white.
        const float module = kCodeSide / (code->size + 2 * kQuietModules);
        const Color4F ink(Color4B(0, 0, 0, 255));
        for (int row = 0; row < code->size; ++row) {
            const float top = qrCode_.getMaxY() - (kQuietModules + row) * module;
            for (int column = 0; column < code->size;) {
                if (!code->dark(column, row)) {
                    ++column;
                    continue;
                }
                int end = column;
                while (end < code->size && code->dark(end, row)) ++end;
                const float left = qrCode_.getMinX() + (kQuietModules + column) * module;
                qr->drawSolidRect(Vec2(left, top - module),
                                  Vec2(left + (end - column) * module, top), ink);
                column = end;
            }
        }
    }
    content->addChild(qr, 2);

    const float left = kPad + kCodeSide + 16;
    float top = height - kPad;
    for (engine::Label* text : {title, hint, shown}) {
        text->setHorizontalAlignment(engine::TextHAlignment::Left);
        text->setAnchorPoint(Vec2(0, 1));
        text->setPosition(left, top);
        content->addChild(text, 2);
        top -= text->getContentSize().height + (text == title ? 6 : 12);
    }
    shown->setName("address");

    Button closeButton{"close", Rect(left, kPad, kColumn, kButtonHeight), nullptr};
    Button copyButton{"copy", Rect(left, kPad + kButtonHeight + kGap, kColumn, kButtonHeight),
                      [this, address] {
                          engine::Clipboard::setText(address);
                          showToast(text("host_share_copied"));
                      }};
    drawButton(content, closeButton, text("host_close"), Style::Secondary);
    if (address.empty()) {
        addModal("hostShareSheet", content, Size(width, height), {closeButton}, 0, nullptr);
        return;
    }
    drawButton(content, copyButton, text("host_copy_address"), Style::Primary);
    addModal("hostShareSheet", content, Size(width, height), {copyButton, closeButton}, 0, nullptr);
}

Rect DesktopOverlay::qrCodeRect() const {
    auto modal = topmost();
    if (!modal || modal->name != "hostShareSheet") return Rect();
    return Rect(modal->panel.origin.x + qrCode_.origin.x * modal->scale,
                modal->panel.origin.y + qrCode_.origin.y * modal->scale,
                qrCode_.size.width * modal->scale, qrCode_.size.height * modal->scale);
}

void DesktopOverlay::showToast(const std::string& text) {
    if (text.empty()) return;
    // A toast whose frame updates were dropped (the Director was reset under it) goes on.
    if (toast_ && !director()->getScheduler()->isUpdateScheduled(this))
        director()->getScheduler()->scheduleUpdate(this, 0, [this](float dt) { updateToast(dt); });
    if (toast_ && toast_->text == text && waiting_.empty()) {
        // The same words again: the one showing stays longer instead of coming twice.
        toast_->elapsed = std::min(toast_->elapsed, kToastFadeInSeconds);
        return;
    }
    if (!waiting_.empty() && waiting_.back() == text) return;
    waiting_.push_back(text);
    if (waiting_.size() > kMaxWaitingToasts) waiting_.pop_front();
    if (!toast_) startNextToast();
}

void DesktopOverlay::startNextToast() {
    engine::Scheduler* scheduler = director()->getScheduler();
    if (waiting_.empty()) {
        scheduler->unscheduleUpdate(this);
        return;
    }
    toast_ = std::make_unique<Toast>();
    toast_->text = waiting_.front();
    waiting_.pop_front();

    const Size visible = director()->getVisibleSize();
    const float maxWidth = std::min(380.0f, visible.width * 0.85f);
    engine::Label* text = label(toast_->text, false, 13, kWhite, maxWidth - 40);
    const Size textSize = text->getContentSize();
    const Size size(textSize.width + 40, textSize.height + 18);
    toast_->size = size;

    engine::Node* node = engine::Node::create();
    node->setName("hostToast");
    node->setContentSize(size);
    node->setCascadeOpacityEnabled(true);
    engine::DrawNode* back = engine::DrawNode::create();
    const Rect local(0, 0, size.width, size.height);
    const float radius = std::min(size.height / 2, 18.0f);
    drawShadow(back, local, radius, 4, 2);
    back->drawSolidPoly(roundedRect(local, radius),
                        Color4F(Color4B(look_.text.r, look_.text.g, look_.text.b, 240)));
    node->addChild(back, 0);
    text->setPosition(size.width / 2, size.height / 2);
    node->addChild(text, 1);
    node->setOpacity(0);
    toast_->node = node;
    if (engine::Scene* scene = director()->getRunningScene())
        scene->addChild(node, kZOrder + 10, "hostToast");
    placeToast();
    if (!scheduler->isUpdateScheduled(this))
        scheduler->scheduleUpdate(this, 0, [this](float dt) { updateToast(dt); });
}

void DesktopOverlay::updateToast(float dt) {
    if (!toast_) return;
    toast_->elapsed += dt;
    engine::Node* node = toast_->node.get();
    if (toast_->elapsed >= kToastTotalSeconds) {
        node->removeFromParent();
        toast_.reset();
        startNextToast();
        return;
    }
    // A toast outlives the scene it was shown over, as a phone's does.
    engine::Scene* running = director()->getRunningScene();
    if (running && node->getParent() != running) {
        node->removeFromParent();
        running->addChild(node, kZOrder + 10, "hostToast");
    }
    const float t = toast_->elapsed;
    float shown = 1;
    if (t < kToastFadeInSeconds)
        shown = t / kToastFadeInSeconds;
    else if (t > kToastFadeInSeconds + kToastSeconds)
        shown = 1 - (t - kToastFadeInSeconds - kToastSeconds) / kToastFadeOutSeconds;
    node->setOpacity(static_cast<uint8_t>(std::clamp(shown, 0.0f, 1.0f) * 255 + 0.5f));
    placeToast();
}

void DesktopOverlay::placeToast() {
    if (!toast_) return;
    const Vec2 origin = director()->getVisibleOrigin();
    const Size visible = director()->getVisibleSize();
    const Size size = toast_->size;
    const float x = origin.x + (visible.width - size.width) / 2;
    const float bottom = origin.y + 16, topmostY = origin.y + visible.height - 16 - size.height;

    // The bottom centre, unless an open screen's panel is there: then just below the panel, at the
    // top, or just above the panel; failing all, wherever it covers no answer.
    std::vector<const Modal*> open;
    for (const auto& modal : modals_)
        if (modal->showing()) open.push_back(modal.get());
    std::vector<float> places = {bottom};
    for (const Modal* modal : open) {
        const float below = modal->panel.getMinY() - 10 - size.height;
        if (below >= origin.y + 4) places.push_back(below);
    }
    places.push_back(topmostY);
    for (const Modal* modal : open) {
        const float above = modal->panel.getMaxY() + 10;
        if (above + size.height <= origin.y + visible.height - 4) places.push_back(above);
    }
    auto covers = [&](float y, bool panels) {
        const Rect toast(x, y, size.width, size.height);
        for (const Modal* modal : open) {
            if (panels && toast.intersectsRect(modal->panel)) return true;
            for (const auto& button : modal->buttons)
                if (toast.intersectsRect(button.rect)) return true;
        }
        return false;
    };
    float chosen = bottom;
    bool found = false;
    for (bool panels : {true, false}) {
        for (float y : places)
            if (!covers(y, panels)) {
                chosen = y;
                found = true;
                break;
            }
        if (found) break;
    }
    toast_->node->setPosition(x, chosen);
}

engine::Node* DesktopOverlay::find(const std::string& name) const {
    engine::Scene* scene = director()->getRunningScene();
    return scene ? scene->getChildByName(name) : nullptr;
}

Rect DesktopOverlay::buttonRect(const std::string& name) const {
    if (auto modal = topmost())
        for (const auto& button : modal->buttons)
            if (button.name == name) return button.rect;
    return Rect();
}

Vec2 DesktopOverlay::buttonCentre(const std::string& name) const {
    const Rect rect = buttonRect(name);
    if (rect.size.width <= 0) return Vec2();
    return Vec2(rect.getMidX(), rect.getMidY());
}

std::string DesktopOverlay::focusedButton() const {
    auto modal = topmost();
    if (!modal || modal->focus < 0) return "";
    return modal->buttons[modal->focus].name;
}

Rect DesktopOverlay::panelRect() const {
    auto modal = topmost();
    return modal ? modal->panel : Rect();
}

Rect DesktopOverlay::toastRect() const {
    if (!toast_ || !toast_->node->getParent()) return Rect();
    return Rect(toast_->node->getPosition(), toast_->size);
}

std::string DesktopOverlay::toastText() const { return toast_ ? toast_->text : ""; }

std::vector<std::string> DesktopOverlay::waitingToasts() const {
    return std::vector<std::string>(waiting_.begin(), waiting_.end());
}

}  // namespace quorb
