#include "dialogs/SelectCategoryDialog.h"
#include "dialogs/SelectTypeDialog.h"
#include "dialogs/SelectTypeTextDialog.h"

#include "dialogs/helpers/DialogFixture.h"
#include "widgets/Bubble.h"

#include "engine/core/KeyCode.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/ui/PageView.h"
#include "engine/ui/TextField.h"

#include <algorithm>
#include <vector>

using namespace quorb;

namespace {

class SelectDialogsTest : public quorb::testing::DialogFixture {
protected:
    // The bubbles of every page, in page order: their tags are the type ids.
    static std::vector<int> shownTypes(SelectTypeDialog* picker) {
        std::vector<int> ids;
        collect(picker->pageView, ids);
        return ids;
    }

    static void collect(engine::Node* node, std::vector<int>& ids) {
        for (engine::Node* child : node->getChildren()) {
            if (auto* bubble = dynamic_cast<Bubble*>(child)) {
                ids.push_back(bubble->getTag());
            } else {
                collect(child, ids);
            }
        }
    }

    static Bubble* bubbleOf(SelectTypeDialog* picker, int typeId) {
        return findTagged<Bubble>(picker->pageView, typeId);
    }

    template <typename T>
    static T* findTagged(engine::Node* node, int tag) {
        for (engine::Node* child : node->getChildren()) {
            if (auto* hit = dynamic_cast<T*>(child); hit && hit->getTag() == tag) return hit;
            if (T* deeper = findTagged<T>(child, tag)) return deeper;
        }
        return nullptr;
    }

    SelectTypeDialog* openPicker() {
        SelectTypeDialog* picker = SelectTypeDialog::create();
        scene->addChild(picker, 800);
        driver->advance(2);
        return picker;
    }

    // Presses a bubble the way a person does: on its page, a tap at its centre.
    void press(SelectTypeDialog* picker, int typeId) {
        Bubble* bubble = bubbleOf(picker, typeId);
        ASSERT_NE(bubble, nullptr) << "no bubble for type " << typeId;
        int page = 0;
        for (size_t p = 0; p < picker->pageView->getPageCount(); ++p) {
            if (findTagged<Bubble>(picker->pageView->getItems()[p], typeId)) page = int(p);
        }
        picker->pageView->setCurrentPageIndex(page);
        driver->advance(2);
        driver->tap(centreOf(bubble));
        driver->advance(2);
    }

    static std::vector<Category> categories(int n) {
        std::vector<Category> list(n);
        for (int i = 0; i < n; ++i) {
            list[i].id = i + 1;
            list[i].name = "cat" + std::to_string(i);
            list[i].enabled = true;
        }
        return list;
    }
};

}  // namespace

TEST_F(SelectDialogsTest, CategoryPagesHoldTwelveAndAChoiceIsReportedOnce) {
    struct Case {
        int categories;
        size_t pages;
        int onLastPage;
    };
    for (const Case c : {Case{0, 1, 0}, Case{12, 1, 12}, Case{13, 2, 1}, Case{24, 2, 12}}) {
        SCOPED_TRACE(c.categories);
        FirebaseData::getInstance()->categories = categories(c.categories);
        SelectCategoryDialog* dialog = SelectCategoryDialog::create();
        scene->addChild(dialog, 1000);
        ASSERT_EQ(dialog->pageView->getPageCount(), c.pages);
        int last = 0;
        for (int i = 0; i < c.categories; ++i) {
            if (findTagged<engine::ui::Button>(dialog->pageView->getItems().back(), i)) ++last;
        }
        EXPECT_EQ(last, c.onLastPage);
        dialog->removeFromParent();
    }

    // A press reports the index and removes the dialog; the frame's closed callback follows.
    FirebaseData::getInstance()->categories = categories(13);
    std::vector<int> chosen;
    int closed = 0;
    SelectCategoryDialog* dialog = SelectCategoryDialog::create();
    scene->addChild(dialog, 1000);
    dialog->runAnimations();
    dialog->setCategoryCallback([&](int category) { chosen.push_back(category); });
    dialog->setClosedCallback([&] { ++closed; });
    driver->advance(10);
    engine::ui::Button* button = findTagged<engine::ui::Button>(dialog->pageView, 4);
    ASSERT_NE(button, nullptr);
    driver->tap(centreOf(button));
    driver->advance(2);
    EXPECT_EQ(chosen, std::vector<int>{4});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(driver->find("//skipButton"), nullptr);

    // Skip reports 1000.
    chosen.clear();
    dialog = SelectCategoryDialog::create();
    scene->addChild(dialog, 1000);
    dialog->runAnimations();
    dialog->setCategoryCallback([&](int category) { chosen.push_back(category); });
    driver->advance(10);
    driver->tap(centreOf(driver->find("//skipButton")));
    driver->advance(2);
    EXPECT_EQ(chosen, std::vector<int>{SelectCategoryDialog::kSkipped});
}

