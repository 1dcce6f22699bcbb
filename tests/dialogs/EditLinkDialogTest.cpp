// The edit link dialog: guessing the network while typing, the type picker over it, testing an
// address through the system's opener, and saving.

#include "dialogs/EditLinkDialog.h"
#include "dialogs/SelectTypeDialog.h"
#include "dialogs/SelectTypeTextDialog.h"

#include "dialogs/helpers/DialogFixture.h"
#include "host/desktop/DesktopOverlay.h"
#include "widgets/Bubble.h"
#include "widgets/GradientBackground.h"

#include "engine/core/KeyCode.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Label.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/PageView.h"
#include "engine/ui/TextField.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

using namespace quorb;

namespace {

constexpr int kFacebook = 1;
constexpr int kInstagram = 3;
constexpr int kMail = 25;
constexpr int kGmail = 26;
constexpr int kPhone = 27;
constexpr int kSms = 28;
constexpr int kCustomType = 33;

class EditLinkDialogTest : public quorb::testing::DialogFixture {
protected:
    void TearDown() override {
        engine::UrlOpener::instance().setOpenerProgram("xdg-open");
        DialogFixture::TearDown();
    }

    // Opened as the edit links scene opens it: at the default z-order, the link set, the
    // opening animation played and the keyboard opened on the edit box.
    EditLinkDialog* openEditor(const Link& link = Link()) {
        EditLinkDialog* dialog = EditLinkDialog::create();
        scene->addChild(dialog);
        dialog->setLink(link);
        dialog->runAnimations();
        dialog->saveCallback = [this](const Link& saved) { this->saved.push_back(saved); };
        driver->advanceSeconds(0.35);
        return dialog;
    }

    static Link linkOf(int type, const std::string& url, const std::string& typeText = "") {
        Link link;
        link.type = type;
        link.url = url;
        link.typeText = typeText;
        return link;
    }

    Bubble* bubble() const { return driver->find<Bubble>("//bubble"); }
    engine::ui::EditBox* input() const {
        return driver->find<engine::ui::EditBox>("//editLinkInput");
    }
    engine::Node* selectText() const { return driver->find("//selectText"); }
    std::string title() const {
        auto* label = dynamic_cast<engine::Label*>(driver->find("//titleLabel"));
        return label ? label->getString() : "<no title>";
    }

    // Replaces the box's text the way a person does: the old text deleted, the new one typed.
    void retype(const std::string& text) {
        // Bounded: a box that has lost the keyboard would never empty.
        for (int i = 0; i < 1000 && !input()->getText().empty(); ++i) driver->backspace();
        ASSERT_TRUE(input()->getText().empty()) << "the edit box takes no keys";
        driver->typeText(text);
    }

    static engine::Vec2 centreOf(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    }

    void tapOn(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        driver->tap(centreOf(node));
        driver->advance(2);
    }

    SelectTypeDialog* openPicker(EditLinkDialog* dialog) {
        tapOn(bubble());
        driver->advance(2);
        return dialog->picker();
    }

    static std::vector<int> shownTypes(engine::Node* node) {
        std::vector<int> ids;
        for (engine::Node* child : node->getChildren()) {
            if (auto* b = dynamic_cast<Bubble*>(child)) {
                ids.push_back(b->getTag());
            } else {
                for (int id : shownTypes(child)) ids.push_back(id);
            }
        }
        return ids;
    }

    // Taps the picker's bubble of a type, on its page.
    void choose(SelectTypeDialog* picker, int typeId) {
        engine::ui::PageView* pages = picker->pageView;
        const std::function<Bubble*(engine::Node*)> find = [&](engine::Node* node) -> Bubble* {
            for (engine::Node* child : node->getChildren()) {
                auto* bubble = dynamic_cast<Bubble*>(child);
                if (bubble && bubble->getTag() == typeId) return bubble;
                if (Bubble* deeper = find(child)) return deeper;
            }
            return nullptr;
        };
        for (size_t p = 0; p < pages->getPageCount(); ++p) {
            if (Bubble* bubble = find(pages->getItems()[p])) {
                pages->setCurrentPageIndex(int(p));
                driver->advance(2);
                tapOn(bubble);
                return;
            }
        }
        ADD_FAILURE() << "no bubble for type " << typeId;
    }

