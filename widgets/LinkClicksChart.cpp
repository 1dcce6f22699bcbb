#include "widgets/LinkClicksChart.h"

#include "widgets/Bubble.h"
#include "widgets/IconTexture.h"

#include "backend/FirebaseData.h"
#include "model/Tag.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/QuorbHelper.h"
#include "platform/LocalizedText.h"
#include "platform/StringHelper.h"

#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorb {

namespace {
// The catalogue's colour of types coloured by their place, and the custom type shown by text.
constexpr const char* kColorByIndex = "#001122";
constexpr int kTextType = 33;

// The summed row's bar; every row's empty track behind its bar is the texts' colour, faint.
const engine::Color3B kOthersColor(140, 140, 140);
constexpr float kTrackAlpha = 0.15f;

// Gaps in points: between the disc and the bar, the bar and its text; the bar's thickness as a
// share of the row.
constexpr float kDiscGap = 5.0f;
constexpr float kTextGap = 5.0f;
constexpr float kBarThickness = 0.5f;

engine::Color3B colorOf(const Tag& tag, const Link& link, size_t index) {
    const std::string color = FirebaseData::getInstance()->getTypeColor(link.type);
    if (!color.empty() && color != kColorByIndex) return ColorsHelper::fromHex(color);
    const std::array<std::string, 4> own{tag.color1, tag.color2, tag.color3, tag.color4};
    return ColorsHelper::fromHex(
        Bubble::indexColor(static_cast<int>(index % 4), tag.customColorsEnabled, own));
}

engine::Color4F toColor4F(const engine::Color3B& c) {
    return engine::Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
}
}  // namespace

std::vector<LinkClicksChart::Row> LinkClicksChart::rowsOf(const Tag& tag) {
    std::vector<Row> rows;
    for (size_t i = 0; i < tag.links.size(); ++i) {
        const Link& link = tag.links[i];
        if (!link.enabled) continue;
        rows.push_back(Row{link.key, link.type, link.typeText, std::max(0, link.counter),
                           colorOf(tag, link, i)});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.clicks > b.clicks; });
    return rows;
}

std::string LinkClicksChart::shareText(int clicks, int total) {
    if (total <= 0 || clicks <= 0) return "0%";
    const double share = 100.0 * clicks / total;
    if (share < 0.5) return "<1%";
    return std::to_string(static_cast<int>(std::lround(share))) + "%";
}

namespace {
// The share as the language in use writes a percentage ("42 %" in French).
std::string shareShown(int clicks, int total) {
    std::string share = LinkClicksChart::shareText(clicks, total);
    share.pop_back();  // its "%"
    return LocalizedText::format("number_percent", {{"value", share}});
}
}  // namespace

LinkClicksChart* LinkClicksChart::create(const Tag& tag, const engine::Size& size,
                                         const engine::Color4B& textColor) {
    auto* chart = initAndAutorelease(new LinkClicksChart());
    if (chart && !chart->build(tag, size, textColor)) return nullptr;
    return chart;
}

engine::Rect LinkClicksChart::barRect(size_t i) const {
    return i < _barRects.size() ? _barRects[i] : engine::Rect();
}

