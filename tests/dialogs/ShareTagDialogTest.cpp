// The share tag dialog: the address on the clipboard, in the box and in what the host shares.

#include "dialogs/ShareTagDialog.h"

#include "dialogs/helpers/DialogFixture.h"
#include "host/desktop/DesktopOverlay.h"
#include "model/Tag.h"
#include "platform/ColorsHelper.h"
#include "widgets/QuorbTag.h"

#include "engine/platform/Clipboard.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

using namespace quorb;

namespace {

constexpr const char* kBase = "https://share.example/";

class ShareTagDialogTest : public quorb::testing::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        DeploymentSettings settings = DeploymentSettings::current();
        settings.shareBaseAddress = kBase;
        DeploymentSettings::install(settings);
        // The host builds what it shares from the same setting, as the desktop program wires it.
        DesktopHostSettings hostSettings = host->settings();
        hostSettings.shareBaseAddress = kBase;
        host = std::make_shared<DesktopHost>(hostSettings);
        QuorbHelper::setHostChannel(host);
        engine::Clipboard::setText("");
    }

    static Tag tagNamed(const std::string& name) {
        Tag tag;
        tag.tag = name;
        tag.key = "-K" + name;
        return tag;
    }

    ShareTagDialog* openFor(const Tag& tag) {
        ShareTagDialog* dialog = ShareTagDialog::create();
        EXPECT_TRUE(dialog->setTag(&tag));
        // Filled before it is added, at the default z-order, with no dialog type.
        scene->addChild(dialog);
        dialog->runAnimations();
        driver->advanceSeconds(0.35);
        return dialog;
    }

    static std::string textOf(engine::Node* node) {
        auto* label = dynamic_cast<engine::Label*>(node);
        return label ? label->getString() : "<no label>";
    }
};

}  // namespace