    // An opener that writes each address it is given on a line of a file.
    std::filesystem::path recordOpenedAddresses() {
        const auto log = dataDir / "opened.txt";
        const auto script = dataDir / "opener";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        engine::UrlOpener::instance().setOpenerProgram(script.string());
        return log;
    }

    static std::string contents(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<Link> saved;
};

}  // namespace

TEST_F(EditLinkDialogTest, TypingGuessesTheNetworkOfANewLinkAfterThreeCharacters) {
    EditLinkDialog* dialog = openEditor();
    ASSERT_TRUE(input()->isEditing()) << "the keyboard opens on the edit box";
    const std::string addTitle = QuorbHelper::getLocalizedString("dialog_edit_link_title");
    EXPECT_EQ(title(), addTitle);

    driver->typeText("ann");
    EXPECT_EQ(dialog->connectionFilter, "");
    EXPECT_EQ(bubble()->bubbleType, E_BUBBLE_TYPE_SELECT);
    driver->typeText("a");
    EXPECT_EQ(dialog->connectionFilter, "profile") << "the fourth character starts guessing";

    struct Case {
        std::string text;
        std::string filter;
        int bubbleType;
        std::string title;
    };
    const Case cases[] = {
        // A mail address contains a web address: the catalogue's patterns find its network.
        {"Ann@Example.org", "", kMail, "MAIL LINK"},
        {"ann@gmail.com", "", kGmail, "GMAIL LINK"},
        {"+33612345678", "phone", 0, addTitle},
        // Pasted forms: white space and a final stop around it, a name in front, a scheme that
        // names the kind, a number written with blanks and brackets.
        {" "
         "\xC2\xA0"
         "instagram.com/ann. ",
         "", kInstagram, "INSTAGRAM LINK"},
        {"Ann Smith <ann@gmail.com>", "", kGmail, "GMAIL LINK"},
        {"mailto:ann@example.org?subject=Hi", "mail", kMail, "MAIL LINK"},
        {"tel:+33 6 12 34 56 78", "phone", kPhone, "PHONE LINK"},
        {"+1 (555) 123-4567", "phone", 0, addTitle},
        {"ann.smith_", "profile", 0, addTitle},
        {"https://www.Facebook.com/ann", "", kFacebook, "FACEBOOK LINK"},
        {"instagram.com/ann", "", kInstagram, "INSTAGRAM LINK"},
        // A web address of no known network: the bubble shows type 0.
        {"https://ann.example/blog", "", 0, addTitle},
        // Back to a name: the guess is dropped, bubble and title both.
        {"facebook.com/x", "", kFacebook, "FACEBOOK LINK"},
        {"annsmith", "profile", 0, addTitle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        retype(c.text);
        EXPECT_EQ(dialog->connectionFilter, c.filter);
        EXPECT_EQ(bubble()->linkType, c.bubbleType);
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(dialog->link.type, 0) << "typing never changes the link's own type";
    }
    EXPECT_EQ(bubble()->bubbleType, E_BUBBLE_TYPE_SELECT);
    EXPECT_TRUE(selectText()->isVisible());

    // A known network's address on a new link is saved with that type, as it is to be opened.
    retype("  facebook.com/ann.\n");
    tapOn(driver->find("//saveButton"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].url, "facebook.com/ann");
    EXPECT_EQ(saved[0].type, kFacebook);
    EXPECT_EQ(driver->find("//editLinkInput"), nullptr) << "saving removes the dialog at once";

    // A number is saved as "+" and digits.
    openEditor();
    driver->typeText("+33 (0)6 12 34 56 78");
    tapOn(driver->find("//saveButton"));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].url, "+33612345678");
}

