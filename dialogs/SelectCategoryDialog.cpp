#include "dialogs/SelectCategoryDialog.h"

#include "dialogs/DialogButton.h"

#include "backend/FirebaseData.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "platform/LocalizedText.h"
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

#include <algorithm>

namespace quorb {

namespace {
using engine::ui::Margin;
using engine::ui::RelativeLayoutParameter;
using Align = RelativeLayoutParameter::Align;

constexpr int kPerPage = 12;

// The dialog's geometry. The panel is the visible width less `panelMargin` (more on tablets), at
// most `panelHeight` high (the visible height decides on short frames); its content area is the
// whole panel, `contentDrop` lower. In it, from the bottom: the skip button, `skipAbovePanel`
// over the panel's bottom edge; the pages between it and the header band, each holding a grid of
// 12 categories in 3, 4 or 6 columns: the fewest columns whose rows fit the height, spread over
// the panel's width (the panel widens for 6 columns when the frame allows). A cell is at least
// `cellWidth` wide and `cellHeight` high: the button and its caption under it, which never meets
// the next row.
struct CategoryLayout {
    float panelMargin;
    float panelHeight = 250;
    float contentDrop = 10;
    float skipAbovePanel = 4;
    float skipScale = 1.2f;
    float gridGap = 2;
    float gridInset = 10;
    float cellWidth = 58;
    float cellHeight = 60;
    float buttonScale = 1.1f;
    // The caption's middle this far under the button (in the button's own points).
    float captionY = -8;

