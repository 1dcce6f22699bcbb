#pragma once

#include "engine/ui/Layout.h"

namespace engine::ui {

// A layout that places its widgets by their RelativeLayoutParameter (Layout::Type::Relative).
class RelativeBox : public Layout {
public:
    static RelativeBox* create() { return initAndAutorelease(new RelativeBox()); }
    static RelativeBox* create(const Size& size) {
        RelativeBox* box = create();
        if (box) box->setContentSize(size);
        return box;
    }

protected:
    RelativeBox() = default;
    bool init() override {
        if (!Layout::init()) return false;
        setLayoutType(Type::Relative);
        return true;
    }
};

}  // namespace engine::ui
