// The edit links scene on the real app: the main tag and its links written through to the
// embedded database, the other tags strip and its swaps, saving, navigation, and the frames.

#include "support/AppHarness.h"

#include "backend/FirebaseTags.h"
#include "dialogs/EditLinkDialog.h"
#include "dialogs/ShareTagDialog.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clipboard.h"
#include "engine/render/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "model/DataManager.h"
#include "scenes/EditLinksScene.h"
#include "scenes/HomeScene.h"
#include "scenes/TagCreateScene.h"
#include "widgets/EditLinkItem.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationDrawer.h"
#include "widgets/QuorbTag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorb {
namespace {

using backend::Variant;
using testing::AppHarness;
using testing::HarnessOptions;
using testing::HarnessUser;

const HarnessUser kAlice = HarnessUser::make("google.com", "alice", "Alice");

// The default frame is 960 by 640. The base address set here is what the saving test expects in
// front of the tag's name, so the two have to change together.
HarnessOptions withShareAddress(engine::Size frameSize = {960, 640}) {
    HarnessOptions options;
    options.frameSize = frameSize;
    options.deployment.shareBaseAddress = "https://share.example/";
    return options;
}

// A tag with `links` enabled links "l0", "l1"... of the seed's first types.
Tag ownedTag(const std::string& key, const std::string& name, int links) {
    // The owner is left unset here, because the user id exists only after sign-in; EditRun fills
    // it in before storing the tag.
    Tag tag;
    tag.key = key;
    tag.tag = name;
    // The tag's own switch follows from its links: a count of 0 gives a disabled tag without
    // links, any positive count an enabled one.
    tag.enabled = links > 0;
    tag.category = 1000;
    for (int i = 0; i < links; ++i) {
        Link link;
        link.key = "l" + std::to_string(i);
        // Types run from 1 to 5 and then start over, so link "l4" has type 5 and "l5" has type 1
        // again. Nine links therefore repeat types, while keys and positions stay unique within
        // the tag.
        link.type = 1 + i % 5;
        link.url = name + "-" + std::to_string(i) + ".example";
        link.enabled = true;
        link.position = i;
        tag.links.push_back(link);
    }
    return tag;
}

// Builds one tag per count, in order: {1, 1, 2} gives "t1" alpha with one link, "t2" bravo with
// one and "t3" charlie with two. There are seven names, so at most seven counts may be passed.
std::vector<Tag> tagsWithLinks(const std::vector<int>& linkCounts) {
    static const char* names[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"};
    std::vector<Tag> tags;
    for (size_t i = 0; i < linkCounts.size(); ++i)
        tags.push_back(ownedTag("t" + std::to_string(i + 1), names[i], linkCounts[i]));
    return tags;
}

// Depth-first search by name below the node. A child is compared before its own subtree, and the
// starting node itself is not compared. A null node gives null, so a failed lookup can be passed
// on to another search or to tapOn, which reports it.
engine::Node* findIn(engine::Node* node, const std::string& name) {
    if (!node) return nullptr;
    for (engine::Node* child : node->getChildren()) {
        if (child->getName() == name) return child;
        if (engine::Node* found = findIn(child, name)) return found;
    }
    return nullptr;
}

// The node's box in world (design) points.
engine::Rect worldBox(const engine::Node* node) {
    // Two opposite corners are converted and then ordered with min and abs, so the width and
    // height stay positive even if the conversion flips an axis. Two corners are enough only for
    // nodes that are not rotated.
    const engine::Size size = node->getContentSize();
    const engine::Vec2 a = node->convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 b = node->convertToWorldSpace(engine::Vec2(size.width, size.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                        std::abs(b.y - a.y));
}

// Signed in as Alice, who owns the given tags (in the database and in the local store).
struct EditRun {
    // The steps depend on each other: sign-in yields the uid that the tags need as owner, and the
    // tags must be in the database before getUserData reads them back into the local store.
    // Failures are EXPECTs because gtest's ASSERT macros return from the function and cannot be
    // used in a constructor.
    explicit EditRun(std::vector<Tag> tags, HarnessOptions options = {}) : app(std::move(options)) {
        EXPECT_TRUE(app.waitPastSplash());
        uid = app.signIn(kAlice);
        EXPECT_TRUE(app.waitForCatalogue());
        for (Tag& tag : tags) {
            tag.ownerKey = uid;
            // Links are stored as a map under their own keys, not as a list, which is why the
            // tests can read a single one at a path such as /tags/t1/links/l0.
            Variant::Map map = tag.toMap();
            Variant::Map links;
            for (const Link& link : tag.links) links[link.key] = Variant(link.toMap());
            map["links"] = Variant(links);
            app.put("/tags/" + tag.key, Variant(map));
        }
        // The callback's own result is ignored and only marks the answer as arrived. A load that
        // brought back too few or too many tags shows up in the size check that follows.
        bool loaded = false;
        FirebaseTags::getUserData(uid, [&](bool) { loaded = true; });
        EXPECT_TRUE(app.advanceUntil([&] { return loaded; }));
        EXPECT_EQ(data()->userTags.size(), tags.size());
    }

    static DataManager* data() { return DataManager::getInstance(); }

    // Replaces the running scene with a new edit links scene and remembers it. The key must be set
    // before the scene is created, since the scene takes it over and clears it. Scene, row and
    // dialog pointers from an earlier call belong to the replaced scene and must be fetched again.
    EditLinksScene* open(const std::string& editKey = "") {
        data()->editTagKey = editKey;
        app.director()->replaceScene(EditLinksScene::createScene());
        scene = app.waitForLayer<EditLinksScene>();
        // The holder grows in over 0.1 s.
        app.advanceSeconds(0.2);
        return scene;
    }

    // Looked up anew on each call, so it follows the scene that is showing now. It is null when no
    // such list exists, which rows() turns into an empty vector.
    engine::ui::ScrollView* list() const {
        return app.find<engine::ui::ScrollView>("mainTagHolder/linksContainer");
    }
    // The rows from the top, the add row (if any) last.
    std::vector<EditLinkItem*> rows() const {
        std::vector<EditLinkItem*> out;
        if (!list()) return out;
        for (engine::Node* child : list()->getInnerContainer()->getChildren())
            if (auto* item = dynamic_cast<EditLinkItem*>(child)) out.push_back(item);
        // The order of the children is not relied on; the rows' tag numbers give the order from
        // the top. Tests call this again after a change to the links instead of keeping old row
        // pointers.
        std::sort(out.begin(), out.end(),
                  [](auto* a, auto* b) { return a->getTag() < b->getTag(); });
        return out;
    }
    QuorbTag* slot(int index) const { return app.find<QuorbTag>("//slot" + std::to_string(index)); }
    std::string mainBadgeName() const {
        QuorbTag* badge = app.find<QuorbTag>("mainTagHolder/mainTag");
        // The placeholder lets a missing badge fail as a readable mismatch in the comparison
        // instead of a null dereference.
        return badge ? badge->shownName : "<no badge>";
    }
    void tapOn(engine::Node* node) {
        // A failed ASSERT returns from this helper only, and the calling test goes on. The tap
        // itself goes to a screen point, so the node has to be in view and uncovered, and two
        // frames then pass for the press to take effect.
        ASSERT_NE(node, nullptr);
        app.tap(app.centreOf(node));
        app.advance(2);
    }
    EditLinkDialog* openEditor() const {
        // Only direct children of the scene are searched. The scene must have been opened first,
        // and null means that no editor is showing.
        for (engine::Node* child : scene->getChildren())
            if (auto* dialog = dynamic_cast<EditLinkDialog*>(child)) return dialog;
        return nullptr;
    }
    // Types a new address into the open editor and saves it.
    void saveAddress(const std::string& address) {
        EditLinkDialog* dialog = openEditor();
        ASSERT_NE(dialog, nullptr);
        // Half a second passes before the dialog is touched and again after saving, so that
        // callers find it settled and then gone.
        app.advanceSeconds(0.5);
        auto* input = dynamic_cast<engine::ui::EditBox*>(findIn(dialog, "editLinkInput"));
        ASSERT_NE(input, nullptr);
        // The tap has to give the field the keyboard first: the loop after it ends only once
        // backspaces have emptied the text. An empty address skips the typing in effect and leaves
        // the field cleared.
        tapOn(input);
        while (!input->getText().empty()) app.backspace();
        app.type(address);
        // Checked before saving, so that a keystroke lost on the way is reported here and not as a
        // wrong value in the database.
        ASSERT_EQ(input->getText(), address);
        tapOn(findIn(dialog, "saveButton"));
        app.advanceSeconds(0.5);
    }
    // Reads the database and not the local store. Comparing it with mainTag() shows whether an
    // edit reached both.
    Variant stored(const std::string& path) const { return app.get(path); }

    // Declared first, so it is constructed before the other members and destroyed after them.
    AppHarness app;
    std::string uid;
    // Not owned. It is null until open() runs and refers to the scene opened last.
    EditLinksScene* scene = nullptr;
};

TEST(EditLinksScene, EditTagKeyChoosesTheMainTagAndTheStripShowsTheOthers) {
    EditRun run(tagsWithLinks({1, 1, 2}));
    EditLinksScene* scene = run.open("t3");
    ASSERT_NE(scene, nullptr);
    // The key is used up by opening, so the next scene does not inherit the choice.
    EXPECT_EQ(EditRun::data()->editTagKey, "");

    EXPECT_EQ(run.mainBadgeName(), "charlie");
    ASSERT_EQ(scene->tagList.size(), 3u);
    EXPECT_EQ(scene->tagList[0]->key, "t3");
    // The store's own records, not copies: an edit through the scene is the store's edit.
    EXPECT_EQ(scene->tagList[0].get(), EditRun::data()->getCurrentUserTag("t3").get());
    // The chosen tag trades places with the first one and the rest stay put: t1, t2, t3 becomes
    // t3, t2, t1. That leaves bravo in slot 1 and alpha in slot 2, where charlie would have been.
    EXPECT_EQ(run.slot(1)->shownName, "bravo");
    EXPECT_EQ(run.slot(2)->shownName, "alpha");
    EXPECT_EQ(run.slot(2)->tagKey, "t1");
    for (int i : {3, 4}) {
        EXPECT_EQ(run.slot(i)->style, E_TAG_STYLE_EMPTY) << i;
        EXPECT_EQ(run.slot(i)->getTag(), 5) << i;
    }
    EXPECT_EQ(run.rows().size(), 3u) << "two links and the add row";
    EXPECT_TRUE(run.app.find<NavigationDrawer>("//navigationDrawer")->bottomGuard);
}

TEST(EditLinksScene, TheListShowsEachLinkAndAnAddRowBelowNine) {
    EditRun run(tagsWithLinks({0, 8, 9}));
    // The counts sit at the limits: 0 links show the add row alone, 8 links and the add row make
    // nine rows, and 9 links fill the list without an add row.
    for (const auto& [key, links] : {std::pair{"t1", 0}, {"t2", 8}, {"t3", 9}}) {
        SCOPED_TRACE(key);
        run.open(key);
        const std::vector<EditLinkItem*> rows = run.rows();
        const bool addRow = links < EditLinksScene::kMaxLinks;
        ASSERT_EQ(rows.size(), size_t(links + (addRow ? 1 : 0)));
        for (int i = 0; i < links; ++i) {
            EXPECT_FALSE(rows[i]->isAddRow());
            EXPECT_EQ(rows[i]->link.key, "l" + std::to_string(i)) << "in their stored order";
            // World y grows upwards, so a row further down has the smaller y.
            if (i > 0) {
                EXPECT_LT(rows[i]->getPositionY(), rows[i - 1]->getPositionY());
            }
        }
        EXPECT_EQ(rows.back()->isAddRow(), addRow);
    }
}

TEST(EditLinksScene, EveryRowOfNineScrollsIntoViewOnAWideScreen) {
    EditRun run(tagsWithLinks({9}), HarnessOptions{.frameSize = {1920, 1080}});
    EditLinksScene* scene = run.open();
    // With the list shortened for an option panel, and at its own height again.
    for (float shrink : {0.0f, EditLinksScene::kOptionsPanelHeight}) {
        SCOPED_TRACE(shrink);
        engine::ui::ScrollView* list = run.list();
        ASSERT_NE(list, nullptr);
        // Taken anew on each pass, as the reference for the shortened height and for the restored
        // one.
        const float height = list->getContentSize().height;
        if (shrink > 0) {
            scene->resizeLinksContainer(-shrink);
            EXPECT_FLOAT_EQ(list->getContentSize().height, height - shrink);
        }
        // Measured after the resize, because the visibility checks below must use the shortened
        // box when the list has been shrunk.
        const engine::Rect view = worldBox(list);
        auto inView = [&](EditLinkItem* row) {
            return view.containsPoint(run.app.centreOf(findIn(row, "addressField")));
        };
        std::vector<EditLinkItem*> rows = run.rows();
        ASSERT_EQ(rows.size(), 9u);
        EXPECT_TRUE(inView(rows.front()));
        EXPECT_FALSE(inView(rows.back())) << "the list is taller than the view";

        // A long upward drag brings the last row in; a press on it opens its editor.
        const engine::Vec2 middle(view.getMidX(), view.getMidY());
        // The finger moves 300 points up in 8 steps and the content follows it. The wait after it
        // lets the scrolling come to rest, so that the row's centre no longer moves when it is
        // tapped.
        run.app.drag(middle, middle + engine::Vec2(0, 300), 8);
        run.app.advanceSeconds(1.5);
        EXPECT_TRUE(inView(rows.back()));
        run.tapOn(findIn(rows.back(), "addressField"));
        EditLinkDialog* dialog = run.openEditor();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->link.key, "l8");
        // With an editor open, back closes that editor and the scene stays, so the test can go on
        // with the same list.
        run.app.back();
        run.app.advance(2);
        ASSERT_EQ(run.openEditor(), nullptr);

        if (shrink > 0) {
            scene->resizeLinksContainer(shrink);
            EXPECT_FLOAT_EQ(list->getContentSize().height, height);
        }
        // The next pass expects the first row in view again, so the scroll position is reset along
        // with the height.
        list->jumpToTop();
    }
}

TEST(EditLinksScene, AddingALinkStoresItAndOpensItsEditorUpToNine) {
    EditRun run(tagsWithLinks({7}));
    run.open();
    // This is the store's own record, so it shows the edits below without being fetched again,
    // unlike the rows.
    Tag* tag = run.scene->mainTag();

    run.tapOn(findIn(run.rows().back(), "addressField"));
    ASSERT_EQ(tag->links.size(), 8u);
    // The new link's key is generated when it is created, so the test takes it from the tag and
    // uses it in the paths below.
    const std::string added = tag->links.back().key;
    EXPECT_TRUE(run.stored("/tags/t1/links/" + added).isMap()) << "created in the database";
    std::vector<EditLinkItem*> rows = run.rows();
    ASSERT_EQ(rows.size(), 9u);
    // Eight links and the add row make nine rows, so the new link is at index 7 and the add row at
    // index 8.
    EXPECT_EQ(rows[7]->link.key, added);
    EditLinkDialog* dialog = run.openEditor();
    ASSERT_NE(dialog, nullptr) << "the new link's editor opens at once";
    EXPECT_EQ(dialog->link.key, added);
    EXPECT_TRUE(run.app.find<NavigationDrawer>("//navigationDrawer")->blocked);

    // The address typed there is stored, and the link switched on.
    run.saveAddress("https://new.example/me");
    EXPECT_EQ(run.openEditor(), nullptr);
    EXPECT_FALSE(run.app.find<NavigationDrawer>("//navigationDrawer")->blocked);
    EXPECT_EQ(run.stored("/tags/t1/links/" + added + "/url"), Variant("https://new.example/me"));
    EXPECT_EQ(run.stored("/tags/t1/links/" + added + "/enabled"), Variant(true));
    EXPECT_EQ(tag->links.back().url, "https://new.example/me");
    EXPECT_TRUE(tag->links.back().enabled);
    // Comparing the whole record also covers the fields not checked one by one above.
    EXPECT_EQ(run.stored("/tags/t1/links/" + added), Variant(tag->links.back().toMap()))
        << "memory and the database agree";

    // The ninth link takes the add row's place.
    run.tapOn(findIn(run.rows().back(), "addressField"));
    ASSERT_EQ(tag->links.size(), 9u);
    rows = run.rows();
    // The count stays at nine although a link was added: before it was eight links and the add
    // row, now it is nine links.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_FALSE(rows.back()->isAddRow());
    // Closing the editor without saving an address does not take the link back; the database still
    // counts nine.
    run.app.back();
    run.app.advance(2);
    EXPECT_EQ(run.stored("/tags/t1/links").mapValue().size(), 9u);
}

TEST(EditLinksScene, AClearedAddressIsKeptSwitchedOffAcrossARebuild) {
    EditRun run(tagsWithLinks({1}));
    run.open();
    run.tapOn(findIn(run.rows()[0], "addressField"));
    run.saveAddress("");

    EXPECT_EQ(run.stored("/tags/t1/links/l0/url"), Variant(""));
    EXPECT_EQ(run.stored("/tags/t1/links/l0/enabled"), Variant(false));
    // The tag's switch depends on its links: "l0" was the only one, so switching it off switches
    // off the tag as well.
    EXPECT_EQ(run.stored("/tags/t1/enabled"), Variant(false)) << "no enabled link left";
    const Link& link = run.scene->mainTag()->links[0];
    EXPECT_EQ(link.url, "");
    EXPECT_FALSE(link.enabled);
    EXPECT_EQ(run.stored("/tags/t1/links/l0"), Variant(link.toMap()));

    // A new scene builds its list from the store: the address stays cleared.
    run.open();
    ASSERT_EQ(run.rows().size(), 2u);
    EXPECT_EQ(run.rows()[0]->link.url, "");
    EXPECT_FALSE(run.rows()[0]->link.enabled);
    // Only the old address is ruled out; what the label shows in its place is left open.
    EXPECT_NE(run.rows()[0]->addressLabel->getString(), "alpha-0.example");
}

TEST(EditLinksScene, TogglingAndDeletingWriteThrough) {
    EditRun run(tagsWithLinks({3}));
    run.open();
    Tag* tag = run.scene->mainTag();

    // The rows are fetched again before each tap, so the test does not depend on whether a toggle
    // rebuilds the list.
    run.tapOn(run.rows()[1]->enableButton);
    EXPECT_FALSE(tag->links[1].enabled);
    EXPECT_EQ(run.stored("/tags/t1/links/l1/enabled"), Variant(false));
    run.tapOn(run.rows()[1]->enableButton);
    EXPECT_EQ(run.stored("/tags/t1/links/l1/enabled"), Variant(true));

    run.tapOn(run.rows()[0]->deleteButton);
    EXPECT_TRUE(run.stored("/tags/t1/links/l0").isNull());
    // The remaining links close up but keep their keys: "l1" moves to index 0 and "l2" to index 1,
    // followed by the add row.
    ASSERT_EQ(tag->links.size(), 2u);
    const std::vector<EditLinkItem*> rows = run.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->link.key, "l1");
    EXPECT_EQ(rows[1]->link.key, "l2");
    EXPECT_TRUE(rows[2]->isAddRow());
}

TEST(EditLinksScene, OneTagLeavesFourEmptySlotsThatOfferCreation) {
    EditRun run(tagsWithLinks({2}));
    run.open();
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(run.slot(i)->style, E_TAG_STYLE_EMPTY) << i;
    run.tapOn(run.slot(3));
    EXPECT_NE(run.app.waitForLayer<TagCreateScene>(), nullptr);
}

TEST(EditLinksScene, SwappingWithSevenTags) {
    EditRun run(tagsWithLinks({1, 2, 3, 4, 5, 6, 7}));
    EditLinksScene* scene = run.open();
    // The first tag is the main one, so slot i shows tag i + 1: slots 1 to 4 hold t2 to t5.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(run.slot(i)->tagKey, "t" + std::to_string(i + 1));
    // The sixth and seventh tags have no slot.
    for (const char* name : {"FOXTROT", "GOLF"})
        for (int i = 1; i <= 4; ++i) EXPECT_NE(run.slot(i)->shownName, name);

    // A swap, and a second one at once that is ignored.
    run.tapOn(run.slot(2));
    run.app.tap(run.app.centreOf(run.slot(4)));
    // The exchange in the list and the slot's new key are already there while the animation runs.
    // The main badge and the rows are read only after the 0.3 seconds that follow.
    EXPECT_EQ(scene->tagList[0]->key, "t3");
    EXPECT_EQ(run.slot(2)->shownName, "alpha");
    EXPECT_EQ(run.slot(2)->tagKey, "t1");
    EXPECT_EQ(run.slot(4)->tagKey, "t5");
    run.app.advanceSeconds(0.3);
    EXPECT_EQ(run.mainBadgeName(), "charlie");
    EXPECT_EQ(run.rows().size(), 4u) << "charlie's three links and the add row";

    // Past the animation a swap counts again, and swaps back.
    run.tapOn(run.slot(2));
    run.app.advanceSeconds(0.3);
    EXPECT_EQ(scene->tagList[0]->key, "t1");
    EXPECT_EQ(run.mainBadgeName(), "alpha");
    EXPECT_EQ(run.slot(2)->tagKey, "t3");

    // A badge whose tag has left the list changes, but nothing is exchanged.
    std::erase_if(scene->tagList, [](const auto& tag) { return tag->key == "t2"; });
    run.tapOn(run.slot(1));
    run.app.advanceSeconds(0.3);
    EXPECT_EQ(scene->tagList[0]->key, "t1");
    EXPECT_EQ(run.slot(1)->tagKey, "t1");
    EXPECT_EQ(run.mainBadgeName(), "alpha");
}

TEST(EditLinksScene, SavingSharesTheTagAndClosingShowsItAtHome) {
    EditRun run(tagsWithLinks({2}), withShareAddress());
    run.open();
    run.tapOn(run.app.find("mainTagHolder/saveTagButton"));
    ShareTagDialog* dialog = nullptr;
    for (engine::Node* child : run.scene->getChildren())
        if (auto* d = dynamic_cast<ShareTagDialog*>(child)) dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->address(), "https://share.example/alpha");
    // The address is already on the clipboard when the dialog opens, without a further press.
    EXPECT_EQ(engine::Clipboard::getText(), dialog->address());

