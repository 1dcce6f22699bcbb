#include "dialogs/StatsDialog.h"

#include "dialogs/DialogButton.h"
#include "dialogs/DialogColors.h"

#include "model/Tag.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "widgets/LinkClicksChart.h"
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

// The dialog's geometry, in the content area: the header band `headerHeight` high; the badge
// `badgeAbove` over the content's top; the title in the band, `titleDrop` under its middle, its
// icon `iconGap` left of it; then the rows (IconRows), each `rowGap` under the one above, the
// first `firstRowGap` under the title, their texts `textDrop` lower than their icons; the
// message `messageBelowRows` under the last row's middle, and the button `buttonBottom` above the
// content's bottom with at least `messageAboveButton` of room over it. The links' chart sits in
// the right part of the rows' band, from `chartLeft` of the content's width to `chartRight` from
// its right edge, under its caption; the rows are centred in the part left of it (in the whole
// width without a chart). The panel is as high as that column needs; where the visible height is
// too short for it, the gaps close up to the `compact` ones.
struct StatsDialog::Layout {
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
    float chartLeft = 0.5f;
    float chartRight = 15;
    float chartCaptionGap = 4;

    // The same with the gaps closed up, for short frames.
    static Layout compact() {
        Layout layout;
        layout.firstRowGap = 8;
        layout.rowGap = 4;
        layout.messageBelowRows = 20;
        return layout;
    }
};

const StatsDialog::Layout kLayout;
const StatsDialog::Layout kCompactLayout = StatsDialog::Layout::compact();

StatsDialog* StatsDialog::create() { return initAndAutorelease(new StatsDialog()); }

void StatsDialog::onDialogStart() {
    titleLabel->setVisible(false);
    titleIcon->setVisible(false);
}

std::string StatsDialog::localDate(std::time_t seconds) {
    return LocalizedText::date(static_cast<int64_t>(seconds));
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

    struct Row {
        const char* icon;
        std::string text;
    };
    const Row rows[] = {
        {"res/dialogs/icons/click.png", LocalizedText::count("dialog_stats_label1", tag->counter)},
        {"res/dialogs/icons/faved2.png", LocalizedText::count("dialog_stats_label2", tag->tagged)},
        {"res/dialogs/icons/shared2.png", LocalizedText::count("dialog_stats_label3", tag->shared)},
        {"res/dialogs/icons/expiring.png",
         LocalizedText::format("dialog_stats_label4", {{"date", localDate(tag->endingDate)}})},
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

    _tag = *tag;
    _chartCaption = label(QuorbHelper::getLocalizedString("dialog_stats_links_title"), 9);
    _chartCaption->setName("chartCaption");
    _chartCaption->setAnchorPoint(engine::Vec2(0, 1));
    content->addChild(_chartCaption);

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
    // Measured down from the content's top: the title's middle, the rows' top, the message's
    // bottom, then the button.
    const float titleBelowTop = kLayout.headerHeight * 0.5f + kLayout.titleDrop;
    const float firstIcon = _rows.front().icon->getContentSize().height;
    const float lastIcon = _rows.back().icon->getContentSize().height;
    const float buttonHeight = _button->getContentSize().height;
    const auto rowsFor = [](const Layout& layout) {
        IconRows rows;
        rows.gap = layout.rowGap;
        rows.textDrop = layout.textDrop;
        return rows;
    };
    const auto rowsBelowTop = [&](const Layout& layout) {
        return titleBelowTop + layout.firstRowGap + firstIcon * 0.5f;
    };
    const auto panelFor = [&](const Layout& layout) {
        const float lowestMiddle =
            rowsBelowTop(layout) + rowsFor(layout).height(_rows, 1, 0) - lastIcon * 0.5f;
        const float messageBottom =
            lowestMiddle + layout.messageBelowRows + _message->getContentSize().height * 0.5f;
        return kHeaderHeight + messageBottom + layout.messageAboveButton + buttonHeight +
               layout.buttonBottom;
    };
    const float room = visibleSize.height - 2 * kScreenGap;
    const Layout& layout = panelFor(kLayout) <= room ? kLayout : kCompactLayout;
    placePanel({.height = std::max(kPanelHeight, panelFor(layout))});

    const engine::Size area = content->getContentSize();
    _badge->setPosition(engine::Vec2(area.width * 0.5f, area.height + layout.badgeAbove));
    _title->setPosition(area.width * 0.5f, area.height - titleBelowTop);
    _titleIcon->setPosition(
        _title->getPositionX() - _title->getContentSize().width * 0.5f - layout.iconGap,
        _title->getPositionY());
    const IconRows rows = rowsFor(layout);
    const float rowsTop = area.height - rowsBelowTop(layout);
    const float rowsBottom = rowsTop - rows.height(_rows, 1, 0);
    const bool chart = placeLinksChart(layout, rowsTop, rowsBottom);
    rows.place(_rows, 1, 0, chart ? area.width * layout.chartLeft : area.width, rowsTop);
    _message->setPosition(area.width * 0.5f,
                          rowsBottom + lastIcon * 0.5f - layout.messageBelowRows);
    _button->setPosition(
        engine::Vec2(area.width * 0.5f, buttonHeight * 0.5f + layout.buttonBottom));
}

bool StatsDialog::placeLinksChart(const Layout& layout, float top, float bottom) {
    // Built again for its size: it keeps nothing but what the tag says.
    if (_chart) _chart->removeFromParent();
    _chart = nullptr;
    const engine::Size area = content->getContentSize();
    const float left = area.width * layout.chartLeft;
    _chartCaption->setPosition(left, top);
    const float chartTop = top - _chartCaption->getContentSize().height - layout.chartCaptionGap;
    const engine::Size size(area.width - layout.chartRight - left, chartTop - bottom);
    _chart = LinkClicksChart::create(_tag, size, kTextColor);
    _chartCaption->setVisible(_chart != nullptr);
    if (!_chart) return false;
    _chart->setName("linksChart");
    _chart->setPosition(left, bottom);
    content->addChild(_chart);
    return true;
}

void StatsDialog::onEnter() {
    BaseDialog::onEnter();
    if (_filled) return;
    // Nothing to show: leave at once, telling the opener as any closing does.
    closeAfter(0);
}

}  // namespace quorb
