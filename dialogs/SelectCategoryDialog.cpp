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

// The dialog's geometry: the panel on the visible area, the rest in the content area (the whole
// panel, `contentDrop` lower), the buttons in their rows.
struct CategoryLayout {
    // The panel: the visible width less the margin (wider on tablets), `panelHeight` high.
    float panelMargin;
    float panelHeight = 250;
    float contentDrop = 10;
    // The skip button: centred, its middle `skipY` above the content's bottom.
    float skipY = 7;
    float skipScale = 1.2f;
    // The pages: the visible width wide, the content's height less `pagesHeightInset` high, at
    // (pagesX, pagesY); each page `pageDrop` lower, a column of rows `rowHeight` high.
    float pagesHeightInset = 40;
    float pagesX;
    float pagesY = 20;
    float pageDrop = 20;
    float rowHeight = 50;
    // A row's buttons: their middles at these x and at `buttonY`, each caption's middle at
    // `captionY` on its button.
    float buttonX[kPerRow] = {30, 80, 130};
    float buttonY = 20;
    float buttonScale = 1.1f;
    float captionY = -8;

    static CategoryLayout on(bool tablet) {
        CategoryLayout layout;
        layout.panelMargin = tablet ? 80.0f : 20.0f;
        layout.pagesX = tablet ? 20.0f : 0.0f;
        return layout;
    }
};

}  // namespace

SelectCategoryDialog* SelectCategoryDialog::create() {
    return initAndAutorelease(new SelectCategoryDialog());
}

void SelectCategoryDialog::onDialogStart() {
    useCompactHeader("SELECT CATEGORY");

    const CategoryLayout layout = CategoryLayout::on(QuorbHelper::isTablet());
    placePanel({.margin = layout.panelMargin,
                .height = layout.panelHeight,
                .editPicture = true,
                .contentFillsPanel = true});
    content->setLayoutParameter(RelativeLayoutParameter::create(
        Align::ParentBottomCenterHorizontal, Margin(0, 0, 0, -layout.contentDrop)));
    const engine::Size area = content->getContentSize();

    engine::ui::Button* skip = engine::ui::Button::create("res/icons/category/skip.png");
    skip->setName("skipButton");
    skip->setScale(layout.skipScale);
    skip->setPosition(engine::Vec2(area.width * 0.5f, layout.skipY));
    skip->addClickEventListener([this](engine::Ref*) { skipPressed(); });
    content->addChild(skip);

    pageView = engine::ui::PageView::create();
    pageView->setName("pageView");
    pageView->setDirection(engine::ui::ScrollView::Direction::Horizontal);
    pageView->setIndicatorEnabled(false);
    pageView->setContentSize(
        engine::Size(visibleSize.width, area.height - layout.pagesHeightInset));
    pageView->setPosition(engine::Vec2(layout.pagesX, layout.pagesY));
    pageView->setSwallowTouches(true);
    content->addChild(pageView);

    const std::vector<Category>& categories = FirebaseData::getInstance()->categories;
    const int count = static_cast<int>(categories.size());
    const int pages = std::max(1, (count + kPerPage - 1) / kPerPage);
    const engine::Size pageSize = pageView->getContentSize();
    const engine::Color3B red = ColorsHelper::fromHex(COLOR_RED);
    for (int p = 0; p < pages; ++p) {
        engine::ui::VBox* page = engine::ui::VBox::create(pageSize);
        page->setPosition(engine::Vec2(0, -layout.pageDrop));
        for (int r = 0; r < kPerPage / kPerRow; ++r) {
            engine::ui::Layout* row = engine::ui::Layout::create();
            row->setContentSize(engine::Size(pageSize.width, layout.rowHeight));
            page->addChild(row);
            for (int c = 0; c < kPerRow; ++c) {
                const int index = p * kPerPage + r * kPerRow + c;
                if (index >= count) break;
                const Category& category = categories[index];
                engine::ui::Button* button = engine::ui::Button::create("res/bubblebg.png");
                button->setName("category" + std::to_string(index));
                button->setScale(layout.buttonScale);
                button->setTag(index);
                button->setPosition(engine::Vec2(layout.buttonX[c], layout.buttonY));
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
                caption->setPosition(size.width * 0.5f, layout.captionY);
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
