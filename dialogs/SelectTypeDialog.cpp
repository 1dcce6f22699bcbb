#include "dialogs/SelectTypeDialog.h"

#include "backend/FirebaseData.h"
#include "dialogs/DialogColors.h"
#include "dialogs/SelectTypeTextDialog.h"
#include "model/DataManager.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"
#include "widgets/Bubble.h"
#include "widgets/VisibleArea.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/PageView.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Layout.h"

#include <algorithm>

namespace quorb {

namespace {
constexpr int kCustomType = 33;
constexpr int kTypesPerPage = 12;
// With at most this many types each bubble has a caption.
constexpr int kCaptionedTypes = 4;

// The picker's geometry: the gradient panel the visible area above the soft keyboard; in it the
// title `titleBelowTop` under its top, the search strip along its bottom (`stripHeight` high, the
// field `fieldDrop` under its middle), and the pages over the strip: `pagesBottom` above the
// panel's bottom and the panel's height less `pagesHeightInset` high, the page marks along their
// bottom. A page holds 12 types in 4, 6 or 12 columns: the fewest whose rows fit its height in
// cells `cellHeight` high, the columns at most `cellWidth` apart and centred across the width;
// each caption `captionBelow` under its bubble.
struct TypeLayout {
    float titleBelowTop = 15;
    float stripHeight = 24;
    float fieldDrop = 1;
    float pagesBottom = 24;
    float pagesHeightInset = 54;
    float cellWidth = 72;
    float cellHeight = 56;
    float marksHeight = 10;
    float marksGap = 4;
    float marksScale = 0.3f;
    float captionBelow = 25;
};
constexpr int kColumnChoices[] = {4, 6, 12};

const TypeLayout kLayout;

void keepNamesContaining(std::vector<Type>& types, const std::string& text) {
    std::erase_if(types,
                  [&](const Type& type) { return type.name.find(text) == std::string::npos; });
}
}  // namespace

SelectTypeDialog* SelectTypeDialog::create() { return initAndAutorelease(new SelectTypeDialog()); }

std::vector<Type> SelectTypeDialog::catalogueTypes(bool customFirst) {
    std::vector<Type> types = FirebaseData::getInstance()->types;
    std::stable_sort(types.begin(), types.end(),
                     [](const Type& a, const Type& b) { return a.id < b.id; });
    if (customFirst) {
        // The custom type is looked up by its id: a catalogue without it has no custom entry.
        auto custom = std::find_if(types.begin(), types.end(),
                                   [](const Type& type) { return type.id == kCustomType; });
        if (custom != types.end()) std::rotate(types.begin(), custom, custom + 1);
    }
    return types;
}

bool SelectTypeDialog::catalogueHasType(int typeId) {
    const std::vector<Type>& types = FirebaseData::getInstance()->types;
    return std::any_of(types.begin(), types.end(),
                       [&](const Type& type) { return type.id == typeId; });
}

bool SelectTypeDialog::init() {
    if (!Layer::init()) return false;
    engine::Director* director = engine::Director::getInstance();
    _visibleSize = director->getVisibleSize();
    _visibleOrigin = director->getVisibleOrigin();

    _touchListener = engine::TouchListener::create();
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
        return onTouch(touch, event);
    };
    director->getEventDispatcher()->addListener(_touchListener, this);
    engine::KeyListener* keys = engine::KeyListener::create();
    keys->onKeyPressed = [](engine::KeyCode key, engine::Event* event) {
        if (key == engine::KeyCode::Back) event->stopPropagation();
    };
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        if (key != engine::KeyCode::Back) return;
        event->stopPropagation();
        if (textDialogOpen) return;
        engine::Director::getInstance()->setSoftKeyboardVisible(false);
        dismiss();
    };
    director->getEventDispatcher()->addListener(keys, this);
    // A screen of its own for the keyboard's focus, the arrows and the wheel.
    engine::ui::KeyboardFocus::setScope(this, true);

    backgroundLayer = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    addChild(backgroundLayer);

    gradientPanel = engine::LayerGradient::create(engine::Color4B(255, 66, 126, 255),
                                                  engine::Color4B(254, 211, 24, 255),
                                                  engine::Vec2(0.5f, -0.5f));
    addChild(gradientPanel);

    // Dark on the gradient: white on its orange middle is hard to read.
    titleLabel = engine::Label::createWithTTF(QuorbHelper::getLocalizedString("dialog_type_title"),
                                              FONT_REGULAR, 10);
    titleLabel->setTextColor(engine::Color4B(ColorsHelper::fromHex(COLOR_TEXT_DARK), 255));
    gradientPanel->addChild(titleLabel);

    typeList = catalogueTypes(true);

    _strip =
        engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 0, kLayout.stripHeight);
    _strip->setPosition(0, 0);
    gradientPanel->addChild(_strip);
    director->setSoftKeyboardVisible(true);

    searchField = engine::ui::TextField::create(
        QuorbHelper::getLocalizedString("dialog_type_placeholder"), FONT_REGULAR, 10);
    searchField->setPlaceHolderColor(kDialogGreyText);
    searchField->setTextColor(engine::Color4B(0, 0, 0, 255));
    searchField->setTextHorizontalAlignment(engine::TextHAlignment::Center);
    searchField->setTextVerticalAlignment(engine::TextVAlignment::Center);
    searchField->addEventListener([this](engine::Ref* sender, engine::ui::TextField::EventType t) {
        textFieldEvent(sender, static_cast<int>(t));
    });
    _strip->addChild(searchField);
    searchField->attachWithIME();

    relayout();
    addPageView();
    return true;
}

