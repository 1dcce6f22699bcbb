#include "scenes/EditLinksScene.h"

#include "backend/FirebaseData.h"
#include "backend/FirebaseTags.h"
#include "backend/contract/Analytics.h"
#include "dialogs/AccountDialog.h"
#include "dialogs/EditLinkDialog.h"
#include "dialogs/FavedDialog.h"
#include "dialogs/HistoryDialog.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/ShareTagDialog.h"
#include "dialogs/StatsDialog.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "model/DataManager.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "scenes/HomeScene.h"
#include "scenes/TagCreateScene.h"
#include "widgets/GradientBackground.h"
#include "widgets/IconTexture.h"
#include "widgets/NavigationBar.h"
#include "widgets/QuorbTag.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace quorb {

namespace {

// Strip slots: four badges on one page.
constexpr int kStripSlots = 4;
// Engine tag of the strip's empty badges.
constexpr int kEmptySlotTag = 5;

void setKeyboardVisible(bool visible) {
    engine::Director::getInstance()->setSoftKeyboardVisible(visible);
}

// The settings mark that the badge and the picture view carry: a green disc with the cog.
engine::Sprite* settingsMark() {
    engine::Sprite* mark = engine::Sprite::create("res/bubblebg.png");
    mark->setColor(ColorsHelper::fromHex("#1fbb7e"));
    engine::Sprite* cog = engine::Sprite::create("res/update-settings.png");
    const engine::Size size = mark->getContentSize();
    cog->setPosition(size.width * 0.5f, size.height * 0.5f);
    cog->setScale(2.5f);
    mark->addChild(cog);
    mark->setScale(0.45f);
    return mark;
}

}  // namespace

engine::Scene* EditLinksScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(create());
    return scene;
}

EditLinksScene* EditLinksScene::create() { return initAndAutorelease(new EditLinksScene()); }

bool EditLinksScene::init() {
    if (!DrawerScreen::init()) return false;
    backend::Analytics::logEvent("SCENE", "VISIT", "EDIT LINKS SCENE");
    _layout = EditLinksLayout::on(_visible);
    DataManager* data = DataManager::getInstance();
    tagList = data->userTags;
    // Records that have gone missing from the store's list are not editable.
    std::erase(tagList, nullptr);

    if (GradientBackground* background = GradientBackground::create()) {
        background->paletteIndex = 1;
        background->setName("gradientBackground");
        addChild(background);
    }

    addBarAndDrawer({.title = LocalizedText::text("edit_title"), .closeMark = true});
    leaveOnBackKey();
    setKeyboardVisible(false);

    if (!data->editTagKey.empty()) {
        auto found = std::find_if(tagList.begin(), tagList.end(),
                                  [&](const auto& tag) { return tag->key == data->editTagKey; });
        if (found != tagList.end()) std::iter_swap(tagList.begin(), found);
        data->editTagKey.clear();
    }

    // Without a tag there is nothing to edit: onEnter sends the person on to create one.
    if (!tagList.empty()) displayUserTags();
    scheduleUpdate();
    return true;
}

void EditLinksScene::onEnter() {
    Layer::onEnter();
    // The replacement is asked for once the scene runs: asked for while it is being built, it
    // would be overridden by the replacement that is building it.
    if (tagList.empty()) leaveFor(&TagCreateScene::createScene);
}

Tag* EditLinksScene::mainTag() const { return tagList.empty() ? nullptr : tagList.front().get(); }

engine::ui::Layout* EditLinksScene::mainTagHolder() const {
    return getChildByName<engine::ui::Layout>("mainTagHolder");
}

engine::ui::ScrollView* EditLinksScene::linksContainer() const {
    engine::ui::Layout* holder = mainTagHolder();
    return holder ? holder->getChildByName<engine::ui::ScrollView>("linksContainer") : nullptr;
}

// --- main tag and links ---

void EditLinksScene::displayUserTags() {
    displayMainTag();
    displayOtherTags();
}