bool LinkClicksChart::build(const Tag& tag, const engine::Size& size,
                            const engine::Color4B& textColor) {
    std::vector<Row> rows = rowsOf(tag);
    if (rows.empty() || size.width <= 0 || size.height < kMinRowHeight) return false;
    setContentSize(size);
    setAnchorPoint(engine::Vec2(0, 0));

    long long total = 0;
    for (const Row& row : rows) total += row.clicks;
    // Too many rows for the height: the last place sums the rest.
    const size_t fit = static_cast<size_t>(size.height / kMinRowHeight);
    if (rows.size() > fit) {
        Row others;
        others.color = kOthersColor;
        for (size_t i = fit - 1; i < rows.size(); ++i) others.clicks += rows[i].clicks;
        rows.resize(fit - 1);
        rows.push_back(others);
    }
    _rows = rows;
    _rowHeight =
        std::clamp(size.height / static_cast<float>(_rows.size()), kMinRowHeight, kMaxRowHeight);
    int most = 0;
    for (const Row& row : _rows) most = std::max(most, row.clicks);
    const int totalClicks = static_cast<int>(std::min<long long>(total, INT32_MAX));

    // The texts first: the widest one sets where the bars end.
    std::vector<engine::Label*> texts;
    float textWidth = 0;
    for (const Row& row : _rows) {
        engine::Label* text = engine::Label::createWithTTF(
            LocalizedText::shortNumber(row.clicks) + "  " + shareShown(row.clicks, totalClicks),
            FONT_REGULAR, kTextSize);
        text->setTextColor(textColor);
        textWidth = std::max(textWidth, text->getContentSize().width);
        texts.push_back(text);
    }
    const float disc = _rowHeight * 0.9f;
    _barLeft = disc + kDiscGap;
    _barSpan = std::max(0.0f, size.width - _barLeft - kTextGap - textWidth);

    _bars = engine::DrawNode::create();
    addChild(_bars);
    const float top = size.height;
    for (size_t i = 0; i < _rows.size(); ++i) {
        const float y = top - _rowHeight * (static_cast<float>(i) + 0.5f);
        addRow(i, _rows[i], most, y, textColor);
        engine::Label* text = texts[i];
        text->setName("clicks" + std::to_string(i));
        text->setAnchorPoint(engine::Vec2(0, 0.5f));
        text->setPosition(_barLeft + _barSpan + kTextGap, y);
        addChild(text);
    }
    return true;
}

void LinkClicksChart::addRow(size_t index, const Row& row, int most, float y,
                             const engine::Color4B& textColor) {
    const float disc = _rowHeight * 0.9f;
    _bars->drawSolidCircle(engine::Vec2(disc * 0.5f, y), disc * 0.5f, 0, 32, toColor4F(row.color));
    if (row.key.empty()) {
        discText("+", disc, y);
    } else {
        FirebaseData* catalogue = FirebaseData::getInstance();
        const std::string iconText = catalogue->getTypeIcon(row.type);
        engine::Texture* texture =
            row.type == kTextType ? nullptr : IconTexture::fromDataAddress(iconText);
        if (texture) {
            engine::Sprite* icon = engine::Sprite::createWithTexture(texture);
            const engine::Size iconSize = icon->getContentSize();
            const float side = std::max(iconSize.width, iconSize.height);
            if (side > 0) icon->setScale(disc * 0.62f / side);
            icon->setPosition(disc * 0.5f, y);
            icon->setName("icon" + std::to_string(index));
            addChild(icon);
        } else {
            // The custom type, or a type without a picture: its first letters, as its bubble.
            const std::string letters = StringHelper::asciiUpper(row.typeText.substr(0, 2));
            discText(letters.empty() ? "?" : letters, disc, y);
        }
    }

    const float thickness = _rowHeight * kBarThickness;
    const float length = most > 0 ? _barSpan * static_cast<float>(row.clicks) / most : 0.0f;
    _bars->drawSolidRect(engine::Vec2(_barLeft, y - thickness * 0.5f),
                         engine::Vec2(_barLeft + _barSpan, y + thickness * 0.5f),
                         engine::Color4F(textColor.r / 255.0f, textColor.g / 255.0f,
                                         textColor.b / 255.0f, kTrackAlpha));
    if (length > 0)
        _bars->drawSolidRect(engine::Vec2(_barLeft, y - thickness * 0.5f),
                             engine::Vec2(_barLeft + length, y + thickness * 0.5f),
                             toColor4F(row.color));
    _barLengths.push_back(length);
    _barRects.emplace_back(_barLeft, y - thickness * 0.5f, length, thickness);
}

void LinkClicksChart::discText(const std::string& text, float disc, float y) {
    engine::Label* label = engine::Label::createWithTTF(text, FONT_BOLD, disc * 0.45f);
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    label->setPosition(disc * 0.5f, y);
    addChild(label);
}

}  // namespace quorb