    run.app.advanceSeconds(0.5);
    // Here back does more than close a dialog: leaving the share dialog also leads on to the home
    // scene, which then shows the saved tag.
    run.app.back();
    HomeScene* home = run.app.waitForLayer<HomeScene>();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(run.app.advanceUntil([&] { return home->shownTagName == "alpha"; }));
}

TEST(EditLinksScene, APersonWithoutTagsIsSentToTagCreation) {
    EditRun run({});
    EditRun::data()->editTagKey = "gone";
    // open() is not used, because it waits for an edit links scene, and this person ends up in tag
    // creation instead.
    run.app.director()->replaceScene(EditLinksScene::createScene());
    EXPECT_NE(run.app.waitForLayer<TagCreateScene>(), nullptr);
    // A key that matches no tag is used up as well, so it cannot affect a later scene.
    EXPECT_EQ(EditRun::data()->editTagKey, "");
}

TEST(EditLinksScene, NavigationLeavesForHome) {
    EditRun run(tagsWithLinks({1, 1}));
    // A null button stands for the back key. Otherwise the member pointer picks the button from
    // whichever navigation bar the newly opened scene has.
    struct Case {
        const char* trigger;
        engine::ui::Button* NavigationBar::*button;
        std::string searched;
        bool discover;
    };
    const Case cases[] = {{"back key", nullptr, "", false},
                          {"plus", &NavigationBar::plusButton, "alpha", false},
                          {"shuffle", &NavigationBar::shuffleButton, "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        run.open();
        // Reset for each case, since the flag lives in the shared data manager and would carry
        // over from an earlier round.
        EditRun::data()->discoverUsed = false;
        if (c.button) {
            auto* bar = run.app.find<NavigationBar>("navigationBar");
            ASSERT_NE(bar, nullptr);
            // Tapped without tapOn's two extra frames, because the pending search is read right
            // after this and the home scene clears it once answered.
            run.app.tap(run.app.centreOf(bar->*c.button));
        } else {
            run.app.back();
        }
        EXPECT_EQ(EditRun::data()->pendingSearch, c.searched);
        // The home scene is built at once and runs the discover it was asked for.
        EXPECT_EQ(EditRun::data()->discoverUsed, c.discover);
        ASSERT_NE(run.app.waitForLayer<HomeScene>(), nullptr);
        // The home scene clears the hand-over once its search has been answered.
        ASSERT_TRUE(run.app.advanceUntil([] { return EditRun::data()->pendingSearch.empty(); }));
    }
}

TEST(EditLinksScene, DeletingTagsFromTheDrawer) {
    EditRun run(tagsWithLinks({1, 1}));
    EditLinksScene* scene = run.open();
    S_DRAWER_TAG_INFO info;
    info.tagObjectId = "t2";
    info.tagName = "bravo";

    // A cancelled alert deletes nothing.
    run.app.scriptAlert(false);
    scene->drawerTagCallback(info, E_DRAWER_TAG_ACTION_DELETE);
    run.app.advanceSeconds(0.5);
    EXPECT_TRUE(run.stored("/tags/t2").isMap());
    EXPECT_EQ(run.app.layer<EditLinksScene>(), scene);

    run.app.scriptAlert(true);
    scene->drawerTagCallback(info, E_DRAWER_TAG_ACTION_DELETE);
    // Confirming replaces the scene even though a tag is left, so the wait is for a different
    // pointer, and the old one must not be used afterwards.
    EXPECT_TRUE(run.app.advanceUntil([&] { return run.app.layer<EditLinksScene>() != scene; }));
    scene = run.app.waitForLayer<EditLinksScene>();
    ASSERT_NE(scene, nullptr) << "tags are left: a new edit links scene";
    // The removal may reach the database later than the scene changes, so it is waited for and not
    // read once.
    EXPECT_TRUE(run.app.advanceUntil([&] { return run.stored("/tags/t2").isNull(); }));
    EXPECT_EQ(EditRun::data()->userTags.size(), 1u);

    run.app.advanceSeconds(0.3);
    info.tagObjectId = "t1";
    run.app.scriptAlert(true);
    scene->drawerTagCallback(info, E_DRAWER_TAG_ACTION_DELETE);
    EXPECT_NE(run.app.waitForLayer<TagCreateScene>(), nullptr) << "the last tag is gone";
    EXPECT_TRUE(run.app.advanceUntil([&] { return run.stored("/tags/t1").isNull(); }));
}

// Frames: the main tag with 1, 5 and 9 links over a full strip of seven tags.
TEST(EditLinksScene, Frames) {
    for (const engine::Size& size :
         {engine::Size(960, 640), engine::Size(1920, 1080), engine::Size(2048, 1536)}) {
        const std::string suffix =
            "-" + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
        SCOPED_TRACE(suffix);
        // A fresh app is started for each size, because the frame size is one of the options the
        // harness is built with.
        EditRun run(tagsWithLinks({1, 5, 9, 2, 2, 2, 2}), withShareAddress(size));
        for (const auto& [key, links] : {std::pair{"t1", 1}, {"t2", 5}, {"t3", 9}}) {
            run.open(key);
            const engine::Image image =
                run.app.frame("edit-links-" + std::to_string(links) + "-links" + suffix);
            // Without a rendered image the whole test is skipped, including the layout check below
            // and the remaining sizes.
            if (image.empty()) GTEST_SKIP() << "no OpenGL context";
            // The strip's first badge is drawn inside the visible area.
            const engine::Rect strip = worldBox(run.app.find("pageViewController"));
            // World y grows upwards, so the strip's lower edge must not lie below the bottom of
            // the visible area.
            EXPECT_GE(strip.getMinY(), run.app.director()->getVisibleOrigin().y);
        }
        // The tag opened last, charlie with nine links, is the one behind the share dialog in this
        // frame.
        run.tapOn(run.app.find("mainTagHolder/saveTagButton"));
        run.app.advanceSeconds(0.5);
        run.app.frame("edit-links-share" + suffix);
    }
}

}  // namespace
}  // namespace quorb
