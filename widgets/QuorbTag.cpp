#include "widgets/QuorbTag.h"

#include "model/Tag.h"

#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/StringHelper.h"

#include "engine/actions/Actions.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "base/Utf8.h"

namespace quorb {

namespace {

struct PieceInfo {
    const char* name;
    const char* picture;  // under res/quorb/components/, without "-small.png" / "-large.png"
    // A null color makes init skip tinting, as for the sign.
    const char* color;    // nullptr: the picture as drawn
    int z;
};

// Bottom to top. The sign is the last.
constexpr PieceInfo kPieceInfo[] = {
    {"bottom2", "bottom2", "#37CDE7", 0}, {"left", "left", "#1FBB7E", 1},
    {"top", "top", "#FFB933", 2},         {"right", "right", "#F75556", 4},
    {"bottom1", "bottom1", "#37CDE7", 5}, {"sign", "sign", nullptr, 6},
};

// Indexes both kPieceInfo and _pieces, so the order here must match the table's rows.
enum Piece { BOTTOM2, LEFT, TOP, RIGHT, BOTTOM1, SIGN };

std::string picturePath(const PieceInfo& info, bool large) {
    return std::string("res/quorb/components/") + info.picture +
           (large ? "-large.png" : "-small.png");
}

constexpr float kSmallPieceScale = 0.65f;

}  // namespace

QuorbTag* QuorbTag::create() { return initAndAutorelease(new QuorbTag()); }

bool QuorbTag::init() {
    if (!Layout::init()) return false;
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    setContentSize(engine::Size(45, 45));
    setTouchEnabled(true);
    setPropagateTouchEvents(true);

    for (int i = 0; i < kPieces; ++i) {
        const PieceInfo& info = kPieceInfo[i];
        engine::Sprite* sprite = engine::Sprite::create(picturePath(info, false));
        // An empty sprite stands in for a picture that fails to load, so the loops over _pieces
        // need no null checks.
        if (!sprite) sprite = engine::Sprite::create();
        sprite->setName(info.name);
        if (info.color) sprite->setColor(ColorsHelper::fromHex(info.color));
        addChild(sprite, info.z);
        _pieces[i] = sprite;
    }
    // Set before the label is built, because the name is added as a child of the sign and moves
    // and fades with it.
    _sign = _pieces[SIGN];
    // The name fades with its sign.
    _sign->setCascadeOpacityEnabled(true);

    _text = engine::Label::createWithTTF("HOHO", FONT_REGULAR, 7);
    _text->setName("text");
    _text->setTextColor(engine::Color4B(0, 0, 0, 255));
    _sign->addChild(_text, 7);

    _create = engine::Sprite::create("res/quorb/components/create.png");
    if (!_create) _create = engine::Sprite::create();
    _create->setName("create");
    _create->setPosition(33, 13);
    _create->setVisible(false);
    addChild(_create, 7);

    centrePieces();
    placeText();
    return true;
}

// Reads the current content size, so it has to run again whenever that size changes: the centre is
// (22.5, 22.5) at 45 points and (40, 40) at 80.
void QuorbTag::centrePieces() {
    const engine::Size size = getContentSize();
    for (engine::Sprite* p : _pieces) p->setPosition(size.width / 2, size.height / 2);
}

void QuorbTag::placeText() {
    const engine::Size sign = _sign->getContentSize();
    _text->setPosition(sign.width / 2, sign.height / 2 - 0.4f);
}

// Each case only applies its own changes and undoes nothing from an earlier style: going from
// empty to small leaves the greys, the hidden name and the create mark in place.
void QuorbTag::setTagStyle(int newStyle) {
    style = newStyle;
    switch (newStyle) {
        case E_TAG_STYLE_EMPTY:
            for (engine::Sprite* p : _pieces) p->setScale(kSmallPieceScale);
            _pieces[LEFT]->setColor(ColorsHelper::fromHex("#C1C1C1"));
            _pieces[TOP]->setColor(ColorsHelper::fromHex("#E1E1E1"));
            _pieces[RIGHT]->setColor(ColorsHelper::fromHex("#B3B3B3"));
            _pieces[BOTTOM1]->setColor(ColorsHelper::fromHex("#939393"));
            _pieces[BOTTOM2]->setColor(ColorsHelper::fromHex("#939393"));
            _text->setVisible(false);
            _create->setVisible(true);
            break;
        case E_TAG_STYLE_SMALL:
            for (engine::Sprite* p : _pieces) p->setScale(kSmallPieceScale);
            break;
        case E_TAG_STYLE_LARGE:
            setContentSize(engine::Size(80, 80));
            // The new pictures go in before placeText, which centres the name on the sign's size.
            for (int i = 0; i < kPieces; ++i)
                _pieces[i]->setTexture(picturePath(kPieceInfo[i], true));
            centrePieces();
            placeText();
            break;
        default:
            break;
    }
}

void QuorbTag::setTagName(const std::string& name) {
    shownName = name;
    std::string shown = StringHelper::asciiUpper(name);
    if (style == E_TAG_STYLE_SMALL) shown = StringHelper::shortName(shown);
    _text->setString(shown);
    refreshTagFontSize();
}

void QuorbTag::refreshTagFontSize() {
    const size_t n = base::utf8Length(_text->getString());
    const bool small = style == E_TAG_STYLE_SMALL;
    float size;
    if (n >= 9)
        size = 6;
    else if (n == 8)
        size = small ? 6 : 8;
    else if (n == 7)
        size = small ? 6 : 9;
    else if (n == 6)
        size = small ? 7 : 10;
    else
        size = small ? 8 : 10;
    // From now on the platform's default face draws the name.
    _text->setFontFile("");
    _text->setFontSize(size);
}

void QuorbTag::setLeftColor(const std::string& color) {
    _pieces[LEFT]->setColor(ColorsHelper::fromHex(color));
}

void QuorbTag::setTopColor(const std::string& color) {
    _pieces[TOP]->setColor(ColorsHelper::fromHex(color));
}

void QuorbTag::setRightColor(const std::string& color) {
    _pieces[RIGHT]->setColor(ColorsHelper::fromHex(color));
}

// The bottom colour is spread over two pieces, one at the very back and one just under the sign,
// so both must change together.
void QuorbTag::setBottomColor(const std::string& color) {
    _pieces[BOTTOM1]->setColor(ColorsHelper::fromHex(color));
    _pieces[BOTTOM2]->setColor(ColorsHelper::fromHex(color));
}

void QuorbTag::paintColorsOf(const Tag& tag) {
    if (!tag.customColorsEnabled) {
        revertColors();
        return;
    }
    setLeftColor(tag.color1);
    setTopColor(tag.color2);
    setRightColor(tag.color3);
    setBottomColor(tag.color4);
}

void QuorbTag::revertColors() {
    setLeftColor(COLOR_GREEN);
    setTopColor(COLOR_AMBER);
    setRightColor(COLOR_RED);
    setBottomColor(COLOR_CYAN);
}

// Scales the pieces and the name rather than the badge node, replacing the scale set by
// setTagStyle; the content size and the create mark stay as they are.
void QuorbTag::setScale(float scale) {
    for (engine::Sprite* p : _pieces) p->setScale(scale);
    _text->setScale(scale);
}

// The name needs no call of its own, since it follows the sign's opacity.
void QuorbTag::setOpacity(uint8_t opacity) {
    for (engine::Sprite* p : _pieces) p->setOpacity(opacity);
    _create->setOpacity(opacity);
}

void QuorbTag::stopAnimations() {
    for (engine::Sprite* p : _pieces) p->stopAllActions();
    _create->stopAllActions();
}

void QuorbTag::runChangeAnimation(uint8_t opacity) {
    // Fades still running on single pieces would keep overwriting the opacity set next.
    stopAnimations();
    setOpacity(opacity);
    // Both fades go through setOpacity above; the second starts from the badge's own opacity.
    runAction(engine::Sequence::create(engine::FadeOut::create(0.2f),
                                       engine::FadeTo::create(0.2f, opacity)));
}

void QuorbTag::showAnimation(float duration) {
    for (engine::Sprite* p : _pieces) p->runAction(engine::FadeIn::create(duration));
    _create->runAction(engine::FadeIn::create(duration));
}

// Changes opacity only: the pieces remain visible nodes, and showAnimation brings them back.
void QuorbTag::hideAnimation(float duration) {
    for (engine::Sprite* p : _pieces) p->runAction(engine::FadeOut::create(duration));
    _create->runAction(engine::FadeOut::create(duration));
}

}  // namespace quorb
