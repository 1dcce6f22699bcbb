#include "dialogs/StatsDialog.h"

#include "dialogs/DialogButton.h"
#include "dialogs/DialogColors.h"

#include "model/Tag.h"
#include "platform/Constants.h"
#include "platform/QuorbHelper.h"
#include "widgets/QuorbTag.h"

#include "engine/actions/Actions.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RelativeBox.h"

namespace quorb {

namespace {
const engine::Color4B kTextColor(kDialogAmberText, 255);

// The dialog's geometry, in the content area: the header band `headerHeight` high; the badge
// `badgeAbove` over the content's top; the title in the band, `titleDrop` under its middle, its
// icon `iconGap` left of it; then the rows (IconRows), each `rowGap` under the one above, the
// first `firstRowGap` under the title, their texts `textDrop` lower than their icons; the
// message `messageBelowRows` under the last row's middle, and the button `buttonBottom` above the
// content's bottom with at least `messageAboveButton` of room over it. The panel is as high as
// that column needs; where the visible height is too short for it, the rows go two by two.
struct StatsLayout {
    float headerHeight = 45;
    float badgeAbove = 13;
    float badgeScale = 0.8f;
    float titleDrop = 5;
    float iconGap = 10;
    float firstRowGap = 15;
    float rowGap = 10;
    float textDrop = 6;
    float messageBelowRows = 30;
    float messageAboveButton = 4;
    float buttonBottom = 5;
    size_t firstColumnRows = 2;
};

const StatsLayout kLayout;

engine::Sprite* picture(const char* path) {
    engine::Sprite* sprite = engine::Sprite::create(path);
    return sprite ? sprite : engine::Sprite::create();
}

engine::Label* label(const std::string& text, float size) {
    engine::Label* l = engine::Label::createWithTTF(text, FONT_REGULAR, size);
    l->setTextColor(kTextColor);
    return l;
}
}  // namespace

StatsDialog* StatsDialog::create() { return initAndAutorelease(new StatsDialog()); }

void StatsDialog::onDialogStart() {
    titleLabel->setVisible(false);
    titleIcon->setVisible(false);
}

std::string StatsDialog::localDate(std::time_t seconds) {
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return "";
    char buffer[32];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return std::string(buffer, n);
}

bool StatsDialog::showDataFor(const Tag* tag) {
    if (!tag || _filled) return false;
    _filled = true;
    header->setContentSize(engine::Size(panel->getContentSize().width, kLayout.headerHeight));

    _badge = QuorbTag::create();
    _badge->setName("tag");
    _badge->setTagStyle(E_TAG_STYLE_SMALL);
    _badge->setTagName(tag->tag);
    _badge->setScale(kLayout.badgeScale);
    _badge->paintColorsOf(*tag);
    content->addChild(_badge);

    _title = label(QuorbHelper::getLocalizedString("dialog_stats_title"), 10);
    _title->setName("title");
    content->addChild(_title);

    _titleIcon = picture("res/dialogs/icons/analytics.png");
    content->addChild(_titleIcon);

    const std::string times = " " + QuorbHelper::getLocalizedString("dialog_stats_label_times");
    struct Row {
        const char* icon;
        std::string text;
    };
    const Row rows[] = {
        {"res/dialogs/icons/click.png", QuorbHelper::getLocalizedString("dialog_stats_label1") +
                                            " " + std::to_string(tag->counter) + times},
        {"res/dialogs/icons/faved2.png", QuorbHelper::getLocalizedString("dialog_stats_label2") +
                                             " " + std::to_string(tag->tagged) + times},
        {"res/dialogs/icons/shared2.png", QuorbHelper::getLocalizedString("dialog_stats_label3") +
                                              " " + std::to_string(tag->shared) + times},
        {"res/dialogs/icons/expiring.png",
         QuorbHelper::getLocalizedString("dialog_stats_label4") + " " + localDate(tag->endingDate)},
    };
    int index = 1;
    for (const Row& row : rows) {
        engine::Sprite* rowIcon = picture(row.icon);
        content->addChild(rowIcon);
        engine::Label* text = label(row.text, 9);
        text->setName("row" + std::to_string(index));
        text->setAnchorPoint(engine::Vec2(0, 0));
        content->addChild(text);
        _rows.push_back({rowIcon, text});
        ++index;
    }

    _message = label(QuorbHelper::getLocalizedString("dialog_stats_message"), 8);
    _message->setName("message");
    content->addChild(_message);

    _button = createDialogButton("res/deleteBg.png",
                                 QuorbHelper::getLocalizedString("dialog_stats_button"),
                                 panel->getContentSize().width);
    _button->setName("actionButton");
    _button->addClickEventListener([this](engine::Ref*) {
        engine::RefPtr<StatsDialog> keep(this);
        if (actionCallback) {
            std::function<void()> callback = actionCallback;
            callback();
        }
        closeNow();
    });
    content->addChild(_button);
    relayout();
    return true;
}

void StatsDialog::relayout() {
    BaseDialog::relayout();
    if (!_filled) return;
    IconRows rows;
    rows.gap = kLayout.rowGap;
    rows.textDrop = kLayout.textDrop;
    // Measured down from the content's top: the title's middle, the rows' top, the message's
    // bottom, then the button.
    const float titleBelowTop = kLayout.headerHeight * 0.5f + kLayout.titleDrop;
    const float firstIcon = _rows.front().icon->getContentSize().height;
    const float rowsBelowTop = titleBelowTop + kLayout.firstRowGap + firstIcon * 0.5f;
    const float lastIcon = _rows.back().icon->getContentSize().height;
    const float buttonHeight = _button->getContentSize().height;
    const auto panelFor = [&](int columns) {
        const float lowestMiddle =
            rowsBelowTop + rows.height(_rows, columns, kLayout.firstColumnRows) - lastIcon * 0.5f;
        const float messageBottom =
            lowestMiddle + kLayout.messageBelowRows + _message->getContentSize().height * 0.5f;
        return kHeaderHeight + messageBottom + kLayout.messageAboveButton + buttonHeight +
               kLayout.buttonBottom;
    };
    const float room = visibleSize.height - 2 * kScreenGap;
    const int columns = panelFor(1) <= room ? 1 : 2;
    placePanel({.height = columns == 1 ? std::max(kPanelHeight, panelFor(1)) : panelFor(2)});

    const engine::Size area = content->getContentSize();
    _badge->setPosition(engine::Vec2(area.width * 0.5f, area.height + kLayout.badgeAbove));
    _title->setPosition(area.width * 0.5f, area.height - titleBelowTop);
    _titleIcon->setPosition(
        _title->getPositionX() - _title->getContentSize().width * 0.5f - kLayout.iconGap,
        _title->getPositionY());
    const float rowsTop = area.height - rowsBelowTop;
    rows.place(_rows, columns, kLayout.firstColumnRows, area.width, rowsTop);
    const float lowestMiddle =
        rowsTop - rows.height(_rows, columns, kLayout.firstColumnRows) + lastIcon * 0.5f;
    _message->setPosition(area.width * 0.5f, lowestMiddle - kLayout.messageBelowRows);
    _button->setPosition(
        engine::Vec2(area.width * 0.5f, buttonHeight * 0.5f + kLayout.buttonBottom));
}

void StatsDialog::onEnter() {
    BaseDialog::onEnter();
    if (_filled) return;
    // Nothing to show: leave at once, telling the opener as any closing does.
    closeAfter(0);
}

}  // namespace quorb