TEST_F(SelectDialogsTest, CategoryChosenAfterTheCatalogueShrankChoosesNothing) {
    FirebaseData::getInstance()->categories = categories(13);
    std::vector<int> chosen;
    SelectCategoryDialog* dialog = SelectCategoryDialog::create();
    scene->addChild(dialog, 1000);
    dialog->runAnimations();
    dialog->setCategoryCallback([&](int category) { chosen.push_back(category); });
    driver->advance(10);
    engine::ui::Button* button = findTagged<engine::ui::Button>(dialog->pageView, 10);
    ASSERT_NE(button, nullptr);
    // A catalogue listener replaces the list while the dialog shows.
    FirebaseData::getInstance()->categories = categories(3);
    driver->tap(centreOf(button));
    driver->advance(2);
    EXPECT_TRUE(chosen.empty());
    EXPECT_NE(driver->find("//skipButton"), nullptr) << "the dialog stays for another choice";
}

TEST_F(SelectDialogsTest, TypesAreFilteredByNameAndTheCustomTypeLeads) {
    SelectTypeDialog* picker = openPicker();
    const std::vector<int> full = shownTypes(picker);
    ASSERT_EQ(full.size(), FirebaseData::getInstance()->types.size());
    EXPECT_EQ(full.front(), 33);
    EXPECT_TRUE(std::is_sorted(full.begin() + 1, full.end()));
    EXPECT_EQ(picker->pageView->getPageCount(), (full.size() + 11) / 12);
    EXPECT_TRUE(engine::Director::getInstance()->isSoftKeyboardVisible());

    // The ids whose names contain `part`, in the order of `order` (the ids shown, or by id).
    auto namesContain = [&](const std::string& part, std::vector<int> order) {
        std::erase_if(order, [&](int id) {
            for (const Type& t : FirebaseData::getInstance()->types) {
                if (t.id == id) return t.name.find(part) == std::string::npos;
            }
            return true;
        });
        return order;
    };
    std::vector<int> byId = full;
    std::sort(byId.begin(), byId.end());

    // Typing narrows what is shown (the custom type stays first); upper case in the field,
    // matched in lower case.
    driver->typeText("m");
    EXPECT_EQ(picker->searchField->getString(), "M");
    EXPECT_EQ(shownTypes(picker), namesContain("m", full));
    EXPECT_EQ(shownTypes(picker).front(), 33);
    driver->typeText("e");
    EXPECT_EQ(shownTypes(picker), namesContain("me", full));
    // A delete filters again from the whole catalogue, sorted by id.
    driver->backspace();
    EXPECT_EQ(shownTypes(picker), namesContain("m", byId));
    driver->typeText("zz");
    EXPECT_TRUE(shownTypes(picker).empty());
    EXPECT_EQ(picker->pageView->getPageCount(), 1u) << "no match leaves one empty page";
    driver->backspace();
    driver->backspace();
    driver->backspace();
    EXPECT_EQ(shownTypes(picker), full) << "the last delete restores the list, custom first";
}

