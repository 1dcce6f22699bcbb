// The rows of the edit links list: addresses cut by characters, the type's look and colour, the
// toggle and the add row, driven by taps.

#include "widgets/EditLinkItem.h"

#include "dialogs/helpers/DialogFixture.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"
#include "widgets/GradientBackground.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

#include <vector>

using namespace quorb;

namespace {

constexpr int kCustomType = 33;  // coloured "#001122" in the seed catalogue
constexpr int kFacebook = 1;

class EditLinkItemTest : public quorb::testing::DialogFixture {
protected:
    EditLinkItem* addItem(int tag, engine::Vec2 at = engine::Vec2(240, 160)) {
        EditLinkItem* item = EditLinkItem::create();
        item->setTag(tag);
        item->setPosition(at);
        item->actionCallback = [this](E_EDIT_LINK_WHICH which) { reports.push_back(which); };
        scene->addChild(item);
        return item;
    }

    static Link linkOf(int type, const std::string& url, bool enabled = false,
                       const std::string& typeText = "") {
        Link link;
        link.type = type;
        link.url = url;
        link.enabled = enabled;
        link.typeText = typeText;
        return link;
    }

    void tapOn(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        driver->tap(node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f)));
        driver->advance(1);
    }

    static std::string shown(EditLinkItem* item) { return item->addressLabel->getString(); }
    static bool isGrey(EditLinkItem* item) {
        return item->addressLabel->getTextColor() == engine::Color4B(118, 118, 118, 255);
    }

    std::vector<E_EDIT_LINK_WHICH> reports;
};

}  // namespace

TEST_F(EditLinkItemTest, AddressesAreCutByCharactersAndEmptyOnesShowAPlaceholder) {
    const std::string s23(23, 'a'), s40(40, 'b');
    // 22 letters, then a two-byte and a three-byte character: 24 characters in 27 bytes.
    const std::string wide = std::string(22, 'c') + "\xC3\xA9\xE2\x82\xAC";
    struct Case {
        bool tablet;
        bool viaSetUrl;
        std::string url;
        std::string shown;
    };
    const Case cases[] = {
        {false, false, s23, s23},
        {false, false, s23 + "z", s23 + "..."},
        {false, false, wide, std::string(22, 'c') + "\xC3\xA9..."},
        {true, false, s40, s40},
        {true, false, s40 + "z", s40 + "..."},
        {true, false, s23 + "z", s23 + "z"},
        // The owner's setUrl cuts at 23 on every device.
        {true, true, s23 + "z", s23 + "..."},
        {false, true, s23, s23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.tablet ? "tablet " : "phone ") + c.url);
        useTablet(c.tablet);
        EditLinkItem* item = addItem(0);
        if (c.viaSetUrl) {
            item->setup(linkOf(kFacebook, ""));
            item->setUrl(c.url);
        } else {
            item->setup(linkOf(kFacebook, c.url));
        }
        EXPECT_EQ(shown(item), c.shown);
        EXPECT_EQ(item->link.url, c.url) << "the row keeps the whole address";
        EXPECT_FALSE(isGrey(item));
        item->removeFromParent();
    }

    // Without an address: the type's placeholder in grey, or the row's own text for a type
    // without one; setUrl("") gives the row's own text.
    useTablet(false);
    EditLinkItem* item = addItem(0);
    item->setup(linkOf(kFacebook, ""));
    EXPECT_EQ(shown(item), FirebaseData::getInstance()->getTypePlaceholder(kFacebook));
    EXPECT_TRUE(isGrey(item));
    item->setup(linkOf(999, ""));
    EXPECT_EQ(shown(item), QuorbHelper::getLocalizedString("edit_link_item_placeholder"));
    EXPECT_TRUE(isGrey(item));
    item->setup(linkOf(kFacebook, "ann"));
    item->setUrl("");
    EXPECT_EQ(shown(item), QuorbHelper::getLocalizedString("edit_link_item_placeholder"));
    EXPECT_TRUE(isGrey(item));
}

TEST_F(EditLinkItemTest, TheTypeShowsAnIconOrTheCustomLetterInItsColour) {
    EditLinkItem* item = addItem(0);
    item->setup(linkOf(kFacebook, "ann", true));
    EXPECT_TRUE(item->icon->isVisible());
    ASSERT_NE(item->icon->getTexture(), nullptr) << "the catalogue's picture";
    EXPECT_FALSE(item->letterLabel->isVisible());
    const engine::Color3B facebook =
        ColorsHelper::fromHex(FirebaseData::getInstance()->getTypeColor(kFacebook));
    EXPECT_EQ(item->typeBubble->getColor(), facebook);
    EXPECT_EQ(item->enabledFill->getColor(), facebook);
    EXPECT_TRUE(item->enabledFill->isVisible());

    // The custom type: the first character of its text in upper case, no icon; a first
    // character beyond ASCII is kept whole.
    for (const auto& [text, letter] : std::vector<std::pair<std::string, std::string>>{
             {"blog", "B"}, {"\xC3\xA9t\xC3\xA9", "\xC3\xA9"}, {"", ""}}) {
        item->setLinkType(kCustomType, text);
        EXPECT_FALSE(item->icon->isVisible());
        EXPECT_TRUE(item->letterLabel->isVisible());
        EXPECT_EQ(item->letterLabel->getString(), letter);
        EXPECT_EQ(item->link.typeText, text);
    }
    item->setLinkType(kFacebook, "");
    EXPECT_TRUE(item->icon->isVisible());
    EXPECT_FALSE(item->letterLabel->isVisible());
}