    static CategoryLayout on(bool tablet) {
        CategoryLayout layout;
        layout.panelMargin = tablet ? 80.0f : 20.0f;
        return layout;
    }
};

// Columns to try, fewest first: each divides a page of 12.
constexpr int kColumnChoices[] = {3, 4, 6};

}  // namespace

SelectCategoryDialog* SelectCategoryDialog::create() {
    return initAndAutorelease(new SelectCategoryDialog());
}

void SelectCategoryDialog::onDialogStart() {
    useCompactHeader(LocalizedText::text("dialog_category_title"));

    const CategoryLayout layout = CategoryLayout::on(QuorbHelper::isTablet());
    content->setLayoutParameter(RelativeLayoutParameter::create(
        Align::ParentBottomCenterHorizontal, Margin(0, 0, 0, -layout.contentDrop)));

    _skip = engine::ui::Button::create(LocalizedText::picture("res/icons/category/skip.png"));
    _skip->setName("skipButton");
    // At least as high as a finger needs.
    const float skipHeight = _skip->getContentSize().height;
    _skip->setScale(skipHeight > 0 ? std::max(layout.skipScale, kMinTouchSize / skipHeight)
                                   : layout.skipScale);
    _skip->addClickEventListener([this](engine::Ref*) { skipPressed(); });
    content->addChild(_skip);

    pageView = engine::ui::PageView::create();
    pageView->setName("pageView");
    pageView->setDirection(engine::ui::ScrollView::Direction::Horizontal);
    pageView->setIndicatorEnabled(false);
    pageView->setSwallowTouches(true);
    content->addChild(pageView);

    const std::vector<Category>& categories = FirebaseData::getInstance()->categories;
    const int count = static_cast<int>(categories.size());
    const int pages = std::max(1, (count + kPerPage - 1) / kPerPage);
    const engine::Color3B red = ColorsHelper::fromHex(COLOR_RED);
    for (int p = 0; p < pages; ++p) {
        engine::ui::Layout* page = engine::ui::Layout::create();
        for (int i = 0; i < kPerPage; ++i) {
            const int index = p * kPerPage + i;
            if (index >= count) break;
            const Category& category = categories[index];
            engine::ui::Button* button = engine::ui::Button::create("res/bubblebg.png");
            button->setName("category" + std::to_string(index));
            button->setScale(layout.buttonScale);
            button->setTag(index);
            button->addClickEventListener([this](engine::Ref* s) { categoryPressed(s); });
            const engine::Size size = button->getContentSize();
            if (engine::Texture* texture = IconTexture::fromDataAddress(category.icon)) {
                engine::Sprite* icon = engine::Sprite::createWithTexture(texture);
                icon->setColor(red);
                icon->setPosition(size.width * 0.5f, size.height * 0.5f);
                button->addChild(icon);
            }
            // Under the button, beside it in the page: a long name is wider than the button.
            engine::Label* caption = engine::Label::createWithTTF(
                LocalizedText::textOr("category_" + category.name,
                                      StringHelper::asciiUpper(category.name)),
                FONT_REGULAR, 6);
            caption->setName("caption" + std::to_string(index));
            caption->setScale(layout.buttonScale);
            page->addChild(button);
            page->addChild(caption);
        }
        pageView->addPage(page);
    }

    placePanel({.margin = layout.panelMargin,
                .height = layout.panelHeight,
                .editPicture = true,
                .contentFillsPanel = true});
}

float SelectCategoryDialog::gridWidthFor(int columns) const {
    return columns * CategoryLayout::on(QuorbHelper::isTablet()).cellWidth;
}

void SelectCategoryDialog::relayout() {
    const CategoryLayout layout = CategoryLayout::on(QuorbHelper::isTablet());
    // The grid's height, in the panel the visible height allows, decides the columns; the panel
    // then widens as far as six columns need (within the visible width).
    BaseDialog::relayout();
    const float panelHeight = panel->getContentSize().height;
    const float skipHeight = _skip->getContentSize().height * _skip->getScaleY();
    const float skipY = layout.contentDrop + layout.skipAbovePanel + skipHeight * 0.5f;
    const float gridBottom = skipY + skipHeight * 0.5f + layout.gridGap;
    // The content's top lies `contentDrop` under the panel's; the header band covers the rest.
    const float gridTop = panelHeight + layout.contentDrop - kHeaderHeight - layout.gridGap;
    const float gridHeight = std::max(0.0f, gridTop - gridBottom);
    int columns = kColumnChoices[std::size(kColumnChoices) - 1];
    for (int choice : kColumnChoices) {
        if ((kPerPage / choice) * layout.cellHeight <= gridHeight) {
            columns = choice;
            break;
        }
    }
    const float needed = gridWidthFor(columns) + 2 * layout.gridInset;
    if (panel->getContentSize().width < needed) {
        const float width = std::min(needed, visibleSize.width - layout.panelMargin);
        panel->setContentSize(engine::Size(width, panelHeight));
        header->setContentSize(engine::Size(width, header->getContentSize().height));
        titleArea->setContentSize(
            engine::Size(width - kTitleAreaInsetX, titleArea->getContentSize().height));
        titleLabel->setPositionX(titleArea->getContentSize().width * 0.5f);
        content->setContentSize(engine::Size(width, content->getContentSize().height));
        panel->forceDoLayout();
        header->forceDoLayout();
    }
    const engine::Size area = content->getContentSize();

    _skip->setPosition(engine::Vec2(area.width * 0.5f, skipY));

    const engine::Size gridSize(area.width - 2 * layout.gridInset, gridHeight);
    const int rows = kPerPage / columns;
    const float cellWidth = gridSize.width / columns;
    const float cellHeight = std::min(layout.cellHeight, gridHeight / rows);
    // The rows in the middle of the grid's height; a button's middle sits in the upper part of
    // its cell, its caption under it.
    const float top = (gridHeight + rows * cellHeight) * 0.5f;
    for (engine::ui::Widget* page : pageView->getItems()) {
        page->setContentSize(gridSize);
        int i = 0;
        std::vector<engine::ui::Button*> buttons;
        for (engine::Node* child : page->getChildren())
            if (auto* button = dynamic_cast<engine::ui::Button*>(child)) buttons.push_back(button);
        const int count = static_cast<int>(buttons.size());
        for (engine::ui::Button* button : buttons) {
            const int col = i % columns;
            const int row = i / columns;
            // A row not full (the last page's last) is centred too.
            const int inRow = std::min(columns, count - row * columns);
            const float rowLeft = (columns - inRow) * cellWidth * 0.5f;
            const float buttonHalf = button->getContentSize().height * layout.buttonScale * 0.5f;
            const engine::Vec2 at(rowLeft + (col + 0.5f) * cellWidth,
                                  top - row * cellHeight - buttonHalf - layout.gridGap);
            button->setPosition(at);
            if (engine::Node* caption =
                    page->getChildByName("caption" + std::to_string(button->getTag())))
                caption->setPosition(at.x,
                                     at.y - buttonHalf + layout.captionY * layout.buttonScale);
            ++i;
        }
    }
    pageView->setContentSize(gridSize);
    pageView->setPosition(engine::Vec2(layout.gridInset, gridBottom));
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
