#pragma once

#include "dialogs/BaseDialog.h"

#include <functional>

namespace engine::ui {
class Button;
class PageView;
}  // namespace engine::ui

namespace quorb {

// Picks the category of a new tag: the catalogue's categories as round buttons on pages of 12,
// and a skip button. The category callback gets the category's index in the catalogue's list, or
// 1000 for skip; the dialog then removes itself.
class SelectCategoryDialog : public BaseDialog {
public:
    using CategoryCallback = std::function<void(int category)>;

    static constexpr int kSkipped = 1000;

    static SelectCategoryDialog* create();

    void setCategoryCallback(CategoryCallback callback) { categoryCallback = std::move(callback); }

    void onDialogStart() override;
    void onDialogExit() override {}
    // The grid takes the columns the visible height leaves room for and spreads over the
    // panel's width; the page shown stays.
    void relayout() override;

    CategoryCallback categoryCallback;
    engine::ui::PageView* pageView = nullptr;

protected:
    SelectCategoryDialog() = default;

    void categoryPressed(engine::Ref* sender);
    void skipPressed();

private:
    float gridWidthFor(int columns) const;
    // Calls the callback with `category`, then removes the dialog (once).
    void choose(int category);
    bool _chosen = false;
    engine::ui::Button* _skip = nullptr;
};

}  // namespace quorb
