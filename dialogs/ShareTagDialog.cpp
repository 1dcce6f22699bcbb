#include "dialogs/ShareTagDialog.h"

#include "dialogs/DialogButton.h"
#include "dialogs/DialogColors.h"

#include "model/Tag.h"
#include "platform/Constants.h"
#include "platform/DeploymentSettings.h"
#include "platform/QuorbHelper.h"
#include "base/ShareAddress.h"
#include "widgets/QuorbTag.h"

#include "engine/actions/Actions.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/RelativeBox.h"

#include <algorithm>

namespace quorb {

namespace {
using engine::ui::Margin;
using engine::ui::RelativeLayoutParameter;
using Align = RelativeLayoutParameter::Align;

// Room kept free at each end of the address box.
constexpr float kBoxPadding = 8;
// The panel's height, and the least room above it.
constexpr float kSharePanelHeight = 195;
constexpr float kTopMargin = 5;

// The dialog's geometry: the panel the visible width less `panelMargin` wide and `panelLift`
// above the middle; in the content area (the whole panel, `contentDrop` lower) a column from the
// top: the badge's middle `badgeBelowTop` under the top, then the message, the address box and
// the tip, each the given gap under the one above; the share button `shareAbovePanel` over the
// panel's bottom edge (its middle at 15 over the content's bottom left it hanging under the
// panel), its title's width plus `shareWidthPad`.
struct ShareLayout {
    float panelMargin = 20;
    float panelLift = 40;
    float contentDrop = 10;
    float badgeBelowTop = 55;
    float badgeScale = 1.1f;
    float messageGap = 15;
    float boxGap = 15;
    float boxScale = 1.1f;
    float tipGap = 10;
    float shareAbovePanel = 4;
    float shareWidthPad = 20;
};

const ShareLayout kLayout;

engine::Label* label(const std::string& text, float size) {
    engine::Label* made = engine::Label::createWithTTF(text, FONT_REGULAR, size);
    made->setTextColor(engine::Color4B(255, 255, 255, 255));
    return made;
}
}  // namespace

ShareTagDialog* ShareTagDialog::create() { return initAndAutorelease(new ShareTagDialog()); }

void ShareTagDialog::onDialogStart() {
    useCompactHeader(QuorbHelper::getLocalizedString("dialog_share_title"));

    // 40 points above the middle, but never past the top of the visible area: on a frame wider
    // than 3:2 (a visible height of 270) that would cut the panel's top off.
    placePanel({.margin = kLayout.panelMargin,
                .height = kSharePanelHeight,
                .lift = kLayout.panelLift,
                .topMargin = kTopMargin,
                .editPicture = true,
                .contentFillsPanel = true});
    content->setLayoutParameter(RelativeLayoutParameter::create(
        Align::ParentBottomCenterHorizontal, Margin(0, 0, 0, -kLayout.contentDrop)));

    _badge = QuorbTag::create();
    _badge->setName("quorb");
    _badge->setTagStyle(E_TAG_STYLE_SMALL);
    _badge->setTagName("");
    _badge->setScale(kLayout.badgeScale);
    content->addChild(_badge);

    _message = label(QuorbHelper::getLocalizedString("dialog_share_message"), 8.5f);
    _message->setName("message");
    content->addChild(_message);

    _box = engine::Sprite::create("res/dialogs/shareTagInput.png");
    if (!_box) _box = engine::Sprite::create();
    _box->setName("inputBg");
    _box->setScale(kLayout.boxScale);
    const engine::Size boxSize = _box->getContentSize();
    content->addChild(_box);

    engine::Label* url = engine::Label::createWithTTF("", FONT_REGULAR, 8);
    url->setName("url");
    url->setTextColor(engine::Color4B(kDialogBlueText, 255));
    url->setPosition(boxSize.width * 0.5f, boxSize.height * 0.5f);
    _box->addChild(url);

    _tip = label(QuorbHelper::getLocalizedString("dialog_share_tip"), 7.5f);
    _tip->setName("tip");
    _tip->enableItalics(true);
    _tip->setHorizontalAlignment(engine::TextHAlignment::Center);
    content->addChild(_tip);

    _share = createDialogButton("res/saveBg.png",
                                QuorbHelper::getLocalizedString("dialog_share_button"), 0);
    _share->setName("shareButton");
    _share->setContentSize(engine::Size(_share->getContentSize().width + kLayout.shareWidthPad,
                                        _share->getContentSize().height));
    content->addChild(_share);
}

void ShareTagDialog::relayout() {
    BaseDialog::relayout();
    const engine::Size area = content->getContentSize();
    _badge->setPosition(engine::Vec2(area.width * 0.5f, area.height - kLayout.badgeBelowTop));
    _message->setPosition(area.width * 0.5f,
                          _badge->getPositionY() - _badge->getContentSize().height * 0.5f -
                              _message->getContentSize().height * 0.5f - kLayout.messageGap);
    const engine::Size boxSize = _box->getContentSize();
    _box->setPosition(area.width * 0.5f,
                      _message->getPositionY() - boxSize.height * 0.5f - kLayout.boxGap);
    _tip->setPosition(area.width * 0.5f, _box->getPositionY() - boxSize.height * 0.5f -
                                             _tip->getContentSize().height * 0.5f - kLayout.tipGap);
    _share->setPosition(engine::Vec2(
        area.width * 0.5f,
        kLayout.contentDrop + kLayout.shareAbovePanel + _share->getContentSize().height * 0.5f));
}

bool ShareTagDialog::setTag(const Tag* tag) {
    if (!tag || _filled) return false;
    _filled = true;
    _name = tag->tag;

    auto* badge = dynamic_cast<QuorbTag*>(content->getChildByName("quorb"));
    engine::Node* box = content->getChildByName("inputBg");
    auto* url = box ? dynamic_cast<engine::Label*>(box->getChildByName("url")) : nullptr;
    auto* share = dynamic_cast<engine::ui::Button*>(content->getChildByName("shareButton"));

    if (badge) {
        badge->setTagName(_name);
        badge->paintColorsOf(*tag);
    }

    // Without a share address a bare name would lead nowhere: the box says so, nothing is copied.
    const std::string base = DeploymentSettings::current().shareBaseAddress;
    _address = base.empty() ? std::string() : shareAddress(base, _name);
    if (!_address.empty()) QuorbHelper::saveClipboardText(_address);
    if (_address.empty()) {
        // Neither "open your tag at" nor "already copied" holds.
        for (const char* name : {"message", "tip"})
            if (engine::Node* text = content->getChildByName(name)) text->setVisible(false);
    }

    if (url) {
        url->setString(_address.empty() ? QuorbHelper::getLocalizedString("dialog_share_no_address")
                                        : plainHttpForm(_address));
        // A long address (a name of many letters beyond ASCII) is drawn smaller to stay whole in
        // the box.
        const float room = box->getContentSize().width - 2 * kBoxPadding;
        const float width = url->getContentSize().width;
        url->setScale(width > room ? std::max(0.1f, room / width) : 1.0f);
    }

    if (share) share->addClickEventListener([this](engine::Ref*) { shareButtonPressed(); });
    return true;
}

void ShareTagDialog::shareButtonPressed() {
    engine::RefPtr<ShareTagDialog> keep(this);
    QuorbHelper::shareTag(_name);
    closeNow();
}

void ShareTagDialog::onEnter() {
    BaseDialog::onEnter();
    if (_filled) return;
    // Nothing to share: leave at once, telling the opener as any closing does.
    closeAfter(0);
}

}  // namespace quorb
