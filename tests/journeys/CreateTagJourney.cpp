// A person creates a tag with a category from the tag creation scene the splash leads them to,
// edits it in the edit links scene (its links, colours, picture and description), renames and
// shares it, and a second person signed in on the same device finds it by its new name.

#include "helpers/Journey.h"

#include "backend/FirebaseData.h"
#include "dialogs/EditLinkDialog.h"
#include "dialogs/ShareTagDialog.h"
#include "dialogs/TagDescriptionDialog.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "host/desktop/DesktopOverlay.h"
#include "platform/StringHelper.h"
#include "scenes/EditLinksScene.h"
#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"
#include "widgets/ColorPickerView.h"
#include "widgets/EditLinkItem.h"
#include "widgets/QuorbTag.h"

#include <algorithm>
#include <filesystem>

namespace quorb::testing {
namespace {

namespace fs = std::filesystem;
using CreateTag = Journey;

// The catalogue's mail type of one provider, which the editor guesses from such an address.
constexpr int kGmail = 26;
const engine::Color3B kBlue(81, 162, 232);

// The tags in the database named `name`, by key.
std::vector<std::string> keysNamed(AppHarness& app, const std::string& name) {
    std::vector<std::string> keys;
    const backend::Variant tags = app.get("/tags");
    for (const auto& [key, value] : tags.mapValue())
        if (value["tag"].stringValue() == name) keys.push_back(key);
    return keys;
}

// Types a free name into the creation scene's field and waits for its check: the button shows.
void typeFreeName(AppHarness& app, const std::string& name) {
    auto* scene = app.layer<TagCreateScene>();
    ASSERT_NE(scene, nullptr);
    engine::Director* director = engine::Director::getInstance();
    if (!director->getTextInput() || !director->isSoftKeyboardVisible()) app.tap("//textField");
    ASSERT_TRUE(director->isSoftKeyboardVisible());
    for (char c : name) {
        app.type(std::string(1, c));
        app.advance(2);
    }
    auto* button = dynamic_cast<engine::ui::Button*>(scene->getChildByName("createButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(app.advanceUntil([&] { return button->isVisible(); })) << name << " is free";
    app.advanceSeconds(0.3);
    app.tap(app.centreOf(button));
}

// The edit links scene as a person works it: its rows, its panels, its dialogs.
struct Editor {
    AppHarness& app;

    EditLinksScene* scene() const { return app.layer<EditLinksScene>(); }
    engine::ui::Layout* holder() const { return app.find<engine::ui::Layout>("mainTagHolder"); }
    engine::Node* panel(const std::string& name) const {
        return holder() ? holder()->getChildByName(name) : nullptr;
    }
    // The rows from the top, the add row (if any) last.
    std::vector<EditLinkItem*> rows() const {
        std::vector<EditLinkItem*> out;
        auto* list = app.find<engine::ui::ScrollView>("mainTagHolder/linksContainer");
        if (!list) return out;
        for (engine::Node* child : list->getInnerContainer()->getChildren())
            if (auto* item = dynamic_cast<EditLinkItem*>(child)) out.push_back(item);
        std::sort(out.begin(), out.end(),
                  [](auto* a, auto* b) { return a->getTag() < b->getTag(); });
        return out;
    }
    // A tap on the node, the list it is in first dragged until it shows.
    void tapOn(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        dragIntoView(app, node);
        app.tap(app.centreOf(node));
        app.advance(2);
    }
    template <typename T>
    T* dialog() const {
        if (EditLinksScene* s = scene())
            for (engine::Node* child : s->getChildren())
                if (auto* d = dynamic_cast<T*>(child)) return d;
        return nullptr;
    }
    // Types an address into the open link editor, key by key as a person does, and saves it.
    void saveAddress(const std::string& address) {
        EditLinkDialog* editor = dialog<EditLinkDialog>();
        ASSERT_NE(editor, nullptr);
        app.advanceSeconds(0.5);
        auto* input = app.find<engine::ui::EditBox>("//editLinkInput");
        ASSERT_NE(input, nullptr);
        tapOn(input);
        while (!input->getText().empty()) app.backspace();
        for (char c : address) app.type(std::string(1, c));
        ASSERT_EQ(input->getText(), address);
        tapOn(app.find("//saveButton"));
        app.advanceSeconds(0.5);
    }
    void pressBadge() { tapOn(app.find("mainTagHolder/mainTag")); }
    void pressButton(const std::string& panelName, const std::string& title) {
        engine::Node* p = panel(panelName);
        ASSERT_NE(p, nullptr) << panelName;
        for (engine::Node* child : p->getChildren())
            if (auto* b = dynamic_cast<engine::ui::Button*>(child))
                if (b->getName() == "updateButton" && b->getTitleText() == title) return tapOn(b);
        FAIL() << "no button " << title;
    }
    // Taps a colour picker of a panel and answers the host's chooser with the palette's colour
    // `index`; gives that colour.
    std::string chooseColour(const std::string& panelName, const std::string& picker, int index) {
        engine::Node* p = panel(panelName);
        auto* view = p ? p->getChildByName<ColorPickerView>(picker) : nullptr;
        EXPECT_NE(view, nullptr) << picker;
        if (!view) return "";
        const std::string colour = DesktopOverlay::palette(view->getCurrentColor())[index];
        app.scriptColour(index);
        tapOn(view->getColorButton());
        app.advance(2);
        return colour;
    }
    bool stored(const std::string& path, const backend::Variant& value) {
        return app.advanceUntil([&] { return app.get(path) == value; });
    }
};

TEST_P(CreateTag, EditedRenamedSharedAndFoundByASecondPerson) {
    HarnessOptions options = device();
    options.users = {kAlice, kBruno};
    options.deployment.shareBaseAddress = "https://share.example/";
    app = std::make_unique<AppHarness>(options);
    const std::string alice = app->signIn(kAlice);
    DataManager::getInstance()->setIntroVisited(true);
    app->relaunch();
    app->relaunch();
    ASSERT_NE(app->waitForLayer<TagCreateScene>(), nullptr)
        << "signed in without a tag, the third launch creates one";
    ASSERT_TRUE(app->waitForCatalogue());
    app->advanceSeconds(0.3);
    // The local store of this run (a relaunch makes a new one).
    DataManager* data = DataManager::getInstance();

    // The name, the create button, the category: the new tag with the category's links, all
    // without an address yet, and so not switched on.
    ASSERT_NO_FATAL_FAILURE(typeFreeName(*app, "alicebakes"));
    app->advanceSeconds(0.4);
    ASSERT_NE(app->find("//category0"), nullptr) << "the category choice";
    app->frame(shot("category"));
    ASSERT_TRUE(app->tap("//category0"));
    ASSERT_NE(app->waitForLayer<EditLinksScene>(), nullptr);
    const std::vector<std::string> keys = keysNamed(*app, "alicebakes");
    ASSERT_EQ(keys.size(), 1u);
    const std::string key = keys[0];
    const std::string tagPath = "/tags/" + key;
    EXPECT_EQ(app->get(tagPath + "/ownerKey").stringValue(), alice);
    EXPECT_EQ(app->get(tagPath + "/category").toInt64(), 0);
    const std::vector<int> types =
        StringHelper::splitInt(FirebaseData::getInstance()->categories[0].types, ",");
    ASSERT_GE(types.size(), 2u);
    ASSERT_LT(types.size(), size_t(EditLinksScene::kMaxLinks)) << "room for one more";
    EXPECT_TRUE(app->advanceUntil(
        [&] { return app->get(tagPath + "/links").mapValue().size() == types.size(); }));
    EXPECT_EQ(app->get(tagPath + "/enabled"), backend::Variant(false));

    Editor edit{*app};
    app->advanceSeconds(0.3);
    ASSERT_NE(edit.scene(), nullptr);
    Tag* tag = edit.scene()->mainTag();
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(tag->key, key);
    std::vector<EditLinkItem*> rows = edit.rows();
    ASSERT_EQ(rows.size(), types.size() + 1) << "the category's links and the add row";

    // The first link given an address: switched on, and the tag with it.
    const std::string first = rows[0]->link.key;
    edit.tapOn(rows[0]->addressField);
    ASSERT_NO_FATAL_FAILURE(edit.saveAddress("alicebakes.example"));
    EXPECT_TRUE(
        edit.stored(tagPath + "/links/" + first + "/url", backend::Variant("alicebakes.example")));
    EXPECT_EQ(app->get(tagPath + "/links/" + first + "/type").toInt64(), types[0]);
    EXPECT_EQ(app->get(tagPath + "/links/" + first + "/enabled"), backend::Variant(true));
    EXPECT_TRUE(edit.stored(tagPath + "/enabled", backend::Variant(true)));

    // A link added from the add row; its type is the one the editor guesses from the address.
    edit.tapOn(edit.rows().back()->addressField);
    ASSERT_EQ(tag->links.size(), types.size() + 1);
    const std::string added = tag->links.back().key;
    ASSERT_NE(edit.dialog<EditLinkDialog>(), nullptr) << "the new link's editor opens at once";
    ASSERT_NO_FATAL_FAILURE(edit.saveAddress("alicebakes@gmail.com"));
    EXPECT_TRUE(edit.stored(tagPath + "/links/" + added + "/type", backend::Variant(kGmail)));
    EXPECT_EQ(app->get(tagPath + "/links/" + added + "/url"),
              backend::Variant("alicebakes@gmail.com"));
    EXPECT_EQ(app->get(tagPath + "/links/" + added + "/enabled"), backend::Variant(true));

    // The first link switched off, the second (still without an address) deleted.
    edit.tapOn(edit.rows()[0]->enableButton);
    EXPECT_TRUE(edit.stored(tagPath + "/links/" + first + "/enabled", backend::Variant(false)));
    const std::string second = edit.rows()[1]->link.key;
    edit.tapOn(edit.rows()[1]->deleteButton);
    EXPECT_TRUE(edit.stored(tagPath + "/links/" + second, backend::Variant()));
    EXPECT_EQ(app->get(tagPath + "/links").mapValue().size(), types.size());
    EXPECT_EQ(app->get(tagPath + "/enabled"), backend::Variant(true)) << "the added link is on";

    // Colours, through the badge's options and the host's colour chooser.
    edit.pressBadge();
    ASSERT_NO_FATAL_FAILURE(edit.pressButton("tagEditContainer", "TAG COLORS"));
    const std::string left = edit.chooseColour("tagEditContainer", "leftColorPicker", 1);
    const std::string top = edit.chooseColour("tagEditContainer", "topColorPicker", 2);
    ASSERT_FALSE(left.empty());
    EXPECT_TRUE(edit.stored(tagPath + "/color1", backend::Variant(left)));
    EXPECT_TRUE(edit.stored(tagPath + "/color2", backend::Variant(top)));
    EXPECT_EQ(app->get(tagPath + "/customColorsEnabled"), backend::Variant(true));
    app->frame(shot("colours"));
    edit.pressBadge();

    // A picture: the view goes to the host's picker, the pick is uploaded and shown.
    const fs::path picked = app->dataDir() / "picked.png";
    {
        std::vector<uint8_t> rgba(96 * 96 * 4);
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgba[i] = kBlue.r, rgba[i + 1] = kBlue.g, rgba[i + 2] = kBlue.b, rgba[i + 3] = 255;
        const std::vector<uint8_t> png = engine::Image(96, 96, std::move(rgba)).encodePng();
        std::ofstream(picked, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    app->setPickedPicture(picked);
    edit.tapOn(app->find("mainTagHolder/layout"));
    ASSERT_TRUE(app->advanceUntil([&] {
        EditLinksScene* s = edit.scene();
        return s && s->pictureShown && !s->uploadPending && !s->downloadPending;
    }));
    EXPECT_TRUE(fs::exists(app->dataDir() / "storage" / "tags" / (key + ".png")));
    EXPECT_TRUE(edit.stored(tagPath + "/tagImage", backend::Variant(tag->tagImage)));
    EXPECT_FALSE(tag->tagImage.empty());
    EXPECT_EQ(app->get(tagPath + "/tagImageMobile"), backend::Variant(true));
    {
        auto* image = app->find<engine::Sprite>("mainTagHolder/layout/imageView");
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->getTexture(), nullptr);
        const engine::Image& pixels = image->getTexture()->getImage();
        const uint32_t p = pixels.pixelAt(pixels.width() / 2, pixels.height() / 2);
        EXPECT_EQ(engine::Color3B(uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8)), kBlue);
    }
    app->advanceSeconds(0.3);  // the rebuilt holder grows in
    app->frame(shot("picture"));

    // A description, from the options' bio button.
    edit.pressBadge();
    ASSERT_NO_FATAL_FAILURE(edit.pressButton("tagEditContainer", "ADD TAG BIO"));
    app->advanceSeconds(0.3);
    ASSERT_NE(edit.dialog<TagDescriptionDialog>(), nullptr);
    ASSERT_TRUE(app->tap("//textInput"));
    app->type("Fresh bread daily\n");
    EXPECT_TRUE(edit.stored(tagPath + "/description", backend::Variant("Fresh bread daily")));
    app->advanceSeconds(0.5);
    EXPECT_EQ(edit.dialog<TagDescriptionDialog>(), nullptr);

    // Renamed from the options' rename button: the same key under the new name, back here.
    ASSERT_NE(edit.panel("tagEditContainer"), nullptr);
    ASSERT_NO_FATAL_FAILURE(edit.pressButton("tagEditContainer", "TAG RENAME"));
    ASSERT_NE(app->waitForLayer<TagCreateScene>(), nullptr);
    app->advanceSeconds(0.3);
    ASSERT_TRUE(app->layer<TagCreateScene>()->isRenameMode());
    ASSERT_NO_FATAL_FAILURE(typeFreeName(*app, "alicebakery"));
    ASSERT_NE(app->waitForLayer<EditLinksScene>(), nullptr);
    EXPECT_TRUE(edit.stored(tagPath + "/tag", backend::Variant("alicebakery")));
    EXPECT_TRUE(keysNamed(*app, "alicebakes").empty());
    EXPECT_FALSE(data->renameMode);
    app->advanceSeconds(0.3);

    // Shared from the save button: the address of the new name; closing it shows the tag at home.
    edit.tapOn(app->find("mainTagHolder/saveTagButton"));
    ShareTagDialog* share = edit.dialog<ShareTagDialog>();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->address(), "https://share.example/alicebakery");
    app->advanceSeconds(0.5);
    app->frame(shot("share"));
    app->back();
    ASSERT_NE(app->waitForLayer<HomeScene>(), nullptr);
    EXPECT_TRUE(app->advanceUntil([&] { return home()->shownTagName == "alicebakery"; }));

    // Alice signs out; Bruno signs in on the same device and finds the tag from the home scene,
    // with its one link switched on and its picture.
    FirebaseAuth::getInstance()->signOut();
    data->signOut();
    app->signIn(kBruno);
    app->relaunch();
    ASSERT_NE(app->waitForLayer<TagCreateScene>(), nullptr) << "Bruno has no tag either";
    app->waitForCatalogue();
    app->back();
    ASSERT_NE(app->waitForLayer<HomeScene>(), nullptr);
    app->advanceSeconds(0.5);
    typeSearch("alicebakery");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; }));
    EXPECT_FALSE(home()->getCreateButton()->isVisible()) << "the name is taken";
    ASSERT_NE(home()->currentTag, nullptr);
    EXPECT_EQ(home()->currentTag->key, key);
    EXPECT_EQ(home()->currentTag->ownerKey, alice);
    EXPECT_EQ(home()->currentTag->description, "Fresh bread daily");
    EXPECT_EQ(home()->currentTag->color1, left);
    app->advanceSeconds(1.5);
    std::vector<int> shown;
    for (int i = 0; i < 64; ++i)
        if (Bubble* b = home()->getBubblesBox()->getBubble(i)) shown.push_back(b->linkType);
    EXPECT_EQ(shown, std::vector<int>{kGmail}) << "the links switched on and with an address";
    app->frame(shot("found-by-bruno"));
}

QUORB_JOURNEY_ON_EVERY_DEVICE(CreateTag);

}  // namespace
}  // namespace quorb::testing
