// The edit links scene's tag options on the real app: the option panels and the link list's
// height, the colour pickers writing their keys through the host's colour chooser, and the tag
// picture through the desktop host's picture pick and the embedded file storage (upload, download,
// deletion), with the storage's faults and holds; frames of the panels and of a tag's picture.

#include "support/AppHarness.h"

#include "backend/FirebaseTags.h"
#include "backend/contract/App.h"
#include "backend/contract/Storage.h"
#include "dialogs/StatsDialog.h"
#include "dialogs/TagDescriptionDialog.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopOverlay.h"
#include "model/DataManager.h"
#include "platform/ColorsHelper.h"
#include "scenes/EditLinksScene.h"
#include "scenes/TagCreateScene.h"
#include "services/EmbeddedServices.h"
#include "services/EmbeddedStorage.h"
#include "services/FaultInjector.h"
#include "widgets/ColorPickerView.h"
#include "widgets/NavigationDrawer.h"
#include "widgets/QuorbTag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorb {
namespace {

namespace fs = std::filesystem;
using services::Operation;
using testing::AppHarness;
using testing::HarnessOptions;
using testing::HarnessUser;

// Runs the edit links scene inside the whole app and checks its tag options from both ends: what
// the nodes show, and what reaches the tag, the database and the storage folder. OptionsRun
// carries each test: it signs a user in, writes tags and pictures straight into the embedded
// services, opens the scene, then taps by node name and waits frame by frame. The order matters:
// pictures go in before the scene opens, and a scripted pick, colour or storage fault is set
// before the tap or opening that uses it. The last test repeats the panel layout at three frame
// sizes and saves frames.
const HarnessUser kAlice = HarnessUser::make("google.com", "alice", "Alice");
// The two lie 166, 77 and 146 apart in red, green and blue, far beyond the tolerance of 6 in near,
// so one picture can't be taken for the other.
const engine::Color3B kRed(247, 85, 86), kBlue(81, 162, 232);

// Leaves the owner out, because the user's id exists only after sign-in; OptionsRun fills it in.
// Links, picture and colours keep the defaults of Tag, so a test sets just what it is about.
Tag ownTag(const std::string& key, const std::string& name) {
    Tag tag;
    tag.key = key;
    tag.tag = name;
    tag.enabled = true;
    tag.category = 1000;
    return tag;
}

// A square PNG of one colour.
std::vector<uint8_t> solidPng(engine::Color3B c, int side = 64) {
    // The cast comes first so that the whole product is computed as size_t. With the default side
    // of 64 the buffer holds 64 * 64 * 4 = 16384 bytes.
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = c.r, rgba[i + 1] = c.g, rgba[i + 2] = c.b, rgba[i + 3] = 255;
    }
    return engine::Image(side, side, std::move(rgba)).encodePng();
}

// Reads the pixel as red, green, blue, alpha from the high byte down and ignores alpha. The casts
// to int keep a negative difference negative instead of wrapping around. For kBlue, whose red is
// 81, a red from 75 to 87 passes.
bool near(uint32_t rgba, engine::Color3B want, int tolerance = 6) {
    return std::abs(int(rgba >> 24) - want.r) <= tolerance &&
           std::abs(int((rgba >> 16) & 0xFF) - want.g) <= tolerance &&
           std::abs(int((rgba >> 8) & 0xFF) - want.b) <= tolerance;
}

// Signed in as Alice with her tags in the database and the local store, on the edit links scene.
struct OptionsRun {
    // The steps depend on each other: sign-in gives the uid that the tags need as owner, and the
    // reload at the end brings the rows just put into the database over to the local store. The
    // tags are taken by value because the loop changes them.
    explicit OptionsRun(std::vector<Tag> tags, HarnessOptions options = {})
        : app(std::move(options)) {
        EXPECT_TRUE(app.waitPastSplash());
        uid = app.signIn(kAlice);
        EXPECT_TRUE(app.waitForCatalogue());
        for (Tag& tag : tags) {
            tag.ownerKey = uid;
            app.put("/tags/" + tag.key, backend::Variant(tag.toMap()));
            for (size_t i = 0; i < tag.links.size(); ++i)
                app.put("/tags/" + tag.key + "/links/" + tag.links[i].key,
                        backend::Variant(tag.links[i].toMap()));
        }
        reload();
    }
    // The local store's copy of Alice's tags read again from the database.
    void reload() {
        // The callback ignores the success flag it is given, so this waits for an answer of either
        // kind. Whether the tags really arrived shows in the test's later checks.
        bool loaded = false;
        FirebaseTags::getUserData(uid, [&](bool) { loaded = true; });
        EXPECT_TRUE(app.advanceUntil([&] { return loaded; }));
    }
    // Stores the bytes as the tag's picture and makes it the tag's picture; gives the address.
    std::string givePicture(const std::string& key, const std::vector<uint8_t>& bytes) {
        // Writes past the scene, directly to storage and database, which is why the reload must
        // follow before open. Both flags are set, so the picture panel's toggle starts out on.
        // Faults meant for the scene's own upload have to be set after this call, or this put
        // would meet them first.
        const std::string address = store(key, bytes);
        app.put("/tags/" + key + "/tagImage", backend::Variant(address));
        app.put("/tags/" + key + "/tagImageMobile", backend::Variant(true));
        app.put("/tags/" + key + "/tagImageWeb", backend::Variant(true));
        reload();
        return address;
    }
    // Opens the scene on the tag of that key and lets the holder grow in.
    void open(const std::string& key) {
        // The scene takes no argument; the key reaches it through DataManager, so it must be set
        // before createScene runs. Opening also starts the picture's download, so a hold or fault
        // for that download has to be in place by now. The function returns void because gtest's
        // ASSERT_ macros leave it with a plain return.
        DataManager::getInstance()->editTagKey = key;
        app.director()->replaceScene(EditLinksScene::createScene());
        scene = app.waitForLayer<EditLinksScene>();
        ASSERT_NE(scene, nullptr);
        app.advanceSeconds(0.2);
    }

