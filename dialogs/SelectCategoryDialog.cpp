#include "dialogs/SelectCategoryDialog.h"

#include "backend/FirebaseData.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"
#include "widgets/IconTexture.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/PageView.h"
#include "engine/ui/RelativeBox.h"
#include "engine/ui/VBox.h"

#include <algorithm>

namespace quorb {

namespace {
using engine::ui::Margin;
using engine::ui::RelativeLayoutParameter;
using Align = RelativeLayoutParameter::Align;

constexpr int kPerPage = 12;
constexpr int kPerRow = 3;
constexpr float kButtonX[kPerRow] = {30, 80, 130};

}  // namespace

SelectCategoryDialog* SelectCategoryDialog::create() {
    return initAndAutorelease(new SelectCategoryDialog());
}

void SelectCategoryDialog::onDialogStart() {
    useCompactHeader("SELECT CATEGORY");

    const bool tablet = QuorbHelper::isTablet();
    placePanel({.size = engine::Size(panelWidth(tablet ? 80 : 20), 250),
                .editPicture = true,
                .contentFillsPanel = true});
    content->setLayoutParameter(
        RelativeLayoutParameter::create(Align::ParentBottomCenterHorizontal, Margin(0, 0, 0, -10)));
    const engine::Size area = content->getContentSize();

    engine::ui::Button* skip = engine::ui::Button::create("res/icons/category/skip.png");
    skip->setName("skipButton");
    skip->setScale(1.2f);
    skip->setPosition(engine::Vec2(area.width * 0.5f, 7));
    skip->addClickEventListener([this](engine::Ref*) { skipPressed(); });
    content->addChild(skip);

    pageView = engine::ui::PageView::create();
    pageView->setName("pageView");
    pageView->setDirection(engine::ui::ScrollView::Direction::Horizontal);
    pageView->setIndicatorEnabled(false);
    pageView->setContentSize(engine::Size(visibleSize.width, area.height - 40));
    pageView->setPosition(engine::Vec2(tablet ? 20 : 0, 20));
    pageView->setSwallowTouches(true);
    content->addChild(pageView);

    const std::vector<Category>& categories = FirebaseData::getInstance()->categories;
    const int count = static_cast<int>(categories.size());
    const int pages = std::max(1, (count + kPerPage - 1) / kPerPage);
    const engine::Size pageSize = pageView->getContentSize();
    const engine::Color3B red = ColorsHelper::fromHex(COLOR_RED);
    for (int p = 0; p < pages; ++p) {
        engine::ui::VBox* page = engine::ui::VBox::create(pageSize);
        page->setPosition(engine::Vec2(0, -20));
        for (int r = 0; r < kPerPage / kPerRow; ++r) {
            engine::ui::Layout* row = engine::ui::Layout::create();
            row->setContentSize(engine::Size(pageSize.width, 50));
            page->addChild(row);
            for (int c = 0; c < kPerRow; ++c) {
                const int index = p * kPerPage + r * kPerRow + c;
                if (index >= count) break;
                const Category& category = categories[index];
                engine::ui::Button* button = engine::ui::Button::create("res/bubblebg.png");
                button->setName("category" + std::to_string(index));
                button->setScale(1.1f);
                button->setTag(index);
                button->setPosition(engine::Vec2(kButtonX[c], 20));
                button->addClickEventListener([this](engine::Ref* s) { categoryPressed(s); });
                const engine::Size size = button->getContentSize();
                if (engine::Texture* texture = IconTexture::fromDataAddress(category.icon)) {
                    engine::Sprite* icon = engine::Sprite::createWithTexture(texture);
                    icon->setColor(red);
                    icon->setPosition(size.width * 0.5f, size.height * 0.5f);
                    button->addChild(icon);
                }
                engine::Label* caption = engine::Label::createWithTTF(
                    StringHelper::asciiUpper(category.name), FONT_REGULAR, 6);
                caption->setPosition(size.width * 0.5f, -8);
                button->addChild(caption);
                row->addChild(button);
            }
        }
        pageView->addPage(page);
    }
}

void SelectCategoryDialog::categoryPressed(engine::Ref* sender) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node) return;
    // The catalogue's list may have been replaced since the pages were built: an index that is no
    // longer in it chooses nothing.
    const int index = node->getTag();
    if (index < 0 || index >= static_cast<int>(FirebaseData::getInstance()->categories.size())) {
        return;
    }
    choose(index);
}

void SelectCategoryDialog::skipPressed() { choose(kSkipped); }

void SelectCategoryDialog::choose(int category) {
    if (_chosen) return;
    _chosen = true;
    engine::RefPtr<SelectCategoryDialog> keep(this);
    if (categoryCallback) {
        CategoryCallback callback = categoryCallback;
        callback(category);
    }
    closeNow();
}

}  // namespace quorb
