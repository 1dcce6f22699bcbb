#pragma once

#include "engine/ui/Layout.h"

namespace engine::ui {

// A layout that stacks its widgets downwards from its top edge (Layout::Type::Vertical).
class VBox : public Layout {
public:
    static VBox* create() { return initAndAutorelease(new VBox()); }
    static VBox* create(const Size& size) {
        VBox* box = create();
        if (box) box->setContentSize(size);
        return box;
    }

protected:
    VBox() = default;
    bool init() override {
        if (!Layout::init()) return false;
        setLayoutType(Type::Vertical);
        return true;
    }
};

}  // namespace engine::ui