    backend::Storage* storage() const { return app.shell()->backendApp()->storage(); }
    // Puts the bytes into the bucket at tags/KEY.png and gives their download address.
    std::string store(const std::string& key, const std::vector<uint8_t>& bytes) {
        // Waits on the put itself, without the scene taking part, so none of the scene's pending
        // flags change.
        auto put =
            storage()->getReference("tags/" + key + ".png").putBytes(bytes.data(), bytes.size());
        EXPECT_TRUE(put.wait());
        // A failed put may have no result; the address is then empty and the EXPECT above has
        // already marked the test as failed.
        return put.result() ? put.result()->downloadUrl : "";
    }
    // The embedded storage keeps its objects as files under the data folder, by the same path as
    // in the bucket. Looking at the file shows what is stored without asking the backend.
    fs::path storedFile(const std::string& key) const {
        return app.dataDir() / "storage" / "tags" / (key + ".png");
    }
    // A PNG file made here, for the host's picture pick.
    fs::path pictureFile(engine::Color3B c) const {
        // The name is fixed, so each call overwrites the picture picked before.
        const fs::path file = app.dataDir() / "picked.png";
        // A side of 96 instead of the default 64 lets a test recognise the picked file in the
        // bucket by its width.
        const std::vector<uint8_t> png = solidPng(c, 96);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before its path is returned.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return file;
    }