TEST_F(EditLinkItemTest, ColourByPlaceFollowsTheRowsTag) {
    const char* plain[] = {COLOR_GREEN, COLOR_AMBER, COLOR_RED, COLOR_CYAN};
    const char* own[] = {"#101010", "#202020", "#303030", "#404040"};
    for (bool custom : {false, true}) {
        for (int tag = 0; tag <= 9; ++tag) {
            SCOPED_TRACE(std::to_string(tag) + (custom ? " own colours" : ""));
            EditLinkItem* item = EditLinkItem::create();
            item->setTag(tag);
            item->customColors = custom;
            item->color1 = own[0];
            item->color2 = own[1];
            item->color3 = own[2];
            item->color4 = own[3];
            item->setup(linkOf(kCustomType, "x", true, "t"));
            const engine::Color3B got = item->typeBubble->getColor();
            EXPECT_EQ(item->enabledFill->getColor(), got);
            if (tag <= 8) {
                EXPECT_EQ(got, ColorsHelper::fromHex(custom ? own[tag % 4] : plain[tag % 4]));
            } else {
                // Past the table one of the four plain colours is drawn.
                bool known = false;
                for (const char* c : plain) known = known || got == ColorsHelper::fromHex(c);
                EXPECT_TRUE(known);
            }
        }
    }
}

TEST_F(EditLinkItemTest, ButtonsReportAndTheToggleNeedsAnAddress) {
    EditLinkItem* item = addItem(0);
    item->setup(linkOf(kFacebook, ""));
    driver->advance(1);

    // No address: the toggle does nothing.
    tapOn(item->enableButton);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(item->link.enabled);
    EXPECT_FALSE(item->enabledFill->isVisible());

    item->setUrl("ann");
    tapOn(item->enableButton);
    EXPECT_TRUE(item->link.enabled);
    EXPECT_TRUE(item->enabledFill->isVisible());
    tapOn(item->enableButton);
    EXPECT_FALSE(item->link.enabled);
    EXPECT_FALSE(item->enabledFill->isVisible());
    tapOn(item->deleteButton);
    tapOn(item->addressField);
    tapOn(item->typeBubble);
    EXPECT_EQ(reports, (std::vector<E_EDIT_LINK_WHICH>{E_EDIT_LINK_ENABLE, E_EDIT_LINK_ENABLE,
                                                       E_EDIT_LINK_DELETE, E_EDIT_LINK_OPEN,
                                                       E_EDIT_LINK_OPEN}));

    // The add row: no toggle, no delete button; the field and the bubble ask for a new link.
    reports.clear();
    EditLinkItem* add = addItem(1, engine::Vec2(240, 100));
    add->setupEmpty();
    driver->advance(1);
    EXPECT_FALSE(add->enableButton->isVisible());
    EXPECT_FALSE(add->deleteButton->isVisible());
    EXPECT_FALSE(add->letterLabel->isVisible());
    EXPECT_TRUE(add->icon->isVisible());
    EXPECT_EQ(add->addressLabel->getString(),
              QuorbHelper::getLocalizedString("edit_link_item_create"));
    tapOn(add->enableButton);
    tapOn(add->deleteButton);
    EXPECT_TRUE(reports.empty()) << "hidden buttons take no taps";
    tapOn(add->typeBubble);
    tapOn(add->addressField);
    EXPECT_EQ(reports, (std::vector<E_EDIT_LINK_WHICH>{E_EDIT_LINK_CREATE, E_EDIT_LINK_CREATE}));

    // The owner rebuilds its list from the report, removing the row that reported.
    engine::WeakRef<EditLinkItem> weak(item);
    item->actionCallback = [&](E_EDIT_LINK_WHICH) { item->removeFromParent(); };
    tapOn(item->deleteButton);
    EXPECT_TRUE(weak.expired());
}

TEST_F(EditLinkItemTest, ListOfRowsInEveryState) {
    for (const auto& frame : quorb::testing::kFrames) {
        SCOPED_TRACE(frame.name);
        useFrame(frame.size);
        scene->removeAllChildren();
        scene->addChild(GradientBackground::create());
        const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
        const float top = engine::Director::getInstance()->getVisibleTop();
        struct Row {
            Link link;
            bool add;
        };
        const Row rows[] = {
            {linkOf(kFacebook, "https://facebook.com/ann.smith.official.page", true), false},
            {linkOf(2, "ann_smith", false), false},
            {linkOf(3, "", false), false},
            {linkOf(kCustomType, "https://ann.example/blog", true, "blog"), false},
            {linkOf(kCustomType, "https://ann.example", false, "shop"), false},
            {Link(), true},
        };
        std::vector<EditLinkItem*> items;
        for (int i = 0; i < int(std::size(rows)); ++i) {
            EditLinkItem* item = addItem(i, engine::Vec2(origin.x + 65, top - 60 - 20 * i));
            if (rows[i].add) {
                item->setupEmpty();
            } else {
                item->setup(rows[i].link);
            }
            items.push_back(item);
        }
        const engine::Image image = screen(std::string("edit-link-items-") + frame.name);
        // The enabled rows' toggles show their fill, in the type's colour; the disabled ones
        // show the bare toggle.
        auto fillPixel = [&](EditLinkItem* item) {
            const engine::Size size = item->enableButton->getContentSize();
            const engine::Vec2 at = item->enableButton->convertToWorldSpace(
                engine::Vec2(size.width * 0.3f, size.height * 0.7f));
            return pixel(image, at.x, at.y);
        };
        EXPECT_TRUE(near(fillPixel(items[0]), items[0]->enabledFill->getColor(), 24));
        EXPECT_FALSE(near(fillPixel(items[1]), items[1]->enabledFill->getColor(), 24));
        EXPECT_TRUE(near(fillPixel(items[3]), items[3]->enabledFill->getColor(), 24));
    }
}