TEST_F(ShareTagDialogTest, TheSameAddressOnTheClipboardInTheBoxAndInWhatIsShared) {
    struct Case {
        std::string name;
        std::string address;
        std::string badge;
    };
    const Case cases[] = {
        {"abc", "https://share.example/abc", "ABC"},
        // 12 characters: shortened on the badge, whole in the address and in what is shared.
        {"abcdefghijkl", "https://share.example/abcdefghijkl", "ABCDEFG.."},
        {"caf\u00e9#1", "https://share.example/caf%C3%A9%231", "CAF\u00e9#1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Tag tag = tagNamed(c.name);
        ShareTagDialog* dialog = openFor(tag);
        EXPECT_EQ(dialog->address(), c.address);
        EXPECT_EQ(engine::Clipboard::getText(), c.address) << "on the clipboard as soon as set";
        auto* box = driver->find<engine::Sprite>("//inputBg");
        ASSERT_NE(box, nullptr);
        auto* url = dynamic_cast<engine::Label*>(box->getChildByName("url"));
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(url->getString(), "http" + c.address.substr(5));
        // The address stays inside its box, however long.
        EXPECT_LE(url->getContentSize().width * url->getScale(), box->getContentSize().width);
        EXPECT_EQ(textOf(driver->find("//quorb/sign/text")), c.badge);

        std::vector<std::string> order;
        dialog->setClosedCallback([&] { order.push_back("closed"); });
        engine::WeakRef<ShareTagDialog> weak(dialog);
        driver->tap(centreOf(driver->find("//shareButton")));
        EXPECT_TRUE(weak.expired()) << "removed at once, without the closing animation";
        EXPECT_EQ(order, std::vector<std::string>{"closed"});
        // The host's share sheet shows the very address that is on the clipboard.
        driver->advance(2);
        auto* shown = dynamic_cast<engine::Label*>(
            host->overlay().find("hostShareSheet") ? driver->find("//address") : nullptr);
        ASSERT_NE(shown, nullptr) << "no share sheet";
        EXPECT_EQ(shown->getString(), c.address);
        driver->key(engine::KeyCode::Back);
        driver->advance(2);
        EXPECT_EQ(host->overlay().find("hostShareSheet"), nullptr);
    }
}

TEST_F(ShareTagDialogTest, ClosingWithoutSharingLeavesTheAddressAndTheBadgeTakesCustomColours) {
    Tag tag = tagNamed("abc");
    tag.color1 = "#112233";
    tag.color2 = "#445566";
    tag.color3 = "#778899";
    tag.color4 = "#AABBCC";
    for (bool custom : {false, true}) {
        SCOPED_TRACE(custom);
        tag.customColorsEnabled = custom;
        engine::Clipboard::setText("");
        ShareTagDialog* dialog = openFor(tag);
        const Tag defaults;
        const std::pair<const char*, std::string> pieces[] = {
            {"left", custom ? tag.color1 : defaults.color1},
            {"top", custom ? tag.color2 : defaults.color2},
            {"right", custom ? tag.color3 : defaults.color3},
            {"bottom1", custom ? tag.color4 : defaults.color4},
        };
        for (const auto& [piece, colour] : pieces) {
            engine::Node* node = driver->find(std::string("//quorb/") + piece);
            ASSERT_NE(node, nullptr) << piece;
            const engine::Color3B want = ColorsHelper::fromHex(colour);
            EXPECT_EQ(node->getColor().r, want.r) << piece;
            EXPECT_EQ(node->getColor().g, want.g) << piece;
            EXPECT_EQ(node->getColor().b, want.b) << piece;
        }
        bool closed = false;
        dialog->setClosedCallback([&] { closed = true; });
        driver->tap(centreOf(driver->find("//closeButton")));
        driver->advanceSeconds(0.5);
        EXPECT_TRUE(closed);
        EXPECT_EQ(engine::Clipboard::getText(), "https://share.example/abc");
        EXPECT_EQ(host->overlay().find("hostShareSheet"), nullptr) << "nothing was shared";
    }
}

TEST_F(ShareTagDialogTest, WithoutAShareAddressTheDialogAndTheSheetSaySoAndCopyNothing) {
    DeploymentSettings settings = DeploymentSettings::current();
    settings.shareBaseAddress = "";
    DeploymentSettings::install(settings);
    DesktopHostSettings hostSettings = host->settings();
    hostSettings.shareBaseAddress = "";
    host = std::make_shared<DesktopHost>(hostSettings);
    QuorbHelper::setHostChannel(host);
    engine::Clipboard::setText("kept");

    const Tag tag = tagNamed("lunabakery");
    for (const auto& frameSize : quorb::testing::kFrames) {
        useFrame(frameSize.size);
        ShareTagDialog* shown = openFor(tag);
        screen(std::string("share-tag-no-address-") + frameSize.name);
        shown->removeFromParent();
        driver->advance(1);
    }
    useFrame(quorb::testing::kFrames[0].size);
    openFor(tag);
    const std::string missing = QuorbHelper::getLocalizedString("dialog_share_no_address");
    ASSERT_FALSE(missing.empty());
    auto* box = driver->find<engine::Sprite>("//inputBg");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(textOf(box->getChildByName("url")), missing);
    EXPECT_EQ(engine::Clipboard::getText(), "kept") << "a bare name is no address to copy";
    EXPECT_FALSE(driver->find("//tip")->isVisible()) << "nothing was copied";

    driver->tap(centreOf(driver->find("//shareButton")));
    driver->advance(2);
    ASSERT_NE(host->overlay().find("hostShareSheet"), nullptr);
    EXPECT_EQ(textOf(driver->find("//address")), missing);
    const engine::Vec2 copy = host->overlay().buttonCentre("copy");
    EXPECT_TRUE(copy.x == 0 && copy.y == 0) << "nothing to copy";
}

TEST_F(ShareTagDialogTest, WithoutATagItOpensNothing) {
    ShareTagDialog* dialog = ShareTagDialog::create();
    EXPECT_FALSE(dialog->setTag(nullptr));
    EXPECT_EQ(engine::Clipboard::getText(), "");
    engine::WeakRef<ShareTagDialog> weak(dialog);
    bool closed = false;
    dialog->setClosedCallback([&] { closed = true; });
    scene->addChild(dialog);
    driver->advance(2);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(closed);

    // Filled once: a second tag changes nothing.
    const Tag first = tagNamed("first"), second = tagNamed("second");
    dialog = ShareTagDialog::create();
    EXPECT_TRUE(dialog->setTag(&first));
    EXPECT_FALSE(dialog->setTag(&second));
    EXPECT_EQ(engine::Clipboard::getText(), "https://share.example/first");
}

TEST_F(ShareTagDialogTest, DialogAndShareSheetAsShown) {
    Tag tag = tagNamed("bakery");
    tag.customColorsEnabled = true;
    tag.color1 = "#F75556";
    tag.color2 = "#37CDE7";
    tag.color3 = "#1FBB7E";
    tag.color4 = "#FFB933";
    const Tag longName = tagNamed("\u00e9t\u00e9\u00e9t\u00e9\u00e9t\u00e9\u00e9t\u00e9");
    for (const auto& frameSize : quorb::testing::kFrames) {
        SCOPED_TRACE(frameSize.name);
        useFrame(frameSize.size);
        const std::string suffix = std::string("-") + frameSize.name;
        ShareTagDialog* dialog = openFor(tag);
        // The whole panel inside the visible area, also on frames wider than 3:2.
        auto* panel = driver->find("//panel");
        const engine::Rect visible = engine::Director::getInstance()->getVisibleRect();
        const engine::Vec2 top =
            panel->convertToWorldSpace(engine::Vec2(0, panel->getContentSize().height));
        EXPECT_LE(top.y, visible.getMaxY());
        screen("share-tag" + suffix);
        driver->tap(centreOf(driver->find("//shareButton")));
        driver->advanceSeconds(0.3);
        ASSERT_NE(host->overlay().find("hostShareSheet"), nullptr);
        screen("share-sheet" + suffix);
        driver->key(engine::KeyCode::Back);
        driver->advance(2);

        dialog = openFor(longName);
        screen("share-tag-long-name" + suffix);
        dialog->removeFromParent();
        driver->advance(1);
    }
}