    // Looked up at each call and not kept, because a swap or an upload makes the scene build a new
    // holder. The other node getters go through the same path and therefore follow the new holder
    // too.
    engine::ui::Layout* holder() const { return app.find<engine::ui::Layout>("mainTagHolder"); }
    engine::ui::Layout* pictureView() const {
        return app.find<engine::ui::Layout>("mainTagHolder/layout");
    }
    engine::Node* pictureNode(const std::string& name) const {
        engine::ui::Layout* view = pictureView();
        return view ? view->getChildByName(name) : nullptr;
    }
    // Null means the panel is closed, or that there is no holder at all; the tests read it as
    // closed while the scene is open.
    engine::Node* panel(const std::string& name) const {
        return holder() ? holder()->getChildByName(name) : nullptr;
    }
    float linksHeight() const {
        auto* view = app.find<engine::ui::ScrollView>("mainTagHolder/linksContainer");
        // A list that isn't there gives -1, a height no real list has, so it can't pass for one
        // that shrank.
        return view ? view->getContentSize().height : -1;
    }
    QuorbTag* badge() const { return app.find<QuorbTag>("mainTagHolder/mainTag"); }
    // The titles of a panel's buttons, in the order they were added.
    std::vector<std::string> buttonTitles(const std::string& name) const {
        // Goes by the name "updateButton" as well as the class, so the panel's other children stay
        // out of the list. A closed panel gives an empty list.
        std::vector<std::string> titles;
        if (engine::Node* p = panel(name))
            for (engine::Node* child : p->getChildren())
                if (auto* b = dynamic_cast<engine::ui::Button*>(child))
                    if (b->getName() == "updateButton") titles.push_back(b->getTitleText());
        return titles;
    }
    // The badge works as a switch: the same press opens the panel or closes whichever tag panel is
    // open, so a test has to know the state it starts from. The two frames let the scene act on
    // the tap.
    void pressBadge() {
        app.tap(app.centreOf(badge()));
        app.advance(2);
    }
    // What follows depends on the tag: with a picture address the press opens the picture panel,
    // without one it goes to the host's picker at once.
    void pressPicture() {
        ASSERT_NE(pictureView(), nullptr);
        app.tap(app.centreOf(pictureView()));
        app.advance(2);
    }
    void pressButton(const std::string& panelName, const std::string& title) {
        engine::Node* p = panel(panelName);
        ASSERT_NE(p, nullptr) << panelName;
        for (engine::Node* child : p->getChildren())
            if (auto* b = dynamic_cast<engine::ui::Button*>(child))
                if (b->getName() == "updateButton" && b->getTitleText() == title) {
                    app.tap(app.centreOf(b));
                    app.advance(2);
                    // Leaves at once, because the tap may have replaced the panel, as "TAG COLORS"
                    // does, and the children being walked would then be gone.
                    return;
                }
        FAIL() << "no button " << title;
    }
    // Reads the state from the screen, not from the tag: the toggle is on while its "enabled" disc
    // is visible. A missing panel or toggle also gives false, so a check for off means something
    // only once the panel is known to be open.
    bool toggleOn(const std::string& panelName) const {
        engine::Node* p = panel(panelName);
        engine::Node* toggle = p ? p->getChildByName("status") : nullptr;
        engine::Node* disc = toggle ? toggle->getChildByName("enabled") : nullptr;
        return disc && disc->isVisible();
    }
    // Taps a colour picker of a panel and answers the host's chooser with the palette's colour
    // `index`; gives that colour.
    std::string chooseColour(const std::string& panelName, const std::string& picker, int index) {
        engine::Node* p = panel(panelName);
        auto* view = p ? p->getChildByName<ColorPickerView>(picker) : nullptr;
        EXPECT_NE(view, nullptr) << picker;
        // The function returns a string, so it can't use ASSERT_; the EXPECT records the failure
        // and the empty string tells the caller.
        if (!view) return "";
        // The palette is made from the picker's current colour, so it has to be read before the
        // tap changes that colour. The index must lie within the palette, as it isn't checked
        // here.
        const std::string colour = DesktopOverlay::palette(view->getCurrentColor())[index];
        // The answer is queued before the tap, so that it is ready when the chooser asks for it.
        app.scriptColour(index);
        app.tap(app.centreOf(view->getColorButton()));
        app.advance(4);
        return colour;
    }
    // The badge of the tag with that key in the drawer's list of the person's tags.
    QuorbTag* drawerBadge(const std::string& key) const {
        // Walks the subtree with a stack of its own, since the badge is known by its tagKey and
        // not by a node name. A drawer that isn't found enters the stack as null and is skipped,
        // which gives null in the end.
        std::vector<engine::Node*> nodes{app.find("//navigationDrawer")};
        while (!nodes.empty()) {
            engine::Node* node = nodes.back();
            nodes.pop_back();
            if (!node) continue;
            if (auto* badge = dynamic_cast<QuorbTag*>(node); badge && badge->tagKey == key)
                return badge;
            for (engine::Node* child : node->getChildren()) nodes.push_back(child);
        }
        return nullptr;
    }
    static engine::Color3B pieceColour(const QuorbTag* badge, const char* piece) {
        const engine::Node* node = badge ? badge->getChildByName(piece) : nullptr;
        // A missing badge or piece gives this odd near-black instead of a crash, so a comparison
        // with an expected colour fails in the ordinary way.
        return node ? node->getColor() : engine::Color3B(1, 2, 3);
    }
    // The badge of the tag with that key in the other tags strip.
    QuorbTag* stripBadge(const std::string& key) const {
        // The same walk as in drawerBadge but under the strip, so the two lists can be looked at
        // separately even when both hold a badge for the same key.
        std::vector<engine::Node*> nodes{app.find("pageViewController")};
        while (!nodes.empty()) {
            engine::Node* node = nodes.back();
            nodes.pop_back();
            if (!node) continue;
            if (auto* badge = dynamic_cast<QuorbTag*>(node); badge && badge->tagKey == key)
                return badge;
            for (engine::Node* child : node->getChildren()) nodes.push_back(child);
        }
        return nullptr;
    }
    // Swaps the tag of that key in from the strip and lets the new holder grow in.
    void swapTo(const std::string& key) {
        // The scene object stays the same and only its main tag and holder change. That is why
        // `scene` may still be used afterwards, while a node or tag pointer fetched before the
        // swap belongs to the earlier tag.
        QuorbTag* b = stripBadge(key);
        ASSERT_NE(b, nullptr) << key;
        app.tap(app.centreOf(b));
        app.advanceSeconds(0.3);
        ASSERT_EQ(scene->mainTag()->key, key);
        ASSERT_NE(holder(), nullptr);
    }
    void storageIdle() const {
        // waitIdle belongs to the embedded storage, hence the cast; with any other storage this
        // does nothing.
        if (auto* s = dynamic_cast<services::EmbeddedStorage*>(storage())) s->waitIdle();
    }
    bool spinnerShown() const {
        engine::Node* loading = pictureNode("loadingView");
        return loading && loading->isVisible();
    }
    bool placeholderShown() const {
        engine::Node* image = pictureNode("imageView");
        // The placeholder counts in either of two places, as a child of the image or directly in
        // the picture view.
        return (image && image->getChildByName("placeholder")) || pictureNode("placeholder");
    }
    // Frames until the toast with that text has come and gone; false when it never came.
    bool toastCameAndWent(const std::string& text) {
        // The first wait accepts the toast while it is still queued behind another one. The second
        // waits for the overlay to show no text at all, so the toasts around it have to pass as
        // well.
        if (!app.advanceUntil([&] { return toasts(text) > 0; })) return false;
        return app.advanceUntil([&] { return app.host().overlay().toastText().empty(); }, 10.0,
                                0.1);
    }
    // The dialog of class T open over the scene, or null.
    template <typename T>
    T* dialog() const {
        // Looks at the scene's direct children only and gives the first match.
        for (engine::Node* child : scene->getChildren())
            if (auto* d = dynamic_cast<T*>(child)) return d;
        return nullptr;
    }
    // Frames until no storage request of the scene is watched any more.
    bool settle() {
        // Call this before checking that something did not appear; while a request is still
        // pending such a check would pass too early. False means that the time ran out.
        return app.advanceUntil([&] {
            return scene && !scene->downloadPending && !scene->uploadPending &&
                   !scene->deletePending;
        });
    }
    // Frames until the database holds the value at the path.
    bool stored(const std::string& path, const backend::Variant& value) {
        // Polls, because the database may receive a write some frames after the scene has changed
        // its own copy of the tag. The tests can therefore check the tag at once but wait here for
        // the path.
        return app.advanceUntil([&] { return app.get(path) == value; });
    }
    // Toasts shown or waiting with that text.
    int toasts(const std::string& text) const {
        // The comparison adds 1 for each waiting toast with the same text, so duplicates are
        // counted and not merged.
        int n = app.host().overlay().toastText() == text ? 1 : 0;
        for (const std::string& t : app.host().overlay().waitingToasts()) n += t == text;
        return n;
    }
    bool pictureOnScreen() const {
        auto* image = dynamic_cast<engine::Sprite*>(pictureNode("imageView"));
        // All three are needed: after a failed download the sprite is still there at opacity 0, so
        // its existence alone proves nothing.
        return image && image->getOpacity() == 255 && scene->pictureShown;
    }
    // The colour in the middle of the picture the view shows.
    engine::Color3B shownColour() const {
        // Reads the texture's pixels and not a rendered frame, so it also works where no frame can
        // be captured. The pictures are one flat colour in lossless PNG, which lets the tests
        // compare the result exactly, without near. Without a texture it gives a default colour.
        auto* image = dynamic_cast<engine::Sprite*>(pictureNode("imageView"));
        if (!image || !image->getTexture()) return {};
        const engine::Image& pixels = image->getTexture()->getImage();
        const uint32_t p = pixels.pixelAt(pixels.width() / 2, pixels.height() / 2);
        return {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8)};
    }

    // Declared first, so the app is built before the other members and destroyed after them.
    AppHarness app;
    std::string uid;
    // Not owned: null until open has run, and no longer to be used once another scene has replaced
    // this one.
    EditLinksScene* scene = nullptr;
};