void SelectTypeDialog::relayout() {
    const VisibleArea area = VisibleArea::current();
    _visibleSize = area.size;
    _visibleOrigin = area.origin;
    setPosition(_visibleOrigin);
    backgroundLayer->setContentSize(_visibleSize);

    // The panel fills the screen above the soft keyboard, whose height the host reports in
    // frame pixels.
    const float scale = engine::Director::getInstance()->getResolutionScale();
    const float keyboard = scale > 0 ? DataManager::getInstance()->keyboardHeight / scale : 0.0f;
    const float panelHeight = std::max(0.0f, _visibleSize.height - keyboard);
    gradientPanel->setContentSize(engine::Size(_visibleSize.width, panelHeight));
    gradientPanel->setPosition(0, _visibleSize.height - panelHeight);
    titleLabel->setPosition(_visibleSize.width * 0.5f, panelHeight - kLayout.titleBelowTop);

    _strip->setContentSize(engine::Size(_visibleSize.width, kLayout.stripHeight));
    searchField->setTextAreaSize(_strip->getContentSize());
    searchField->setPosition(_strip->getContentSize().width * 0.5f,
                             _strip->getContentSize().height * 0.5f - kLayout.fieldDrop);
    if (pageView) layoutPages();
}

void SelectTypeDialog::layoutPages() {
    const float panelHeight = gradientPanel->getContentSize().height;
    const engine::Size pageSize(_visibleSize.width,
                                std::max(0.0f, panelHeight - kLayout.pagesHeightInset));
    // The marks under the bubbles, not over them.
    const float gridHeight = std::max(0.0f, pageSize.height - kLayout.marksHeight);
    int columns = kColumnChoices[std::size(kColumnChoices) - 1];
    for (int choice : kColumnChoices) {
        if ((kTypesPerPage / choice) * kLayout.cellHeight <= gridHeight) {
            columns = choice;
            break;
        }
    }
    const int rows = kTypesPerPage / columns;
    const float cellWidth = std::min(kLayout.cellWidth, pageSize.width / columns);
    const float cellHeight = std::min(kLayout.cellHeight, gridHeight / rows);
    const float left = (pageSize.width - columns * cellWidth) * 0.5f;
    const float top = kLayout.marksHeight + (gridHeight + rows * cellHeight) * 0.5f;
    for (engine::ui::Widget* page : pageView->getItems()) {
        page->setContentSize(pageSize);
        int slot = 0;
        for (engine::Node* child : page->getChildren()) {
            auto* bubble = dynamic_cast<Bubble*>(child);
            if (!bubble) continue;
            const float x = left + (slot % columns + 0.5f) * cellWidth;
            const float y = top - (slot / columns + 0.5f) * cellHeight;
            bubble->setPosition(x, y);
            if (engine::Node* caption = page->getChildByName("caption" + std::to_string(slot)))
                caption->setPosition(x, y - kLayout.captionBelow);
            ++slot;
        }
    }
    pageView->setContentSize(pageSize);
    pageView->setPosition(engine::Vec2(0, kLayout.pagesBottom));
    pageView->setIndicatorPositionAsAnchorPoint(
        engine::Vec2(0.5f, pageSize.height > 0 ? kLayout.marksHeight * 0.5f / pageSize.height : 0));
}