void EditLinksScene::displayMainTag() {
    Tag* tag = mainTag();
    if (!tag) return;

    engine::ui::Layout* holder = engine::ui::Layout::create();
    holder->setName("mainTagHolder");
    holder->setContentSize(_layout.holder);
    holder->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    holder->setPosition(_layout.holderCenter);
    holder->setScale(0);
    const engine::Size size = holder->getContentSize();

    QuorbTag* badge = QuorbTag::create();
    badge->setName("mainTag");
    badge->setTagStyle(E_TAG_STYLE_SMALL);
    badge->setTagName(tag->tag);
    badge->tagName = tag->tag;
    badge->tagKey = tag->key;
    badge->setScale(_layout.badgeScale);
    badge->paintColorsOf(*tag);
    const float headY = size.height - _layout.headBelowTop;
    badge->setPosition(engine::Vec2(size.width * 0.5f - _layout.badgeLeftOfMiddle, headY));
    badge->addClickEventListener([this](engine::Ref*) { showTagOptions(); });
    engine::Sprite* mark = settingsMark();
    mark->setPosition(_layout.badgeMark);
    badge->addChild(mark, 10);
    holder->addChild(badge);

    engine::ui::Button* category = engine::ui::Button::create("res/bubblebg.png");
    category->setName("categoryButton");
    category->setColor(ColorsHelper::fromHex(COLOR_CYAN));
    const int index = tag->category == 1000 ? 0 : tag->category;
    const std::vector<Category>& categories = FirebaseData::getInstance()->categories;
    // An index the catalogue does not have, or an icon that is not a picture, leaves the button
    // plain.
    if (index >= 0 && index < static_cast<int>(categories.size())) {
        if (engine::Texture* texture = IconTexture::fromDataAddress(categories[index].icon)) {
            engine::Sprite* icon = engine::Sprite::createWithTexture(texture);
            icon->setName("categoryIcon");
            const engine::Size button = category->getContentSize();
            icon->setPosition(button.width * 0.5f, button.height * 0.5f);
            category->addChild(icon);
        }
    }
    category->setPosition(engine::Vec2(_layout.sideInset, headY));
    holder->addChild(category);

    engine::ui::Button* save = engine::ui::Button::create("res/bubblebg.png");
    save->setName("saveTagButton");
    save->setColor(ColorsHelper::fromHex(COLOR_GREEN));
    save->setTitleFontName(FONT_REGULAR);
    save->setTitleFontSize(8);
    save->setTitleText(QuorbHelper::getLocalizedString("edit_save"));
    save->setPosition(engine::Vec2(size.width - _layout.sideInset, headY));
    save->addClickEventListener([this](engine::Ref* s) { saveButtonClicked(s); });
    holder->addChild(save);

    addChild(holder);
    displayMainTagImage(holder);
    displayMainTagLinks(holder);
    holder->runAction(engine::ScaleTo::create(0.1f, 1.0f));
}

void EditLinksScene::displayMainTagLinks(engine::ui::Layout* holder) {
    Tag* tag = mainTag();
    if (!holder || !tag) return;
    const engine::Size holderSize = holder->getContentSize();

    engine::ui::ScrollView* view = engine::ui::ScrollView::create();
    view->setName("linksContainer");
    view->setDirection(engine::ui::ScrollView::Direction::Vertical);
    view->setBackGroundImage("res/bottomInfoBgWhite.png");
    view->setBackGroundImageScale9Enabled(true);
    view->setScrollBarEnabled(false);
    float height = holderSize.height - _layout.listHeightInset;
    // An option panel that stays open across the rebuild keeps its share of the height.
    if (tagOptionsOpen || imageOptionsOpen) height -= kOptionsPanelHeight;
    view->setContentSize(
        engine::Size(holderSize.width - 2 * _layout.listInset, std::max(0.0f, height)));
    view->setPosition(engine::Vec2(_layout.listInset, _layout.listInset));

    const std::vector<Link> links = tag->links;
    const int count = static_cast<int>(links.size());
    EditLinkItem* newest = nullptr;
    for (int i = 0; i < count; ++i) {
        EditLinkItem* item = EditLinkItem::create();
        item->setTag(i);
        item->color1 = tag->color1;
        item->color2 = tag->color2;
        item->color3 = tag->color3;
        item->color4 = tag->color4;
        item->customColors = tag->customColorsEnabled;
        item->setup(links[i]);
        engine::WeakRef<EditLinkItem> weakItem(item);
        item->actionCallback = [this, weakItem](E_EDIT_LINK_WHICH which) {
            if (EditLinkItem* row = weakItem.get()) linkItemAction(row, which);
        };
        if (openNewLinkEditor && i == count - 1) newest = item;
        view->addChild(item);
    }
    if (count < kMaxLinks) {
        EditLinkItem* add = EditLinkItem::create();
        add->setTag(count);
        add->setupEmpty();
        add->actionCallback = [this](E_EDIT_LINK_WHICH which) { addItemAction(which); };
        view->addChild(add);
    }
    layoutLinkRows(view);
    holder->addChild(view);

    if (openNewLinkEditor) {
        openNewLinkEditor = false;
        // The newest row asks for its own editor, as a press on its address would.
        if (newest) newest->linkPreviewPressed();
    }
}