TEST(EditLinksSceneOptions, PanelsOpenCloseAndGiveTheListItsHeightBack) {
    OptionsRun run({ownTag("K1", "alpha")});
    run.givePicture("K1", solidPng(kRed));
    run.open("K1");
    // The picture's download has to be over first, since the picture view ignores presses while it
    // runs.
    ASSERT_TRUE(run.settle());
    const float full = run.linksHeight();
    // Guards the height checks below: a missing list would give -1, and a very short one could not
    // give up 80 points.
    ASSERT_GT(full, 100);

    // The badge opens and closes the tag options panel.
    run.pressBadge();
    ASSERT_NE(run.panel("tagEditContainer"), nullptr);
    EXPECT_TRUE(run.scene->tagOptionsOpen);
    EXPECT_EQ(run.linksHeight(), full - 80);
    EXPECT_EQ(run.buttonTitles("tagEditContainer"),
              (std::vector<std::string>{"ADD TAG BIO", "TAG COLORS", "TAG STATS", "TAG RENAME"}));
    engine::Node* p = run.panel("tagEditContainer");
    // Size and position are checked against the holder, not as fixed numbers, so they hold for
    // whatever size the holder has. A holder 600 wide would give a panel 590 wide.
    EXPECT_EQ(p->getContentSize(), engine::Size(run.holder()->getContentSize().width - 10, 77));
    EXPECT_EQ(p->getPosition(), engine::Vec2(5, run.holder()->getContentSize().height - 122));
    run.pressBadge();
    EXPECT_EQ(run.panel("tagEditContainer"), nullptr);
    EXPECT_FALSE(run.scene->tagOptionsOpen);
    EXPECT_EQ(run.linksHeight(), full);

    // The picture panel closes the tag options panel first; the list loses 80 points once.
    run.pressBadge();
    run.pressPicture();
    EXPECT_EQ(run.panel("tagEditContainer"), nullptr);
    ASSERT_NE(run.panel("tagImageEditContainer"), nullptr);
    EXPECT_FALSE(run.scene->tagOptionsOpen);
    EXPECT_TRUE(run.scene->imageOptionsOpen);
    // Closing the first panel has to return its 80 points before the second takes them. From a
    // list of 400 the result is 320; without the return it would be 240.
    EXPECT_EQ(run.linksHeight(), full - 80);
    EXPECT_EQ(run.buttonTitles("tagImageEditContainer"),
              (std::vector<std::string>{"UPLOAD PIC", "DELETE"}));
    EXPECT_TRUE(run.toggleOn("tagImageEditContainer"));

    // "TAG COLORS" swaps the options panel for the colours panel in the same place.
    run.pressBadge();
    EXPECT_EQ(run.panel("tagImageEditContainer"), nullptr);
    run.pressButton("tagEditContainer", "TAG COLORS");
    // Both panels carry the same name, so finding the node doesn't tell them apart; the colour
    // picker inside it does.
    engine::Node* colours = run.panel("tagEditContainer");
    ASSERT_NE(colours, nullptr);
    EXPECT_NE(colours->getChildByName("leftColorPicker"), nullptr);
    EXPECT_TRUE(run.scene->tagOptionsOpen);
    EXPECT_EQ(run.linksHeight(), full - 80);
    run.pressBadge();
    EXPECT_EQ(run.linksHeight(), full);

    // The statistics and the description dialogs; the description is written to the tag.
    run.pressBadge();
    run.pressButton("tagEditContainer", "TAG STATS");
    run.app.advanceSeconds(0.3);
    StatsDialog* stats = run.dialog<StatsDialog>();
    ASSERT_NE(stats, nullptr);
    run.app.back();
    run.app.advanceSeconds(0.5);
    ASSERT_EQ(run.dialog<StatsDialog>(), nullptr);
    // Pressed without opening the panel again: closing the statistics dialog with back must leave
    // the options panel open beneath it.
    run.pressButton("tagEditContainer", "ADD TAG BIO");
    run.app.advanceSeconds(0.3);
    TagDescriptionDialog* bio = run.dialog<TagDescriptionDialog>();
    ASSERT_NE(bio, nullptr);
    ASSERT_TRUE(run.app.tap("//textInput"));
    // The line break ends the input and is not part of the text: "Fresh bread" is stored, and the
    // dialog closes without another tap.
    run.app.type("Fresh bread\n");
    EXPECT_TRUE(run.stored("/tags/K1/description", backend::Variant("Fresh bread")));
    EXPECT_EQ(run.scene->mainTag()->description, "Fresh bread");
    run.app.advanceSeconds(0.5);
    EXPECT_EQ(run.dialog<TagDescriptionDialog>(), nullptr);

    // Rename goes to the tag creation scene in rename mode for this tag.
    ASSERT_NE(run.panel("tagEditContainer"), nullptr);
    run.pressButton("tagEditContainer", "TAG RENAME");
    // The rename replaces the scene, so from here on run.scene must not be touched.
    TagCreateScene* create = run.app.waitForLayer<TagCreateScene>();
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->isRenameMode());
}

