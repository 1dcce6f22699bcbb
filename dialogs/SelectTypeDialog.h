#pragma once

#include "model/Type.h"

#include "engine/core/Layer.h"
#include "engine/core/Math.h"
#include "engine/core/RefPtr.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Event;
class Label;
class LayerColor;
class LayerGradient;
class TouchListener;
struct Touch;
namespace ui {
class PageView;
class TextField;
}  // namespace ui
}  // namespace engine

namespace quorb {

// The full-screen picker of link types: the catalogue's types as link bubbles on pages of 12, in a
// gradient panel above the soft keyboard, with a search field that filters them by name. Not a
// dialog of the dialog frame: it swallows every touch itself.
//
// The opener adds it to its scene, then may call setCustomIconText, setPreFilter and setPreType
// (in that order), and sets the type callback and the closed callback. The picker removes itself
// when a type is chosen, the keyboard is closed or the back key is pressed (which, as on a phone,
// closes the keyboard first: the dialog under the picker does not hear it); dismiss() removes it
// from the opener's side.
class SelectTypeDialog : public engine::Layer {
public:
    // (type id, custom icon text)
    using TypeCallback = std::function<void(int typeId, const std::string& customIconText)>;

    static SelectTypeDialog* create();

    void setCustomIconText(const std::string& text);
    // Offers only the types whose connection text contains `text` (an empty text keeps all) and
    // disables the search field.
    void setPreFilter(const std::string& text);
    // Shows the page of `type` at once: page 0 for the custom type, else type / 12, clamped to the
    // pages there are.
    void setPreType(int type);
    void setTypeCallback(TypeCallback callback) { typeCallback = std::move(callback); }
    void setClosedCallback(std::function<void()> callback) { closedCallback = std::move(callback); }

    // Removes the picker from its parent; harmless when it was removed already.
    void dismiss();
    // Ties the picker to the node that opened it (the edit link dialog): once that node has left
    // the screen or is gone, the picker removes itself at the next frame, so no picker outlives
    // its opener swallowing every touch.
    void setOpener(engine::Node* opener);

    // Places the panel, the search strip and the pages for the visible area as it is now; the
    // page shown and the typed filter stay.
    void relayout();

    void update(float dt) override;
    void onExitTransitionDidStart() override;

    // The picker's own copy of the catalogue's types, in display order.
    std::vector<Type> typeList;
    int selectedType = 0;
    bool textDialogOpen = false;
    std::string customIconText;

    engine::Label* titleLabel = nullptr;
    engine::LayerGradient* gradientPanel = nullptr;
    engine::LayerColor* backgroundLayer = nullptr;
    engine::ui::TextField* searchField = nullptr;
    engine::ui::PageView* pageView = nullptr;

    TypeCallback typeCallback;
    std::function<void()> closedCallback;

protected:
    SelectTypeDialog() = default;
    bool init() override;

    void addPageView();
    // The bubbles of every page in the columns the panel's height leaves room for.
    void layoutPages();
    void iconClicked(engine::Ref* sender);
    void textFieldEvent(engine::Ref* sender, int type);
    void typeTextCallback(const std::string& text);
    bool onTouch(engine::Touch* touch, engine::Event* event);

private:
    // The catalogue's types sorted by id; with `customFirst`, the custom type moved to the front.
    static std::vector<Type> catalogueTypes(bool customFirst);
    // True when the catalogue, as it stands now, still has a type of that id.
    static bool catalogueHasType(int typeId);

    engine::Size _visibleSize;
    engine::Vec2 _visibleOrigin;
    engine::TouchListener* _touchListener = nullptr;
    engine::LayerColor* _strip = nullptr;
    engine::WeakRef<engine::Node> _opener;
    bool _hasOpener = false;
    bool _closedReported = false;
};

}  // namespace quorb