void SelectTypeDialog::addPageView() {
    pageView = engine::ui::PageView::create();
    pageView->setDirection(engine::ui::ScrollView::Direction::Horizontal);
    pageView->setIndicatorEnabled(true);
    // The marks side by side: scaled down, they keep a gap between them.
    pageView->setIndicatorSpaceBetweenIndexNodes(kLayout.marksGap);
    pageView->setIndicatorIndexNodesScale(kLayout.marksScale);
    pageView->setIndicatorSelectedIndexColor(ColorsHelper::fromHex(COLOR_RED));
    pageView->setSwallowTouches(true);
    gradientPanel->addChild(pageView);

    const int count = static_cast<int>(typeList.size());
    const int pages = std::max(1, (count + kTypesPerPage - 1) / kTypesPerPage);
    const bool captions = count <= kCaptionedTypes;
    for (int p = 0; p < pages; ++p) {
        engine::ui::Layout* page = engine::ui::Layout::create();
        for (int slot = 0; slot < kTypesPerPage; ++slot) {
            const int index = p * kTypesPerPage + slot;
            if (index >= count) break;
            const Type& type = typeList[index];
            Bubble* bubble = Bubble::create();
            bubble->customColors = false;
            if (type.id == kCustomType)
                bubble->typeText = LocalizedText::text("dialog_type_custom");
            bubble->setLinkType(type.id);
            bubble->setTag(type.id);
            bubble->addClickEventListener([this](engine::Ref* sender) { iconClicked(sender); });
            page->addChild(bubble);
            if (captions) {
                engine::Label* caption = engine::Label::createWithTTF(
                    StringHelper::asciiUpper(type.network), FONT_REGULAR, 7);
                caption->setName("caption" + std::to_string(slot));
                caption->setTextColor(engine::Color4B(ColorsHelper::fromHex(COLOR_TEXT_DARK), 255));
                page->addChild(caption);
            }
        }
        pageView->addPage(page);
    }
    layoutPages();
}

void SelectTypeDialog::setCustomIconText(const std::string& text) { customIconText = text; }

void SelectTypeDialog::setPreFilter(const std::string& text) {
    titleLabel->setString(QuorbHelper::getLocalizedString("dialog_type_title2"));
    std::erase_if(typeList, [&](const Type& type) {
        return type.connection.find(text) == std::string::npos;
    });
    if (pageView) pageView->removeFromParent();
    addPageView();
    searchField->setEnabled(false);
}

void SelectTypeDialog::setPreType(int type) {
    int page = type == kCustomType ? 0 : type / kTypesPerPage;
    const int last = static_cast<int>(pageView->getPageCount()) - 1;
    page = std::clamp(page, 0, std::max(0, last));
    pageView->setCurrentPageIndex(page);
}