TEST(EditLinksSceneOptions, EachColourPickerWritesItsKey) {
    OptionsRun run({ownTag("K1", "alpha")});
    run.givePicture("K1", solidPng(kRed));
    run.open("K1");
    ASSERT_TRUE(run.settle());
    Tag* tag = run.scene->mainTag();
    // The colours must start switched off, or the loop could not show that choosing one switches
    // them on.
    ASSERT_FALSE(tag->customColorsEnabled);

    run.pressBadge();
    run.pressButton("tagEditContainer", "TAG COLORS");
    ASSERT_FALSE(run.toggleOn("tagEditContainer"));

    // Each row ties together the four places where one colour has to arrive: the picker, the
    // database key, the tag's field and the piece of the badge. The member pointer lets a single
    // loop check them all.
    const struct {
        const char* picker;
        const char* key;
        std::string Tag::*field;
        const char* piece;
    } badgeColours[] = {{"leftColorPicker", "color1", &Tag::color1, "left"},
                        {"topColorPicker", "color2", &Tag::color2, "top"},
                        {"rightColorPicker", "color3", &Tag::color3, "right"},
                        {"bottomColorPicker", "color4", &Tag::color4, "bottom1"}};
    for (const auto& c : badgeColours) {
        const std::string colour = run.chooseColour("tagEditContainer", c.picker, 1);
        ASSERT_FALSE(colour.empty());
        EXPECT_TRUE(run.stored(std::string("/tags/K1/") + c.key, backend::Variant(colour)))
            << c.key;
        EXPECT_EQ((*tag).*c.field, colour);
        // The panel is fetched again by name after the choice, so the check also holds if the
        // choice rebuilt it.
        auto* picker = run.panel("tagEditContainer")->getChildByName<ColorPickerView>(c.picker);
        EXPECT_EQ(picker->getCurrentColor(), colour);
        EXPECT_EQ(picker->getColorButton()->getTitleText(), colour);
        EXPECT_EQ(OptionsRun::pieceColour(run.badge(), c.piece), ColorsHelper::fromHex(colour));
        // The first colour chosen turned the tag's own colours on.
        EXPECT_TRUE(tag->customColorsEnabled);
        EXPECT_TRUE(run.toggleOn("tagEditContainer"));
    }
    // The loop checked the flag on the tag and on the toggle; this checks that it was written to
    // the database too.
    EXPECT_TRUE(run.stored("/tags/K1/customColorsEnabled", backend::Variant(true)));
    // The drawer shows the tag in its new colours.
    run.app.advanceSeconds(0.3);
    EXPECT_EQ(OptionsRun::pieceColour(run.drawerBadge("K1"), "left"),
              ColorsHelper::fromHex(tag->color1));

    // The toggle turns them off again: the badge takes its own colours back.
    engine::Node* toggle = run.panel("tagEditContainer")->getChildByName("status");
    run.app.tap(run.app.centreOf(toggle));
    run.app.advance(2);
    EXPECT_FALSE(tag->customColorsEnabled);
    EXPECT_FALSE(run.toggleOn("tagEditContainer"));
    EXPECT_TRUE(run.stored("/tags/K1/customColorsEnabled", backend::Variant(false)));
    // The badge's standard left colour, (31, 187, 126). It is written out here and again for the
    // drawer, so a change to the standard colour has to be made in both places.
    EXPECT_EQ(OptionsRun::pieceColour(run.badge(), "left"), ColorsHelper::fromHex("#1FBB7E"));
    run.app.advanceSeconds(0.3);
    EXPECT_EQ(OptionsRun::pieceColour(run.drawerBadge("K1"), "left"),
              ColorsHelper::fromHex("#1FBB7E"));

    // The picture's two pickers and the shown-on-mobile-and-web toggle.
    run.pressPicture();
    ASSERT_NE(run.panel("tagImageEditContainer"), nullptr);
    const struct {
        const char* picker;
        const char* key;
        std::string Tag::*field;
        const char* part;
    } pictureColours[] = {
        {"borderColorPicker", "tagImageBorderColor", &Tag::tagImageBorderColor, "border"},
        {"bgColorPicker", "tagImageBackgroundColor", &Tag::tagImageBackgroundColor, "background"}};
    for (const auto& c : pictureColours) {
        const std::string colour = run.chooseColour("tagImageEditContainer", c.picker, 2);
        EXPECT_TRUE(run.stored(std::string("/tags/K1/") + c.key, backend::Variant(colour)))
            << c.key;
        EXPECT_EQ((*tag).*c.field, colour);
        // Index 2 is used here and 1 for the badge. The check is on the node named in the row, so
        // a border colour painted on the background would show up.
        EXPECT_EQ(run.pictureNode(c.part)->getColor(), ColorsHelper::fromHex(colour));
    }
    // The toggle starts on because givePicture set both flags.
    ASSERT_TRUE(run.toggleOn("tagImageEditContainer"));
    // One toggle stands for two keys, so both the mobile and the web flag must turn to false, in
    // the database and on the tag.
    run.app.tap(run.app.centreOf(run.panel("tagImageEditContainer")->getChildByName("status")));
    run.app.advance(2);
    EXPECT_FALSE(run.toggleOn("tagImageEditContainer"));
    EXPECT_TRUE(run.stored("/tags/K1/tagImageMobile", backend::Variant(false)));
    EXPECT_TRUE(run.stored("/tags/K1/tagImageWeb", backend::Variant(false)));
    EXPECT_FALSE(tag->tagImageMobile || tag->tagImageWeb);
}

TEST(EditLinksSceneOptions, PictureMadeHereIsPickedUploadedDownloadedAndShown) {
    OptionsRun run({ownTag("K1", "alpha")});
    run.open("K1");
    Tag* tag = run.scene->mainTag();
    EXPECT_TRUE(run.placeholderShown());
    // Without a picture the background takes the border's colour instead of the tag's background
    // colour; deleting a picture must lead back to this same state.
    EXPECT_EQ(run.pictureNode("background")->getColor(),
              ColorsHelper::fromHex(tag->tagImageBorderColor));
    run.app.frame("edit-links-no-picture");

    // A cancelled pick (a file that is no picture) changes nothing.
    const fs::path junk = run.app.dataDir() / "junk.png";
    // The name ends in .png but the content is text, so the refusal has to come from reading the
    // file and not from its extension.
    std::ofstream(junk) << "not a picture";
    run.app.setPickedPicture(junk);
    run.pressPicture();
    EXPECT_TRUE(run.toastCameAndWent("IMAGE SELCT DISMISSED!"));
    EXPECT_EQ(run.panel("tagImageEditContainer"), nullptr);
    EXPECT_FALSE(run.scene->uploadPending);
    EXPECT_TRUE(run.placeholderShown());
    EXPECT_EQ(tag->tagImage, "");

    // Without a picture the view goes straight to the host's picker.
    // The upload is held until the spinner has been looked at.
    run.app.setPickedPicture(run.pictureFile(kBlue));
    // Set before the press, because the press alone leads through the picker into the upload, with
    // no step in between at which to place the hold.
    run.app.faults().holdNext(Operation::StoragePut);
    run.pressPicture();
    EXPECT_EQ(run.panel("tagImageEditContainer"), nullptr);
    ASSERT_TRUE(
        run.app.advanceUntil([&] { return run.app.faults().isHeld(Operation::StoragePut); }));
    EXPECT_TRUE(run.scene->uploadPending);
    EXPECT_TRUE(run.spinnerShown());
    EXPECT_FALSE(run.placeholderShown());
    run.app.faults().release(Operation::StoragePut);
    // Covers the whole chain in one wait: the upload's answer, the address on the tag, the rebuilt
    // holder and the download that fills it.
    ASSERT_TRUE(run.app.advanceUntil([&] { return run.pictureOnScreen(); }));

    // Stored at tags/K1.png, its address written to the tag with both flags.
    ASSERT_TRUE(fs::exists(run.storedFile("K1")));
    const engine::Image stored = engine::Image::load(run.storedFile("K1").string());
    // 96 is the side that pictureFile uses, so the picked picture was stored at its own size.
    ASSERT_EQ(stored.width(), 96);
    EXPECT_TRUE(near(stored.pixelAt(48, 48), kBlue));
    EXPECT_NE(tag->tagImage.find(services::kDefaultBucketHost), std::string::npos);
    // Turning the address back into a reference must give the object's path, since later downloads
    // and deletions start from the address alone.
    EXPECT_EQ(run.storage()->getReferenceFromUrl(tag->tagImage).fullPath(), "tags/K1.png");
    EXPECT_TRUE(tag->tagImageMobile && tag->tagImageWeb);
    EXPECT_TRUE(run.stored("/tags/K1/tagImage", backend::Variant(tag->tagImage)));
    EXPECT_EQ(run.app.get("/tags/K1/tagImageMobile"), backend::Variant(true));
    EXPECT_EQ(run.app.get("/tags/K1/tagImageWeb"), backend::Variant(true));

    // The rebuilt holder downloaded and shows it, with the settings mark and no spinner.
    run.app.advanceSeconds(0.2);
    EXPECT_EQ(run.shownColour(), kBlue);
    EXPECT_FALSE(run.spinnerShown());
    EXPECT_FALSE(run.placeholderShown());
    EXPECT_NE(run.pictureNode("settingsMark"), nullptr);
    const engine::Image frame = run.app.frame("edit-links-picture-uploaded");
    // A frame may be empty when nothing could be captured, so the pixel check runs only if there
    // is one; shownColour above has already checked the texture itself.
    if (!frame.empty())
        EXPECT_TRUE(near(run.app.pixel(frame, run.app.centreOf(run.pictureView())), kBlue));
}

