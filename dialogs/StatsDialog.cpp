#include "dialogs/StatsDialog.h"

#include "dialogs/DialogButton.h"

#include "model/Tag.h"
#include "platform/Constants.h"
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
const engine::Color4B kTextColor(255, 185, 51, 255);

// The dialog's geometry, in the content area: the header band `headerHeight` high; the badge
// `badgeAbove` over the content's top; the title in the band, `titleDrop` under its middle, its
// icon `iconGap` left of it; then the rows, each `rowGap` under the one above (`firstRowGap`
// under the title), their icons `rowLeft` in from the left, their texts after the icon and
// `textDrop` lower; the message `messageBelowRows` under the last row.
struct StatsLayout {
    float headerHeight = 45;
    float badgeAbove = 13;
    float badgeScale = 0.8f;
    float titleDrop = 5;
    float iconGap = 10;
    float firstRowGap = 15;
    float rowGap = 10;
    float rowLeft = 15;
    float textDrop = 6;
    float messageBelowRows = 30;
    // The links' chart: in the right part of the rows' band, from `chartLeft` of the content's
    // width to `rowLeft` from its right edge, under its caption.
    float chartLeft = 0.5f;
    float chartCaptionGap = 4;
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
    const engine::Size area = content->getContentSize();

    header->setContentSize(engine::Size(panel->getContentSize().width, kLayout.headerHeight));
    const float headerHeight = header->getContentSize().height;

    QuorbTag* badge = QuorbTag::create();
    badge->setName("tag");
    badge->setTagStyle(E_TAG_STYLE_SMALL);
    badge->setTagName(tag->tag);
    badge->setScale(kLayout.badgeScale);
    badge->paintColorsOf(*tag);
    badge->setPosition(engine::Vec2(area.width * 0.5f, area.height + kLayout.badgeAbove));
    content->addChild(badge);

    engine::Label* title = label(QuorbHelper::getLocalizedString("dialog_stats_title"), 10);
    title->setName("title");
    title->setPosition(area.width * 0.5f, area.height - headerHeight * 0.5f - kLayout.titleDrop);
    content->addChild(title);

    engine::Sprite* icon = picture("res/dialogs/icons/analytics.png");
    icon->setPosition(
        title->getPositionX() - title->getContentSize().width * 0.5f - kLayout.iconGap,
        title->getPositionY());
    content->addChild(icon);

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
    float y = icon->getPositionY();
    int index = 1;
    float rowsTop = 0;
    float rowsBottom = 0;
    for (const Row& row : rows) {
        engine::Sprite* rowIcon = picture(row.icon);
        y -= rowIcon->getContentSize().height + (index == 1 ? kLayout.firstRowGap : kLayout.rowGap);
        rowIcon->setPosition(kLayout.rowLeft, y);
        if (index == 1) rowsTop = y + rowIcon->getContentSize().height * 0.5f;
        rowsBottom = y - rowIcon->getContentSize().height * 0.5f;
        content->addChild(rowIcon);
        engine::Label* text = label(row.text, 9);
        text->setName("row" + std::to_string(index));
        text->setAnchorPoint(engine::Vec2(0, 0));
        text->setPosition(rowIcon->getContentSize().width + kLayout.rowLeft, y - kLayout.textDrop);
        content->addChild(text);
        ++index;
    }

    addLinksChart(*tag, rowsTop, rowsBottom);

    engine::Label* message = label(QuorbHelper::getLocalizedString("dialog_stats_message"), 8);
    message->setName("message");
    message->setPosition(area.width * 0.5f, y - kLayout.messageBelowRows);
    content->addChild(message);

    engine::ui::Button* button = createDialogButton(
        "res/deleteBg.png", QuorbHelper::getLocalizedString("dialog_stats_button"),
        panel->getContentSize().width);
    button->setName("actionButton");
    button->addClickEventListener([this](engine::Ref*) {
        engine::RefPtr<StatsDialog> keep(this);
        if (actionCallback) {
            std::function<void()> callback = actionCallback;
            callback();
        }
        closeNow();
    });
    content->addChild(button);
    return true;
}

void StatsDialog::addLinksChart(const Tag& tag, float top, float bottom) {
    const engine::Size area = content->getContentSize();
    engine::Label* caption = label(QuorbHelper::getLocalizedString("dialog_stats_links_title"), 9);
    caption->setName("chartCaption");
    caption->setAnchorPoint(engine::Vec2(0, 1));
    const float left = area.width * kLayout.chartLeft;
    caption->setPosition(left, top);
    const float chartTop = top - caption->getContentSize().height - kLayout.chartCaptionGap;
    const engine::Size size(area.width - kLayout.rowLeft - left, chartTop - bottom);
    LinkClicksChart* chart = LinkClicksChart::create(tag, size, kTextColor);
    if (!chart) return;
    chart->setName("linksChart");
    chart->setPosition(left, bottom);
    content->addChild(caption);
    content->addChild(chart);
}

void StatsDialog::onEnter() {
    BaseDialog::onEnter();
    if (_filled) return;
    // Nothing to show: leave at once, telling the opener as any closing does.
    closeAfter(0);
}

}  // namespace quorb