TEST_F(EditLinkDialogTest, AnExistingLinkKeepsItsTypeAndSavesWhatTheBoxHolds) {
    EditLinkDialog* dialog = openEditor(linkOf(kInstagram, "ann"));
    EXPECT_EQ(title(),
              std::string("INSTAGRAM LINK"));
    EXPECT_FALSE(selectText()->isVisible());
    EXPECT_EQ(bubble()->linkType, kInstagram);
    EXPECT_EQ(input()->getText(), "ann");
    EXPECT_EQ(input()->getPlaceHolder(),
              FirebaseData::getInstance()->getTypePlaceholder(kInstagram));

    // A web address of another network changes nothing; a name sets the filter only.
    retype("facebook.com/ann");
    EXPECT_EQ(bubble()->linkType, kInstagram);
    retype("ann.smith");
    EXPECT_EQ(bubble()->linkType, kInstagram);
    EXPECT_EQ(dialog->connectionFilter, "profile");

    // Saving an empty box is not refused: the result has an empty address.
    retype("");
    tapOn(driver->find("//saveButton"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].url, "");
    EXPECT_EQ(saved[0].type, kInstagram);

    // A link without a type but with an address is being updated.
    openEditor(linkOf(0, "ann"));
    EXPECT_EQ(title(), QuorbHelper::getLocalizedString("dialog_edit_link_title_update"));
    EXPECT_TRUE(selectText()->isVisible());
    EXPECT_EQ(input()->getPlaceHolder(),
              QuorbHelper::getLocalizedString("dialog_edit_link_placeholder"));
}

TEST_F(EditLinkDialogTest, ThePickerOffersTheTypesOfTheTypedKindAndItsChoiceIsSaved) {
    EditLinkDialog* dialog = openEditor();
    // A guessed network opens the picker on its page, with every type.
    driver->typeText("ann@example.org");
    SelectTypeDialog* picker = openPicker(dialog);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->pageView->getCurrentPageIndex(), kMail / 12);
    EXPECT_EQ(shownTypes(picker->pageView).size(), FirebaseData::getInstance()->types.size());
    driver->key(engine::KeyCode::Back);
    driver->advance(2);

    // A phone number: only the types reached by a number.
    tapOn(input());
    retype("+33612345678");
    ASSERT_EQ(dialog->connectionFilter, "phone");
    picker = openPicker(dialog);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getParent(), dialog->getParent());
    EXPECT_GT(picker->getLocalZOrder(), dialog->getLocalZOrder());
    EXPECT_EQ(shownTypes(picker->pageView), (std::vector<int>{9, 27, kSms, 29}));
    EXPECT_FALSE(input()->isVisible()) << "the edit box is hidden under the picker";

    choose(picker, kSms);
    driver->advance(2);
    EXPECT_EQ(dialog->picker(), nullptr);
    EXPECT_TRUE(input()->isVisible());
    EXPECT_TRUE(input()->isEditing()) << "the keyboard comes back to the edit box";
    EXPECT_EQ(bubble()->linkType, kSms);
    EXPECT_EQ(dialog->link.type, kSms);
    EXPECT_FALSE(selectText()->isVisible());
    EXPECT_EQ(title(), std::string("SMS LINK"));
    EXPECT_EQ(input()->getPlaceHolder(), FirebaseData::getInstance()->getTypePlaceholder(kSms));

    // A chosen type stays while a web address is typed.
    retype("facebook.com/ann");
    EXPECT_EQ(bubble()->linkType, kSms);
    tapOn(driver->find("//saveButton"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].type, kSms);
}