void SelectTypeDialog::textFieldEvent(engine::Ref*, int type) {
    using EventType = engine::ui::TextField::EventType;
    switch (static_cast<EventType>(type)) {
        case EventType::InsertText: {
            searchField->setString(StringHelper::asciiUpper(searchField->getString()));
            keepNamesContaining(typeList, StringHelper::asciiLower(searchField->getString()));
            break;
        }
        case EventType::DeleteBackward: {
            const std::string text = StringHelper::asciiLower(searchField->getString());
            typeList = catalogueTypes(text.empty());
            if (!text.empty()) keepNamesContaining(typeList, text);
            break;
        }
        case EventType::DetachWithIME:
            if (!textDialogOpen) dismiss();
            return;
        case EventType::AttachWithIME:
            return;
    }
    if (pageView) pageView->removeFromParent();
    addPageView();
}

void SelectTypeDialog::iconClicked(engine::Ref* sender) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node) return;
    const int id = node->getTag();
    // The choice is checked against the catalogue as it stands now: a listener may have replaced
    // the types since the pages were built.
    if (!catalogueHasType(id)) return;
    engine::RefPtr<SelectTypeDialog> keep(this);  // the callbacks below may remove the picker

    if (id == kCustomType) {
        if (!getParent()) return;
        textDialogOpen = true;
        SelectTypeTextDialog* dialog = SelectTypeTextDialog::create();
        if (!dialog) {
            textDialogOpen = false;
            return;
        }
        if (customIconText != "empty") dialog->setFieldText(customIconText);
        engine::WeakRef<SelectTypeDialog> self(this);
        dialog->setTextCallback([self](const std::string& text) {
            if (SelectTypeDialog* picker = self.get()) picker->typeTextCallback(text);
        });
        // Over the picker, which sits over the dialog that opened it.
        dialog->showOver(getParent(), std::max(kDialogZOrder, getLocalZOrder()) + 1,
                         E_DIALOG_SETTINGS, [self] {
                             if (SelectTypeDialog* picker = self.get()) {
                                 picker->textDialogOpen = false;
                                 if (picker->getParent()) picker->searchField->attachWithIME();
                             }
                         });
        return;
    }

    engine::Director::getInstance()->setSoftKeyboardVisible(false);
    selectedType = id;
    if (typeCallback) {
        TypeCallback callback = typeCallback;
        callback(id, customIconText);
    }
    dismiss();
}

void SelectTypeDialog::typeTextCallback(const std::string& text) {
    if (text.empty()) return;
    selectedType = kCustomType;
    customIconText = text;
    if (typeCallback) {
        engine::RefPtr<SelectTypeDialog> keep(this);
        TypeCallback callback = typeCallback;
        callback(kCustomType, text);
    }
    engine::WeakRef<SelectTypeDialog> self(this);
    runAction(
        engine::Sequence::create(engine::DelayTime::create(0.1f), engine::CallFunc::create([self] {
                                     if (SelectTypeDialog* picker = self.get()) picker->dismiss();
                                 })));
}

bool SelectTypeDialog::onTouch(engine::Touch*, engine::Event*) {
    if (searchField && !textDialogOpen) searchField->attachWithIME();
    return true;
}

void SelectTypeDialog::dismiss() {
    if (getParent()) removeFromParent();
}

void SelectTypeDialog::setOpener(engine::Node* opener) {
    _opener = engine::WeakRef<engine::Node>(opener);
    _hasOpener = opener != nullptr;
    if (_hasOpener) scheduleUpdate();
}

void SelectTypeDialog::update(float) {
    if (!_hasOpener) return;
    engine::Node* opener = _opener.get();
    if (!opener || !opener->isRunning()) {
        _hasOpener = false;
        dismiss();
    }
}

void SelectTypeDialog::onExitTransitionDidStart() {
    Layer::onExitTransitionDidStart();
    if (_closedReported) return;
    _closedReported = true;
    if (closedCallback) {
        std::function<void()> callback = closedCallback;
        callback();
    }
}

}  // namespace quorb