TEST(EditLinksSceneOptions, FailedUploadShowsItsToastOnceAndKeepsThePicture) {
    OptionsRun run({ownTag("K1", "alpha")});
    const std::string address = run.givePicture("K1", solidPng(kRed));
    run.open("K1");
    ASSERT_TRUE(run.app.advanceUntil([&] { return run.pictureOnScreen(); }));
    run.pressPicture();
    ASSERT_NE(run.panel("tagImageEditContainer"), nullptr);

    // Set only now, after givePicture has made its own put, so that the failure falls on the
    // scene's upload.
    run.app.faults().failNext(Operation::StoragePut);
    run.app.setPickedPicture(run.pictureFile(kBlue));
    run.pressButton("tagImageEditContainer", "UPLOAD PIC");
    ASSERT_TRUE(run.toastCameAndWent("TAG IMAGE UPLOAD ERROR!"));
    // Once: no second toast follows, and nothing is watched any more.
    run.app.advance(30);
    EXPECT_EQ(run.app.host().overlay().toastText(), "");
    EXPECT_FALSE(run.scene->uploadPending);
    EXPECT_FALSE(run.spinnerShown());
    // The old picture must survive in four places: the tag's address, the database, the texture on
    // screen and the file in the bucket.
    EXPECT_EQ(run.scene->mainTag()->tagImage, address);
    EXPECT_EQ(run.app.get("/tags/K1/tagImage"), backend::Variant(address));
    EXPECT_EQ(run.shownColour(), kRed);
    EXPECT_TRUE(near(engine::Image::load(run.storedFile("K1").string()).pixelAt(1, 1), kRed));
}