TEST_F(EditLinkDialogTest, TheCustomTypeCarriesItsTextToTheBubbleAndBackToThePicker) {
    EditLinkDialog* dialog = openEditor();
    SelectTypeDialog* picker = openPicker(dialog);
    ASSERT_NE(picker, nullptr);
    choose(picker, kCustomType);
    ASSERT_TRUE(picker->textDialogOpen);
    driver->typeText("blog");
    driver->key(engine::KeyCode::Enter);
    driver->advanceSeconds(0.2);
    driver->advance(2);
    EXPECT_EQ(dialog->picker(), nullptr);
    EXPECT_EQ(bubble()->linkType, kCustomType);
    EXPECT_EQ(bubble()->typeText, "BLOG");
    EXPECT_TRUE(bubble()->label->isVisible());
    EXPECT_TRUE(input()->isVisible());
    EXPECT_TRUE(input()->isEditing()) << "the keyboard comes back to the edit box";

    // Opening the picker again hands it the text and the page of the custom type.
    picker = openPicker(dialog);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->customIconText, "BLOG");
    EXPECT_EQ(picker->pageView->getCurrentPageIndex(), 0);
    driver->key(engine::KeyCode::Back);
    driver->advance(2);

    tapOn(input());
    driver->typeText("https://ann.example");
    tapOn(driver->find("//saveButton"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].type, kCustomType);
    EXPECT_EQ(saved[0].typeText, "BLOG");
    EXPECT_EQ(saved[0].url, "https://ann.example");
}

TEST_F(EditLinkDialogTest, TheBackKeyClosesThePickerAloneAndThePickerGoesWithTheDialog) {
    EditLinkDialog* dialog = openEditor();
    int closed = 0;
    dialog->setClosedCallback([&] { ++closed; });
    engine::WeakRef<EditLinkDialog> weakDialog(dialog);
    SelectTypeDialog* picker = openPicker(dialog);
    ASSERT_NE(picker, nullptr);
    engine::WeakRef<SelectTypeDialog> weakPicker(picker);

    driver->key(engine::KeyCode::Back);
    driver->advance(2);
    EXPECT_TRUE(weakPicker.expired());
    EXPECT_FALSE(weakDialog.expired());
    EXPECT_NE(dialog->getParent(), nullptr);
    EXPECT_TRUE(input()->isVisible());
    EXPECT_EQ(closed, 0);

    // The dialog leaves while the picker shows (its scene is rebuilt, say): the picker goes too
    // and touches reach the scene again.
    picker = openPicker(dialog);
    ASSERT_NE(picker, nullptr);
    weakPicker = engine::WeakRef<SelectTypeDialog>(picker);
    dialog->removeFromParent();
    driver->advance(2);
    EXPECT_TRUE(weakPicker.expired());
    EXPECT_TRUE(weakDialog.expired());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(engine::Director::getInstance()->isSoftKeyboardVisible());
}

TEST_F(EditLinkDialogTest, TestingHandsTheAddressToTheOpenerOrSaysItCannotBeOpened) {
    const auto log = recordOpenedAddresses();
    openEditor();
    struct Case {
        std::string typed;
        std::string opened;
    };
    const Case cases[] = {
        {"facebook.com/ann", std::string(quorb::testing::kDynamicLink) + "http://facebook.com/ann"},
        {"https://ann.example/blog", "https://ann.example/blog"},
        {"ann@example.org", "mailto:ann@example.org"},
        {"+33612345678", "tel:+33612345678"},
        {"+44 20 7946 0958 ext. 12", "tel:+442079460958,12"},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        retype(c.typed);
        tapOn(driver->find("//testButton"));
        expected += c.opened + "\n";
        EXPECT_TRUE(driver->advanceUntil([&] { return contents(log) == expected; }))
            << contents(log);
    }
    EXPECT_EQ(host->overlay().find("hostToast"), nullptr);

    // A scheme the system does not open: nothing is started, a toast says so, and the dialog
    // stays.
    retype("ftp://http.example.org/file");
    tapOn(driver->find("//testButton"));
    ASSERT_TRUE(driver->advanceUntil([&] { return host->overlay().find("hostToast") != nullptr; }));
    bool saysIt = false;
    for (engine::Node* child : host->overlay().find("hostToast")->getChildren()) {
        auto* label = dynamic_cast<engine::Label*>(child);
        saysIt = saysIt || (label && label->getString() == QuorbHelper::getLocalizedString(
                                                               "dialog_edit_link_test_failed"));
    }
    EXPECT_TRUE(saysIt);
    EXPECT_EQ(contents(log), expected);
    EXPECT_NE(driver->find("//editLinkInput"), nullptr);
}