TEST_F(SelectDialogsTest, PreFilterPreTypeAndACatalogueWithoutTheCustomType) {
    SelectTypeDialog* picker = openPicker();
    struct Case {
        int type;
        int page;
    };
    const int lastPage = int(picker->pageView->getPageCount()) - 1;
    for (const Case c :
         {Case{33, 0}, Case{25, 2}, Case{11, 0}, Case{12, 1}, Case{500, lastPage}, Case{-7, 0}}) {
        picker->setPreType(c.type);
        EXPECT_EQ(picker->pageView->getCurrentPageIndex(), c.page) << c.type;
    }

    // Only the mail types: few enough for captions, and the search field is off.
    picker->setPreFilter("mail");
    const std::vector<int> mail = shownTypes(picker);
    EXPECT_EQ(mail, (std::vector<int>{25, 26}));
    EXPECT_FALSE(picker->searchField->isEnabled());
    picker->setPreType(25);  // page 2 does not exist in the filtered list
    EXPECT_EQ(picker->pageView->getCurrentPageIndex(), 0);
    picker->dismiss();
    driver->advance(1);

    // The custom type is found by id: a catalogue without it has no custom entry.
    std::erase_if(FirebaseData::getInstance()->types, [](const Type& t) { return t.id == 33; });
    picker = openPicker();
    const std::vector<int> withoutCustom = shownTypes(picker);
    EXPECT_TRUE(std::is_sorted(withoutCustom.begin(), withoutCustom.end()));
    EXPECT_EQ(std::count(withoutCustom.begin(), withoutCustom.end(), 33), 0);
}

TEST_F(SelectDialogsTest, ChoosingATypeReportsItOnceEvenWhenTheCallbackRemovesThePicker) {
    SelectTypeDialog* picker = openPicker();
    picker->setCustomIconText("BLOG");
    std::vector<std::pair<int, std::string>> chosen;
    int closed = 0;
    engine::WeakRef<SelectTypeDialog> weak(picker);
    // The opener removes the picker itself from its callback, as the edit link dialog's
    // simulated tap does; the picker's own removal after it must be harmless.
    picker->setTypeCallback([&](int id, const std::string& text) {
        chosen.emplace_back(id, text);
        if (SelectTypeDialog* p = weak.get()) p->dismiss();
    });
    picker->setClosedCallback([&] { ++closed; });
    press(picker, 3);
    EXPECT_EQ(chosen, (std::vector<std::pair<int, std::string>>{{3, "BLOG"}}));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(engine::Director::getInstance()->isSoftKeyboardVisible());

    // A type that the catalogue dropped since the pages were built chooses nothing.
    picker = openPicker();
    chosen.clear();
    picker->setTypeCallback(
        [&](int id, const std::string& text) { chosen.emplace_back(id, text); });
    Bubble* bubble = bubbleOf(picker, 4);
    std::erase_if(FirebaseData::getInstance()->types, [](const Type& t) { return t.id == 4; });
    driver->tap(centreOf(bubble));
    driver->advance(2);
    EXPECT_TRUE(chosen.empty());
    EXPECT_NE(picker->getParent(), nullptr);
}

TEST_F(SelectDialogsTest, CustomTextOfSixCharactersCountsDownAndIsReportedOnConfirm) {
    SelectTypeDialog* picker = openPicker();
    picker->setCustomIconText("empty");
    std::vector<std::pair<int, std::string>> chosen;
    picker->setTypeCallback(
        [&](int id, const std::string& text) { chosen.emplace_back(id, text); });
    engine::WeakRef<SelectTypeDialog> weak(picker);
    press(picker, 33);
    ASSERT_TRUE(picker->textDialogOpen);
    auto* dialog = dynamic_cast<SelectTypeTextDialog*>(scene->getChildren().back());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getLocalZOrder(), 1001);
    EXPECT_EQ(dialog->textField->getString(), "") << "\"empty\" is not put into the field";

    driver->typeText("ab");
    EXPECT_EQ(dialog->textField->getString(), "AB");
    EXPECT_EQ(dialog->remainingLabel->getString(), "4 characters left");
    driver->typeText("\xC3\xA9t\xC3\xA9xyz");  // two 2-byte letters: characters count, not bytes
    EXPECT_EQ(dialog->textField->getString(), "AB\xC3\xA9T\xC3\xA9X");
    EXPECT_EQ(dialog->remainingLabel->getString(), "0 characters left");
    driver->backspace();
    EXPECT_EQ(dialog->remainingLabel->getString(), "1 character left");

    // Return confirms: the text reaches the picker, which leaves 0.1 s later.
    driver->key(engine::KeyCode::Enter);
    driver->advance(1);
    EXPECT_EQ(chosen, (std::vector<std::pair<int, std::string>>{{33, "AB\xC3\xA9T\xC3\xA9"}}));
    EXPECT_EQ(picker->customIconText, "AB\xC3\xA9T\xC3\xA9");
    EXPECT_FALSE(weak.expired());
    driver->advanceSeconds(0.15);
    EXPECT_TRUE(weak.expired());
}