void EditLinksScene::layoutLinkRows(engine::ui::ScrollView* view) {
    engine::Node* inner = view->getInnerContainer();
    int rows = 0;
    for (engine::Node* child : inner->getChildren())
        if (dynamic_cast<EditLinkItem*>(child)) rows = std::max(rows, child->getTag() + 1);
    // The container holds every row with the same margin below the last as above the first, so
    // that a list taller than the view scrolls to each of them.
    const engine::Size viewSize = view->getContentSize();
    const float needed = rows > 0 ? kRowPitch * rows + 2 * kFirstRowOffset - kRowPitch : 0;
    view->setInnerContainerSize(engine::Size(viewSize.width, needed));
    const float innerHeight = view->getInnerContainerSize().height;
    for (engine::Node* child : inner->getChildren()) {
        if (!dynamic_cast<EditLinkItem*>(child)) continue;
        child->setPosition(engine::Vec2(
            _layout.rowX, innerHeight - kFirstRowOffset - kRowPitch * child->getTag()));
    }
    view->jumpToTop();
}

void EditLinksScene::resizeLinksContainer(float delta) {
    engine::ui::ScrollView* view = linksContainer();
    if (!view) return;
    const engine::Size size = view->getContentSize();
    // The container keeps its bottom edge; its top edge moves.
    view->setContentSize(engine::Size(size.width, std::max(0.0f, size.height + delta)));
    // A container that grew with the view is cut back to its rows.
    view->setInnerContainerSize(engine::Size(size.width, 0));
    layoutLinkRows(view);
}

void EditLinksScene::rebuildLinkList() {
    engine::ui::Layout* holder = mainTagHolder();
    if (!holder) return;
    if (engine::ui::ScrollView* view = linksContainer()) view->removeFromParent();
    displayMainTagLinks(holder);
}

void EditLinksScene::addItemAction(E_EDIT_LINK_WHICH which) {
    if (which != E_EDIT_LINK_CREATE || _swapping || isLeaving()) return;
    Tag* tag = mainTag();
    if (!tag || static_cast<int>(tag->links.size()) >= kMaxLinks) return;
    // The new link's key is made on the spot, so the answer comes before the call returns.
    DataManager::getInstance()->createLink(
        tag->key, boundTo<bool>(this, [](EditLinksScene* self, bool success) {
            if (!success) return;
            self->openNewLinkEditor = true;
            self->rebuildLinkList();
        }));
}

void EditLinksScene::linkItemAction(EditLinkItem* item, E_EDIT_LINK_WHICH which) {
    Tag* tag = mainTag();
    // During a swap the rows on screen are those of the former main tag.
    if (!tag || _swapping || isLeaving()) return;
    DataManager* data = DataManager::getInstance();
    switch (which) {
        case E_EDIT_LINK_DELETE: {
            hidePressedContainers();
            const std::string linkKey = item->link.key;
            data->deleteLink(tag->key, linkKey);
            rebuildLinkList();
            break;
        }
        case E_EDIT_LINK_ENABLE:
            hidePressedContainers();
            data->updateLink(tag->key, item->link);
            break;
        case E_EDIT_LINK_OPEN: {
            hidePressedContainers();
            EditLinkDialog* dialog = EditLinkDialog::create();
            if (!dialog) return;
            dialog->setLink(item->link);
            engine::WeakRef<EditLinkItem> weakItem(item);
            dialog->saveCallback = [this, weakItem](const Link& saved) {
                if (EditLinkItem* row = weakItem.get()) linkSaved(row, saved);
            };
            openDialog(dialog, kOwnHeader);
            break;
        }
        default:
            break;
    }
}

void EditLinksScene::linkSaved(EditLinkItem* item, const Link& saved) {
    Tag* tag = mainTag();
    if (!tag) return;
    DataManager* data = DataManager::getInstance();
    item->setUrl(saved.url);
    if (!saved.enabled && !saved.url.empty()) {
        item->setEnabled(true);
        data->updateLink(tag->key, item->link);
    }
    if (saved.url.empty()) {
        item->setEnabled(false);
        data->updateLink(tag->key, item->link);
    }
    item->setLinkType(saved.type, saved.typeText);
    data->updateLink(tag->key, item->link);
}