TEST_F(EditLinkDialogTest, DialogWithAndWithoutThePicker) {
    for (const auto& frame : quorb::testing::kFrames) {
        SCOPED_TRACE(frame.name);
        useFrame(frame.size);
        scene->removeAllChildren();
        scene->addChild(GradientBackground::create());
        EditLinkDialog* dialog = openEditor();
        driver->typeText("facebook.com/ann.smith");
        screen(std::string("edit-link-dialog-guess-") + frame.name);
        const engine::Rect visible = engine::Director::getInstance()->getVisibleRect();
        auto inside = [&](engine::Node* node) {
            const engine::Vec2 at = centreOf(node);
            return visible.containsPoint(at);
        };
        EXPECT_TRUE(inside(driver->find("//saveButton")));
        EXPECT_TRUE(inside(driver->find("//testButton")));
        EXPECT_TRUE(inside(bubble()));

        retype("+33612345678");
        SelectTypeDialog* picker = openPicker(dialog);
        ASSERT_NE(picker, nullptr);
        screen(std::string("edit-link-dialog-picker-") + frame.name);
        driver->key(engine::KeyCode::Back);
        driver->advance(2);
        tapOn(input());
        retype("https://ann.example");
        SelectTypeDialog* all = openPicker(dialog);
        ASSERT_NE(all, nullptr);
        screen(std::string("edit-link-dialog-picker-all-") + frame.name);
        dialog->removeFromParent();
        driver->advance(2);
    }
}

// The frame changes under an open dialog (a window resized, a phone turned): relayout moves the
// panel and its content onto the new visible area; the typed address and the guessed type stay.
// At every size the test and save buttons lie inside the panel and the panel inside the visible
// area, no wider than the height allows.
TEST_F(EditLinkDialogTest, RelayoutKeepsTheTextAndFitsEveryFrame) {
    const engine::Size frames[] = {{960, 640},   {2340, 1080}, {1920, 1080},
                                   {2400, 1080}, {2048, 1536}, {2560, 1600}};
    useFrame(frames[0], Drawing::No);
    EditLinkDialog* dialog = openEditor();
    driver->typeText("facebook.com/ann.smith");
    const int guessed = bubble()->linkType;
    ASSERT_NE(guessed, 0);
    for (const engine::Size& frame : frames) {
        SCOPED_TRACE(std::to_string(int(frame.width)) + "x" + std::to_string(int(frame.height)));
        useFrame(frame, Drawing::No);
        dialog->relayout();
        driver->advance(1);
        const engine::Rect visible = engine::Director::getInstance()->getVisibleRect();
        engine::Node* panel = driver->find("//panel");
        const engine::Rect panelBox = worldBox(panel);
        EXPECT_TRUE(within(panelBox, visible));
        EXPECT_LE(panelBox.size.width, visible.size.height * 460 / 320 + 0.01f);
        EXPECT_NEAR(panelBox.getMidX(), visible.getMidX(), 0.01f);
        for (const char* name : {"testButton", "saveButton", "bubble", "editLinkInput"}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(within(worldBox(driver->find(std::string("//") + name)), panelBox));
        }
        EXPECT_EQ(input()->getText(), "facebook.com/ann.smith");
        EXPECT_EQ(bubble()->linkType, guessed);
    }
}
