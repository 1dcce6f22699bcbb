// Every dialog on the six frame shapes: a 3:2 phone, 16:9, 19.5:9 and 20:9 phones, 4:3 and 16:10
// tablets. The panel lies inside the visible area, no wider than its height allows (the category
// grid may take more width), its middle on the visible area's; every button, label and field the
// dialog shows lies inside the panel.

#include "dialogs/AccountDialog.h"
#include "dialogs/EditLinkDialog.h"
#include "dialogs/FavedDialog.h"
#include "dialogs/HistoryDialog.h"
#include "dialogs/SelectCategoryDialog.h"
#include "dialogs/SelectTypeTextDialog.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/ShareTagDialog.h"
#include "dialogs/SignupDialog.h"
#include "dialogs/StatsDialog.h"
#include "dialogs/TagDescriptionDialog.h"
#include "dialogs/helpers/DialogFixture.h"

#include "model/DataManager.h"
#include "model/Tag.h"

#include "engine/render/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"

#include <functional>
#include <string>
#include <vector>

using namespace quorb;

namespace {

class DialogShapesTest : public quorb::testing::DialogFixture {
protected:
    static Tag sampleTag() {
        Tag tag;
        tag.tag = "lunabakery";
        tag.key = "-Kluna";
        tag.counter = 343;
        tag.tagged = 40;
        tag.shared = 12;
        tag.endingDate = 1861920000;
        tag.description = "Bakery in the old town.";
        return tag;
    }

    // The visible nodes a person reads or touches, under `node`: nothing inside a scroll view
    // (it clips them itself).
    static void collect(engine::Node* node, std::vector<engine::Node*>& found) {
        if (!node->isVisible()) return;
        if (dynamic_cast<engine::ui::Button*>(node) || dynamic_cast<engine::Label*>(node) ||
            dynamic_cast<engine::ui::TextField*>(node) || dynamic_cast<engine::ui::EditBox*>(node))
            found.push_back(node);
        if (dynamic_cast<engine::ui::ScrollView*>(node)) return;
        for (engine::Node* child : node->getChildren()) collect(child, found);
    }

    void expectFits(BaseDialog* dialog, const std::string& name, bool mayWiden = false) {
        SCOPED_TRACE(name);
        scene->addChild(dialog, kDialogZOrder);
        dialog->runAnimations();
        driver->advanceSeconds(0.35);
        const engine::Rect visible = engine::Director::getInstance()->getVisibleRect();
        engine::Node* panel = driver->find("//panel");
        ASSERT_NE(panel, nullptr);
        const engine::Rect box = worldBox(panel);
        EXPECT_TRUE(within(box, visible)) << "the panel leaves the visible area";
        EXPECT_NEAR(box.getMidX(), visible.getMidX(), 0.01f);
        if (!mayWiden) EXPECT_LE(box.size.width, visible.size.height * 460 / 320 + 0.01f);
        std::vector<engine::Node*> shown;
        collect(panel, shown);
        for (engine::Node* node : shown) {
            if (node->getContentSize().width <= 0) continue;  // an empty label draws nothing
            EXPECT_TRUE(within(worldBox(node), box))
                << node->getName() << " leaves the panel " << box.getMinX() << "," << box.getMinY()
                << " " << box.size.width << "x" << box.size.height;
        }
        dialog->removeFromParent();
        driver->advance(1);
    }
};

TEST_F(DialogShapesTest, EveryDialogFitsEveryShape) {
    const quorb::testing::FrameSize shapes[] = {
        {"960x640", {960, 640}},     {"1920x1080", {1920, 1080}}, {"2340x1080", {2340, 1080}},
        {"2400x1080", {2400, 1080}}, {"2048x1536", {2048, 1536}}, {"2560x1600", {2560, 1600}},
    };
    const Tag tag = sampleTag();
    signIn();
    for (const char* name : {"lunabakery", "ann", "bob", "carla", "dan"}) {
        Faved saved;
        saved.tagName = name;
        saved.tagObjectId = std::string("-K") + name;
        DataManager::getInstance()->addUserFaved(saved);
        History visited;
        visited.tagName = name;
        visited.tagObjectId = saved.tagObjectId;
        DataManager::getInstance()->addUserHistory(visited);
    }
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        useFrame(shape.size, Drawing::No);
        expectFits(AccountDialog::create(), "account");
        expectFits(SettingsDialog::create(), "settings");
        expectFits(FavedDialog::create(), "faved");
        expectFits(HistoryDialog::create(), "history");
        StatsDialog* stats = StatsDialog::create();
        stats->showDataFor(&tag);
        expectFits(stats, "stats");
        ShareTagDialog* share = ShareTagDialog::create();
        share->setTag(&tag);
        expectFits(share, "share");
        TagDescriptionDialog* description = TagDescriptionDialog::create();
        description->showDataFor(tag);
        expectFits(description, "description");
        SignupDialog* explanation = SignupDialog::create();
        expectFits(explanation, "signup explanation");
        SignupDialog* providers = SignupDialog::create();
        providers->signupButtonPressed(nullptr);
        expectFits(providers, "signup providers");
        expectFits(SelectTypeTextDialog::create(), "type text");
        expectFits(EditLinkDialog::create(), "edit link");
        expectFits(SelectCategoryDialog::create(), "category", true);
    }
}

}  // namespace