void EditLinksScene::displayOtherTags() {
    _drawer->bottomGuard = true;

    engine::ui::PageView* strip = engine::ui::PageView::create();
    strip->setName("pageViewController");
    strip->setDirection(engine::ui::ScrollView::Direction::Horizontal);
    strip->setIndicatorEnabled(false);
    strip->setBackGroundImage("res/bottomInfoBgWhite.png");
    strip->setBackGroundImageScale9Enabled(true);
    strip->setContentSize(_layout.strip.size);
    strip->setPosition(_layout.strip.origin);
    addChild(strip);

    engine::ui::Layout* page = engine::ui::Layout::create();
    page->setContentSize(strip->getContentSize());
    const float y = page->getContentSize().height * 0.5f;
    for (int slot = 1; slot <= kStripSlots; ++slot) {
        const float x = slot * _layout.slotPitch - _layout.slotBack;
        QuorbTag* badge = QuorbTag::create();
        if (slot < static_cast<int>(tagList.size())) {
            const Tag& tag = *tagList[slot];
            badge->setTagStyle(E_TAG_STYLE_SMALL);
            badge->setTagName(tag.tag);
            badge->tagName = tag.tag;
            badge->tagKey = tag.key;
            badge->setOpacity(255);
            badge->paintColorsOf(tag);
            engine::WeakRef<QuorbTag> weakBadge(badge);
            badge->addClickEventListener([this, weakBadge](engine::Ref*) {
                if (QuorbTag* pressed = weakBadge.get()) swapTags(pressed);
            });
        } else {
            badge->setTagStyle(E_TAG_STYLE_EMPTY);
            badge->setTagName("");
            badge->setTag(kEmptySlotTag);
            badge->addClickEventListener(
                [this](engine::Ref*) { leaveFor(&TagCreateScene::createScene); });
        }
        badge->setName("slot" + std::to_string(slot));
        badge->setPosition(engine::Vec2(x, y));
        page->addChild(badge);
    }
    strip->addPage(page);
    strip->setCurrentPageIndex(0);
}

void EditLinksScene::swapTags(QuorbTag* badge) {
    Tag* current = mainTag();
    if (!badge || !current || _swapping || isLeaving()) return;
    _swapping = true;

    if (engine::ui::Layout* holder = mainTagHolder()) {
        // The old holder goes when its scale reaches 0; a new one shows the new main tag.
        holder->setName("");
        engine::WeakRef<engine::ui::Layout> weakHolder(holder);
        holder->runAction(engine::Sequence::create(
            engine::ScaleTo::create(0.1f, 0.0f), engine::CallFunc::create([this, weakHolder] {
                engine::RefPtr<EditLinksScene> keep(this);
                if (engine::ui::Layout* old = weakHolder.get()) old->removeFromParent();
                displayMainTag();
                _swapping = false;
            })));
    } else {
        _swapping = false;
    }

    auto found = std::find_if(tagList.begin(), tagList.end(), [&](const auto& tag) {
        return tag->tag == badge->shownName && tag->key == badge->tagKey;
    });

    badge->setTagName(current->tag);
    badge->tagName = current->tag;
    badge->tagKey = current->key;
    badge->paintColorsOf(*current);
    badge->runChangeAnimation(255);

    if (found != tagList.end()) std::iter_swap(tagList.begin(), found);

    pictureShown = false;
    downloadPending = false;
    panels = {};
}

void EditLinksScene::saveButtonClicked(engine::Ref*) {
    Tag* tag = mainTag();
    if (!tag || isLeaving()) return;
    ShareTagDialog* dialog = ShareTagDialog::create();
    if (!dialog) return;
    dialog->setTag(tag);
    const std::string name = tag->tag;
    openDialog(dialog, kOwnHeader, [this, name] { openHomeWithSearch(name); });
}

// --- navigation ---

void EditLinksScene::navQuorbPressed() {
    if (Tag* tag = mainTag()) openHomeWithSearch(tag->tag);
}

void EditLinksScene::discoverTag() {
    leaveFor(&HomeScene::createScene, [] { DataManager::getInstance()->discoverOnHome = true; });
}

void EditLinksScene::tagDeleted() {
    leaveFor(DataManager::getInstance()->userTags.empty() ? &TagCreateScene::createScene
                                                          : &EditLinksScene::createScene);
}

}  // namespace quorb
