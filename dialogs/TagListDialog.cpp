#include "dialogs/TagListDialog.h"

#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"

#include "backend/contract/Analytics.h"
#include "engine/core/Clock.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RelativeBox.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "base/Utf8.h"

#include <algorithm>

namespace quorb {

namespace {

// The dialog's geometry, in the content area: the delete-all button's bottom `deleteAllBottom`
// above the content's bottom; the list over it, from `listBottomGap` above the button's middle to
// `listTopGap` under the content's top. In the list, a grid of `kCell` cells, as many a row as the
// panel's width holds less `gridInset` each side (at least 3 on phones and 4 on tablets), centred,
// the first badge's middle `cellTopInset` under the list's top; the list `listBottomPad` taller
// than its rows. On a badge, the delete mark `markInset` in from its top right corner.
constexpr float kCell = 50;
// The least size a caption is drawn at, in points on the screen.
constexpr float kMinCaptionPoints = 6;

struct TagListLayout {
    float deleteAllBottom = 5;
    float listBottomGap = 25;
    float listTopGap = 4;
    float gridInset = 10;
    float cellTopInset = 30;
    float listBottomPad = 60;
    float badgeScale = 0.55f;
    float markInset = 5;
    float markScale = 1.2f;
};

const TagListLayout kLayout;

}  // namespace

float TagListDialog::captionRaise() {
    return std::max(1.0f, kMinCaptionPoints / (8.0f * kLayout.badgeScale));
}

std::string TagListDialog::caption(const std::string& tagName) {
    return StringHelper::shortName(StringHelper::asciiUpper(tagName));
}

void TagListDialog::onDialogStart() {
    titleLabel->setString(QuorbHelper::getLocalizedString(_kind.titleKey));
    titleIcon->setTexture(_kind.titleIcon);

    emptyLabel = engine::Label::createWithTTF(QuorbHelper::getLocalizedString(_kind.emptyKey),
                                              FONT_REGULAR, 12);
    emptyLabel->setName("emptyLabel");
    emptyLabel->setTextColor(engine::Color4B(0, 0, 0, 255));
    emptyLabel->setVisible(false);
    content->addChild(emptyLabel);

    deleteAllButton = engine::ui::Button::create("res/bubblebg.png");
    deleteAllButton->setName("deleteAllButton");
    deleteAllButton->setTitleFontSize(9);
    deleteAllButton->setScale9Enabled(true);
    deleteAllButton->setCapInsets(engine::Rect(15, 10, 50, 50));
    deleteAllButton->setColor(_kind.deleteAllTint);
    deleteAllButton->setPressedActionEnabled(false);
    deleteAllButton->setZoomScale(0);
    const engine::Size buttonSize = deleteAllButton->getContentSize();
    deleteAllButton->setVisible(false);
    engine::Sprite* trash = engine::Sprite::create("res/dialogs/icons/trash.png");
    if (trash) {
        trash->setPosition(buttonSize.width * 0.5f, buttonSize.height * 0.5f);
        deleteAllButton->addChild(trash);
    }
    deleteAllButton->addClickEventListener(
        [this](engine::Ref* sender) { deleteButtonClicked(sender); });
    content->addChild(deleteAllButton);

    listView = engine::ui::ScrollView::create();
    listView->setName("listView");
    listView->setDirection(engine::ui::ScrollView::Direction::Vertical);
    listView->setTouchEnabled(true);
    listView->setBounceEnabled(true);
    listView->setScrollBarEnabled(false);
    content->addChild(listView);

    initItems();
}

void TagListDialog::relayout() {
    BaseDialog::relayout();
    const engine::Size area = content->getContentSize();
    emptyLabel->setPosition(area.width * 0.5f, area.height * 0.5f);
    const float buttonHeight = deleteAllButton->getContentSize().height;
    deleteAllButton->setPosition(
        engine::Vec2(area.width * 0.5f, buttonHeight * 0.5f + kLayout.deleteAllBottom));
    const float listBottom = buttonHeight * 0.5f + kLayout.listBottomGap;
    listView->setContentSize(
        engine::Size(area.width, std::max(0.0f, area.height - kLayout.listTopGap - listBottom)));
    listView->setPosition(engine::Vec2(0, listBottom));
    placeItems();
}

int TagListDialog::columns() const {
    const int least = QuorbHelper::isTablet() ? 4 : 3;
    const float width = listView->getContentSize().width - 2 * kLayout.gridInset;
    return std::max(least, static_cast<int>(width / kCell));
}

void TagListDialog::initItems() {
    std::vector<Entry> entries = storedEntries();
    std::reverse(entries.begin(), entries.end());
    listView->removeAllChildren();
    const int n = static_cast<int>(entries.size());
    if (n > 0) {
        deleteAllButton->setVisible(true);
    } else {
        emptyLabel->setVisible(true);
    }
    for (int i = 0; i < n; ++i) addItem(engine::Vec2(), entries[i], i);
    placeItems();
}

void TagListDialog::placeItems() {
    const int perRow = columns();
    std::vector<engine::Node*> badges;
    for (engine::Node* child : listView->getInnerContainer()->getChildren())
        if (dynamic_cast<engine::ui::Button*>(child) && child->getTag() >= 0)
            badges.push_back(child);
    const int n = static_cast<int>(badges.size());

    // How far the list was scrolled from its top stays.
    const float viewHeight = listView->getContentSize().height;
    const engine::Size inner = listView->getInnerContainerSize();
    const float scrolled = listView->getInnerContainerPosition().y - (viewHeight - inner.height);
    listView->setInnerContainerSize(engine::Size(listView->getContentSize().width,
                                                 (n / perRow) * kCell + kLayout.listBottomPad));
    const float innerHeight = listView->getInnerContainerSize().height;
    const float lowest = viewHeight - innerHeight;
    listView->setInnerContainerPosition(engine::Vec2(
        0, std::clamp(lowest + std::max(0.0f, scrolled), std::min(lowest, 0.0f), 0.0f)));

    const float left = (listView->getContentSize().width - perRow * kCell) * 0.5f + kCell * 0.5f;
    for (engine::Node* badge : badges) {
        const int i = badge->getTag();
        const int col = i % perRow;
        const int row = i / perRow;
        // A row not full (the last) is centred too.
        const int inRow = std::min(perRow, n - row * perRow);
        const float rowLeft = left + (perRow - inRow) * kCell * 0.5f;
        const float y =
            static_cast<float>(static_cast<int>(innerHeight - kLayout.cellTopInset - row * kCell));
        badge->setPosition(engine::Vec2(rowLeft + col * kCell, y));
    }
}

void TagListDialog::addItem(const engine::Vec2& position, const Entry& entry, int index) {
    engine::ui::Button* badge = engine::ui::Button::create("res/quorb/drawer-large.png");
    badge->setPosition(position);
    badge->setScale(kLayout.badgeScale);
    badge->setName(entry.tagName);
    badge->setTag(index);
    const engine::Size size = badge->getContentSize();

    const std::string shown = caption(entry.tagName);
    // The sizes keep their order, all raised alike so that on the badge's scale even the
    // smallest (8) draws at the least readable size.
    const float fontSize = (base::utf8Length(shown) < 7 ? _kind.shortCaptionSize : 8.0f) *
                           TagListDialog::captionRaise();
    engine::ui::Text* text = engine::ui::Text::create(shown, "", fontSize);
    text->setName("caption");
    text->setTextColor(engine::Color4B(0, 0, 0, 255));
    text->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    badge->addChild(text);

    engine::ui::Button* small = engine::ui::Button::create("res/bubblebg-small.png");
    small->setColor(ColorsHelper::fromHex("#F75556"));
    small->setTitleFontName(FONT_REGULAR);
    small->setTitleFontSize(10);
    small->setTitleText("X");
    const engine::Size smallSize = small->getContentSize();
    small->getTitleRenderer()->setPosition(smallSize.width * 0.5f, smallSize.height * 0.5f - 0.3f);
    small->setScale(kLayout.markScale);
    small->setPosition(
        engine::Vec2(size.width - kLayout.markInset, size.height - kLayout.markInset));
    small->setTag(0);
    small->setVisible(false);
    small->setName(entry.tagObjectId);
    small->addClickEventListener([this](engine::Ref* sender) { smallDeleteButtonClicked(sender); });
    badge->addChild(small);

    badge->addTouchEventListener([this](engine::Ref* sender, engine::ui::TouchEventType type) {
        itemTouched(sender, type);
    });
    listView->addChild(badge);
}

void TagListDialog::itemTouched(engine::Ref* sender, engine::ui::TouchEventType type) {
    auto* badge = dynamic_cast<engine::ui::Button*>(sender);
    if (!badge) return;
    if (type == engine::ui::TouchEventType::Began) {
        touchStartTime = engine::Clock::nowSeconds();
        return;
    }
    if (type != engine::ui::TouchEventType::Ended) return;
    if (engine::Clock::nowSeconds() - touchStartTime > 1) {
        // A long press shows or hides the badge's delete button.
        engine::Node* small = badge->getChildByTag(0);
        if (!small) return;
        small->setVisible(!small->isVisible());
        badge->setOpacity(small->isVisible() ? 200 : 250);
        return;
    }
    itemClicked(sender);
}

void TagListDialog::itemClicked(engine::Ref* sender) {
    auto* badge = dynamic_cast<engine::Node*>(sender);
    if (!badge) return;
    const std::string name = badge->getName();
    backend::Analytics::logEvent("USER", _kind.clickParameter, name);
    engine::RefPtr<TagListDialog> keep(this);
    if (tagSelectedCallback) {
        TagSelectedCallback callback = tagSelectedCallback;
        callback(name);
    }
    closeNow();
}

void TagListDialog::smallDeleteButtonClicked(engine::Ref* sender) {
    auto* small = dynamic_cast<engine::Node*>(sender);
    if (!small || !small->getParent()) return;
    backend::Analytics::logEvent("USER", _kind.deleteParameter, small->getName());
    engine::Node* badge = small->getParent();
    const int k = badge->getTag();
    const int n = static_cast<int>(storedEntries().size());
    const int position = n - k - 1;
    // The list may have changed underneath: a position outside it deletes nothing.
    if (k < 0 || position < 0 || position >= n) return;
    engine::RefPtr<TagListDialog> keep(this);
    deleteStoredEntry(static_cast<size_t>(position));
    listView->removeChild(badge);
    if (storedEntries().empty()) deleteAllButton->setVisible(false);
    initItems();
    if (listChangedCallback) {
        std::function<void()> callback = listChangedCallback;
        callback();
    }
}

void TagListDialog::deleteButtonClicked(engine::Ref* sender) {
    backend::Analytics::logEvent("USER", _kind.eraseParameter, "ERASE");
    if (auto* button = dynamic_cast<engine::Node*>(sender)) button->setVisible(false);
    deleteAllStoredEntries();
    initItems();
}

}  // namespace quorb
