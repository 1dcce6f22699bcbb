#pragma once

#include "engine/ui/Layout.h"

namespace engine::ui {

// A layout that stacks its widgets rightwards from its left edge (Layout::Type::Horizontal).
class HBox : public Layout {
public:
    static HBox* create() { return initAndAutorelease(new HBox()); }
    static HBox* create(const Size& size) {
        HBox* box = create();
        if (box) box->setContentSize(size);
        return box;
    }

protected:
    HBox() = default;
    bool init() override {
        if (!Layout::init()) return false;
        setLayoutType(Type::Horizontal);
        return true;
    }
};

}  // namespace engine::ui