TEST_F(SelectDialogsTest, EmptyOrClosedCustomTextKeepsThePickerWithItsKeyboard) {
    SelectTypeDialog* picker = openPicker();
    picker->setCustomIconText("blog");
    int chosen = 0;
    picker->setTypeCallback([&](int, const std::string&) { ++chosen; });
    press(picker, 33);
    auto* dialog = dynamic_cast<SelectTypeTextDialog*>(scene->getChildren().back());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textField->getString(), "BLOG");
    EXPECT_EQ(dialog->remainingLabel->getString(), "2 characters left");

    // The frame's close button reports nothing; the keyboard goes back to the picker's field.
    driver->tap(centreOf(driver->find("//closeButton")));
    driver->advanceSeconds(0.5);
    EXPECT_EQ(chosen, 0);
    EXPECT_FALSE(picker->textDialogOpen);
    EXPECT_TRUE(picker->searchField->isAttachedWithIME());

    // An empty confirmed text changes nothing either.
    press(picker, 33);
    dialog = dynamic_cast<SelectTypeTextDialog*>(scene->getChildren().back());
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 4; ++i) driver->backspace();
    driver->key(engine::KeyCode::Enter);
    driver->advanceSeconds(0.5);
    EXPECT_EQ(chosen, 0);
    EXPECT_NE(picker->getParent(), nullptr);
}

TEST_F(SelectDialogsTest, BackKeyAndAGoneOpenerTakeThePickerAwayAlone) {
    // The opener: a dialog under the picker, as the edit link dialog is.
    BaseDialog* opener = BaseDialog::create();
    scene->addChild(opener, 1000);
    int openerClosed = 0;
    opener->setClosedCallback([&] { ++openerClosed; });
    SelectTypeDialog* picker = SelectTypeDialog::create();
    scene->addChild(picker, 1001);
    picker->setOpener(opener);
    int pickerClosed = 0;
    picker->setClosedCallback([&] { ++pickerClosed; });
    engine::WeakRef<SelectTypeDialog> weak(picker);
    driver->advance(2);

    // The back key closes the picker (as closing the keyboard would); the dialog under it stays.
    driver->key(engine::KeyCode::Back);
    driver->advance(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(pickerClosed, 1);
    EXPECT_EQ(openerClosed, 0);
    EXPECT_NE(opener->getParent(), nullptr);

    // A picker whose opener leaves goes with it at the next frame, and touches reach the scene
    // again.
    picker = SelectTypeDialog::create();
    scene->addChild(picker, 1001);
    picker->setOpener(opener);
    weak = engine::WeakRef<SelectTypeDialog>(picker);
    driver->advance(1);
    opener->removeFromParent();
    driver->advance(2);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(openerClosed, 1);
}

TEST_F(SelectDialogsTest, PickersAsShown) {
    for (const auto& frameSize : quorb::testing::kFrames) {
        SCOPED_TRACE(frameSize.name);
        useFrame(frameSize.size);
        const std::string suffix = std::string("-") + frameSize.name;
        SelectCategoryDialog* categoryDialog =
            open(SelectCategoryDialog::create(), E_DIALOG_SETTINGS);
        screen("select-category" + suffix);
        categoryDialog->removeFromParent();

        // The keyboard's height in frame pixels, as the host reports it: 40 % of the frame.
        DataManager::getInstance()->keyboardHeight = frameSize.size.height * 0.4f;
        SelectTypeDialog* picker = openPicker();
        screen("select-type" + suffix);
        // The panel stands above the keyboard: its bottom at the keyboard's top.
        const float scale = engine::Director::getInstance()->getResolutionScale();
        EXPECT_NEAR(picker->gradientPanel->getPositionY(), frameSize.size.height * 0.4f / scale,
                    0.01);

        press(picker, 33);
        driver->typeText("blog");
        driver->advanceSeconds(0.5);
        screen("select-type-text" + suffix);
        picker->dismiss();
        driver->advance(2);
    }
}