TEST(EditLinksSceneOptions, FailedOrUnreadableDownloadLeavesThePanelUsable) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool failGet;
    } cases[] = {
        {"download fails", solidPng(kRed), true},
        {"not a picture", std::vector<uint8_t>(300, 'x'), false},
        {"over 1 MiB", std::vector<uint8_t>(EditLinksScene::kPictureBufferSize + 1, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app for each case, so that no fault, file or toast carries over into the next one.
        OptionsRun run({ownTag("K1", "alpha")});
        run.givePicture("K1", c.bytes);
        // Has to stand between givePicture and open, as open starts the download that is to fail.
        if (c.failGet) run.app.faults().failNext(Operation::StorageGet);
        run.open("K1");
        ASSERT_TRUE(run.settle());
        EXPECT_FALSE(run.spinnerShown());
        EXPECT_FALSE(run.scene->pictureShown);
        EXPECT_EQ(static_cast<engine::Sprite*>(run.pictureNode("imageView"))->getOpacity(), 0);
        // Even with nothing to show, the tag still has an address, so the panel must open and
        // offer a new upload or the deletion.
        run.pressPicture();
        EXPECT_NE(run.panel("tagImageEditContainer"), nullptr);
    }
}

TEST(EditLinksSceneOptions, PressingThePictureDuringItsDownloadDoesNothing) {
    OptionsRun run({ownTag("K1", "alpha")});
    run.givePicture("K1", solidPng(kRed));
    // A picture is ready to be picked, so a press that wrongly started an upload would get one and
    // show itself in uploadPending.
    run.app.setPickedPicture(run.pictureFile(kBlue));
    run.app.faults().holdNext(Operation::StorageGet);
    run.open("K1");
    ASSERT_TRUE(
        run.app.advanceUntil([&] { return run.app.faults().isHeld(Operation::StorageGet); }));
    run.pressPicture();
    run.app.advance(5);
    EXPECT_EQ(run.panel("tagImageEditContainer"), nullptr);
    EXPECT_FALSE(run.scene->imageOptionsOpen || run.scene->uploadPending);
    run.app.faults().release(Operation::StorageGet);
    ASSERT_TRUE(run.app.advanceUntil([&] { return run.pictureOnScreen(); }));
    // The same press now opens the panel, which shows that it was the running download that
    // blocked it before.
    run.pressPicture();
    EXPECT_NE(run.panel("tagImageEditContainer"), nullptr);
}

TEST(EditLinksSceneOptions, SwappedTagsNeverShowTheOlderRequestsAnswers) {
    // A's download held, then B swapped in: A's picture never shows on B, whether B has a
    // picture of its own or none.
    for (const bool bHasPicture : {true, false}) {
        SCOPED_TRACE(bHasPicture ? "B with a picture" : "B without one");
        OptionsRun run({ownTag("KA", "alpha"), ownTag("KB", "bravo")});
        run.givePicture("KA", solidPng(kRed));
        if (bHasPicture) run.givePicture("KB", solidPng(kBlue));
        // Holds a single request, the download for KA that open starts; the one for KB after the
        // swap runs through.
        run.app.faults().holdNext(Operation::StorageGet);
        run.open("KA");
        ASSERT_TRUE(
            run.app.advanceUntil([&] { return run.app.faults().isHeld(Operation::StorageGet); }));
        run.swapTo("KB");
        run.app.faults().release(Operation::StorageGet);
        // Every transfer over, then frames for the scene to look at what came back.
        run.storageIdle();
        bool red = false;
        for (int i = 0; i < 20; ++i) {
            run.app.advance(1);
            // Checked on each of the 20 frames, since a red picture shown briefly and then
            // replaced by the blue one would be missed by a single look at the end.
            red = red || (run.pictureOnScreen() && run.shownColour() == kRed);
        }
        EXPECT_FALSE(red);
        EXPECT_EQ(run.pictureOnScreen(), bHasPicture);
        if (bHasPicture) EXPECT_EQ(run.shownColour(), kBlue);
        if (!bHasPicture) EXPECT_TRUE(run.placeholderShown());
    }

    // An upload started for A and answered after the swap is A's picture, not B's.
    OptionsRun run({ownTag("KA", "alpha"), ownTag("KB", "bravo")});
    run.open("KA");
    run.app.setPickedPicture(run.pictureFile(kBlue));
    run.app.faults().holdNext(Operation::StoragePut);
    run.pressPicture();
    ASSERT_TRUE(
        run.app.advanceUntil([&] { return run.app.faults().isHeld(Operation::StoragePut); }));
    run.swapTo("KB");
    run.app.faults().release(Operation::StoragePut);
    // The scene goes on watching the upload after the swap, so this waits until its answer has
    // been dealt with.
    ASSERT_TRUE(run.settle());
    // Fetched from DataManager, because the scene's main tag is KB by now.
    const std::shared_ptr<Tag> a = DataManager::getInstance()->getCurrentUserTag("KA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(run.storage()->getReferenceFromUrl(a->tagImage).fullPath(), "tags/KA.png");
    EXPECT_TRUE(run.stored("/tags/KA/tagImage", backend::Variant(a->tagImage)));
    EXPECT_EQ(run.scene->mainTag()->tagImage, "");
    EXPECT_EQ(run.app.get("/tags/KB/tagImage"), backend::Variant(""));
    EXPECT_TRUE(run.placeholderShown());
    EXPECT_FALSE(run.pictureOnScreen());
    // Back on A, its new picture shows.
    run.swapTo("KA");
    ASSERT_TRUE(run.app.advanceUntil([&] { return run.pictureOnScreen(); }));
    EXPECT_EQ(run.shownColour(), kBlue);
}

TEST(EditLinksSceneOptions, DeletionWaitsForTheStoragesAnswer) {
    OptionsRun run({ownTag("K1", "alpha")});
    const std::string address = run.givePicture("K1", solidPng(kRed));
    run.open("K1");
    ASSERT_TRUE(run.app.advanceUntil([&] { return run.pictureOnScreen(); }));
    // Measured before the panel opens, so that it can show at the end that closing the panel gave
    // the 80 points back.
    const float full = run.linksHeight();
    run.pressPicture();
    ASSERT_NE(run.panel("tagImageEditContainer"), nullptr);
    Tag* tag = run.scene->mainTag();

    // Refused: a toast, and the picture stays, on the tag and in the bucket.
    run.app.faults().failNext(Operation::StorageDelete);
    run.pressButton("tagImageEditContainer", "DELETE");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(run.toastCameAndWent("TAG IMAGE DELETE ERROR!"));
    EXPECT_EQ(tag->tagImage, address);
    EXPECT_TRUE(tag->tagImageMobile);
    EXPECT_TRUE(fs::exists(run.storedFile("K1")));
    EXPECT_EQ(run.app.get("/tags/K1/tagImage"), backend::Variant(address));
    // The panel stays open after the refusal, and the next press of "DELETE" relies on that.
    EXPECT_NE(run.panel("tagImageEditContainer"), nullptr);
    EXPECT_TRUE(run.pictureOnScreen());

    // Done: the fields cleared, the panel closed, the placeholder back.
    run.pressButton("tagImageEditContainer", "DELETE");
    ASSERT_TRUE(run.settle());
    EXPECT_FALSE(fs::exists(run.storedFile("K1")));
    EXPECT_EQ(tag->tagImage, "");
    EXPECT_FALSE(tag->tagImageMobile || tag->tagImageWeb);
    EXPECT_TRUE(run.stored("/tags/K1/tagImage", backend::Variant("")));
    EXPECT_EQ(run.app.get("/tags/K1/tagImageMobile"), backend::Variant(false));
    EXPECT_EQ(run.app.get("/tags/K1/tagImageWeb"), backend::Variant(false));
    EXPECT_EQ(run.panel("tagImageEditContainer"), nullptr);
    EXPECT_FALSE(run.scene->imageOptionsOpen);
    EXPECT_EQ(run.linksHeight(), full);
    EXPECT_TRUE(run.placeholderShown());
    EXPECT_EQ(run.pictureNode("settingsMark"), nullptr);
    // The background is back to the border's colour, as for a tag that never had a picture.
    EXPECT_EQ(run.pictureNode("background")->getColor(),
              ColorsHelper::fromHex(tag->tagImageBorderColor));
    run.app.frame("edit-links-picture-deleted");

    // Now the view goes straight to a new upload.
    run.app.setPickedPicture(run.pictureFile(kBlue));
    run.pressPicture();
    EXPECT_EQ(run.panel("tagImageEditContainer"), nullptr);
    ASSERT_TRUE(run.app.advanceUntil([&] { return run.pictureOnScreen(); }));
    EXPECT_EQ(run.shownColour(), kBlue);
}

TEST(EditLinksSceneOptions, PictureAddressElsewhereIsNeitherLoadedNorDeletedThere) {
    OptionsRun run({ownTag("K1", "alpha")});
    // Uses store and not givePicture: the object lies in the bucket, but the tag doesn't point to
    // it yet.
    const std::string kept = run.store("K1", solidPng(kRed));
    // An address that names the bucket's host but lies on another site.
    const std::string elsewhere = std::string("https://pictures.example/") +
                                  services::kDefaultBucketHost + "/o/tags%2FK1.png";
    run.app.put("/tags/K1/tagImage", backend::Variant(elsewhere));
    run.reload();
    run.open("K1");
    ASSERT_TRUE(run.settle());
    EXPECT_FALSE(run.pictureOnScreen());
    // The tag has an address, though no picture could be shown, so the press opens the panel and
    // not the picker.
    run.pressPicture();
    ASSERT_NE(run.panel("tagImageEditContainer"), nullptr);
    run.pressButton("tagImageEditContainer", "DELETE");
    ASSERT_TRUE(run.settle());
    // Deleting still clears the address on the tag; only the object in the bucket is left alone.
    EXPECT_TRUE(run.stored("/tags/K1/tagImage", backend::Variant("")));
    // The bucket's own object at the path the address mimics is still there.
    EXPECT_TRUE(fs::exists(run.storedFile("K1")));
    // An empty address would mean that the store at the start had failed.
    EXPECT_FALSE(kept.empty());
}

// The panels and a tag's picture at the three frame sizes: every panel inside the visible area
// under the badge, the picture in its frame.
class EditLinksSceneOptionsFrames : public ::testing::TestWithParam<engine::Size> {};

TEST_P(EditLinksSceneOptionsFrames, PanelsAndPicture) {
    const engine::Size size = GetParam();
    // Gives each size its own frame files, for example "edit-links-picture-960x640", so the runs
    // don't overwrite each other's.
    const std::string suffix =
        "-" + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
    Tag alpha = ownTag("KA", "alpha");
    alpha.customColorsEnabled = true;
    alpha.color1 = "#51A2E8";
    alpha.color3 = "#FFB933";
    const char* urls[] = {"https://alpha.example", "alpha@example.org", "+44 20 7946 0000"};
    const int types[] = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        Link link;
        link.key = "L" + std::to_string(i);
        link.type = types[i];
        link.url = urls[i];
        // The third link is switched off, so the frames show enabled and disabled links side by
        // side.
        link.enabled = i != 2;
        link.position = i;
        alpha.links.push_back(link);
    }
    HarnessOptions options;
    // The size goes in through the options because the harness receives them when OptionsRun is
    // constructed.
    options.frameSize = size;
    OptionsRun run({alpha, ownTag("KB", "bravo")}, options);
    run.givePicture("KA", solidPng(kBlue, 128));
    run.open("KA");
    ASSERT_TRUE(run.app.advanceUntil([&] { return run.pictureOnScreen(); }));

    // The visible area need not begin at 0,0, so its origin is taken into account as well as its
    // size.
    const engine::Vec2 origin = run.app.director()->getVisibleOrigin();
    const engine::Size visible = run.app.director()->getVisibleSize();
    const engine::Rect area(origin.x, origin.y, visible.width, visible.height);
    // Both boxes have sides parallel to the axes, so two opposite corners inside the area mean
    // that the whole node is inside.
    auto inside = [&](const engine::Node* node) {
        const engine::Rect box = node->getWorldBoundingBox();
        return area.containsPoint(box.origin) &&
               area.containsPoint(engine::Vec2(box.getMaxX(), box.getMaxY()));
    };
    // Y grows upwards, so the panel's top edge must not rise above the badge's lower edge. One
    // unit of slack allows for rounding.
    auto under = [&](const engine::Node* panel) {
        return panel->getWorldBoundingBox().getMaxY() <=
               run.badge()->getWorldBoundingBox().getMinY() + 1;
    };

    engine::Image picture = run.app.frame("edit-links-picture" + suffix);
    if (!picture.empty())
        EXPECT_TRUE(near(run.app.pixel(picture, run.app.centreOf(run.pictureView())), kBlue));
    EXPECT_TRUE(inside(run.pictureView()));

    run.pressBadge();
    ASSERT_NE(run.panel("tagEditContainer"), nullptr);
    EXPECT_TRUE(inside(run.panel("tagEditContainer")));
    EXPECT_TRUE(under(run.panel("tagEditContainer")));
    run.app.frame("edit-links-tag-options" + suffix);

    run.pressButton("tagEditContainer", "TAG COLORS");
    ASSERT_NE(run.panel("tagEditContainer"), nullptr);
    for (const char* name :
         {"leftColorPicker", "topColorPicker", "rightColorPicker", "bottomColorPicker"}) {
        auto* picker = run.panel("tagEditContainer")->getChildByName<ColorPickerView>(name);
        ASSERT_NE(picker, nullptr) << name;
        // Checks each picker's button by itself, since that is the part that has to be reached by
        // a tap.
        EXPECT_TRUE(inside(picker->getColorButton())) << name;
    }
    run.app.frame("edit-links-colours" + suffix);

    // Pressed while the colours panel is open, so this also goes through the change from one panel
    // to the other at each size.
    run.pressPicture();
    ASSERT_NE(run.panel("tagImageEditContainer"), nullptr);
    EXPECT_TRUE(inside(run.panel("tagImageEditContainer")));
    run.app.frame("edit-links-picture-panel" + suffix);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditLinksSceneOptionsFrames,
                         ::testing::Values(engine::Size(960, 640), engine::Size(1920, 1080),
                                           engine::Size(2048, 1536)),
                         [](const auto& info) {
                             // Gtest allows only letters, digits and underscores in these names,
                             // so the size is written as 960x640, without the hyphen that starts
                             // the frame files' suffix.
                             return std::to_string(int(info.param.width)) + "x" +
                                    std::to_string(int(info.param.height));
                         });

}  // namespace
}  // namespace quorb
