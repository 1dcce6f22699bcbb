// The settings, tag statistics and tag description dialogs.

#include "dialogs/SettingsDialog.h"
#include "dialogs/StatsDialog.h"
#include "dialogs/TagDescriptionDialog.h"

#include "dialogs/helpers/DialogFixture.h"
#include "backend/FirebaseAuth.h"
#include "backend/contract/Analytics.h"
#include "platform/Constants.h"
#include "platform/QuorbHelper.h"
#include "model/Tag.h"
#include "services/LocalIdentityProvider.h"
#include "widgets/QuorbTag.h"

#include "engine/core/KeyValueStore.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/RelativeBox.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace quorb;

namespace {

class TagDialogsTest : public quorb::testing::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        engine::KeyValueStore::getInstance()->setFilePath((dataDir / "settings.json").string());
        DataManager::resetInstance();
    }

    static std::string textOf(engine::Node* node) {
        auto* label = dynamic_cast<engine::Label*>(node);
        return label ? label->getString() : "<no label>";
    }

    static Tag sampleTag() {
        Tag tag;
        tag.tag = "abc";
        tag.key = "-Kabc";
        tag.counter = 1234567;
        tag.tagged = 999;
        tag.shared = 0;
        tag.endingDate = 0;
        return tag;
    }
};

// Sets TZ for the life of the object.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) _old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (_old.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", _old.c_str(), 1);
        }
        tzset();
    }

private:
    std::string _old;
};

}  // namespace

TEST_F(TagDialogsTest, SettingsRowsSignedOutAndSignedIn) {
    struct Case {
        bool signedIn;
        float panelHeight;
        std::vector<std::string> rows;
    };
    const std::vector<std::string> seven = {"feedback",  "sound",    "vibrate", "notifications",
                                            "analytics", "language", "rate"};
    std::vector<std::string> eight = seven;
    eight.push_back("signout");
    for (const Case& c : {Case{false, 35 + 7 * 25, seven}, Case{true, 35 + 8 * 25, eight}}) {
        SCOPED_TRACE(c.signedIn);
        if (c.signedIn) signIn();
        SettingsDialog* dialog = open(SettingsDialog::create(), E_DIALOG_SETTINGS);
        auto* panel = driver->find<engine::ui::RelativeBox>("//panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_FLOAT_EQ(panel->getContentSize().height, c.panelHeight);
        auto* list = driver->find<engine::ui::ScrollView>("//rowList");
        ASSERT_NE(list, nullptr);
        engine::Node* rowsNode = list->getInnerContainer();
        std::vector<std::string> rows;
        float previousY = 1e9f;
        for (engine::Node* child : rowsNode->getChildren()) {
            if (!dynamic_cast<engine::ui::Button*>(child)) continue;
            rows.push_back(child->getName());
            EXPECT_LT(child->getPositionY(), previousY) << "rows go down in table order";
            previousY = child->getPositionY();
        }
        EXPECT_EQ(rows, c.rows);
        // The first row's top meets the header's bottom; the last row ends at the panel's bottom.
        const float top = c.panelHeight - BaseDialog::kHeaderHeight;
        EXPECT_FLOAT_EQ(rowsNode->getChildByName(rows.front())->getPositionY(), top - 12.5f);
        EXPECT_FLOAT_EQ(rowsNode->getChildByName(rows.back())->getPositionY(), 12.5f);
        EXPECT_EQ(rowsNode->getChildByName("divider-rate") != nullptr, c.signedIn);
        EXPECT_EQ(rowsNode->getChildByName("divider-" + rows.back()), nullptr);
        dialog->removeFromParent();
        driver->advance(1);
    }
}

TEST_F(TagDialogsTest, ThePickedLanguageIsStoredAndTheOpenScreenRewrittenAtOnce) {
    // Under the dialog: a text of the app, and a field holding what the person typed, which
    // happens to be the same word.
    auto* history = engine::Label::createWithTTF(QuorbHelper::getLocalizedString("drawer_history"),
                                                 FONT_REGULAR, 10);
    scene->addChild(history);
    auto* typed = engine::ui::TextField::create();
    typed->setString(QuorbHelper::getLocalizedString("drawer_history"));
    typed->setPlaceHolder(QuorbHelper::getLocalizedString("dialog_type_placeholder"));
    scene->addChild(typed);
    const std::string englishHistory = history->getString();

    SettingsDialog* dialog = open(SettingsDialog::create(), E_DIALOG_SETTINGS);
    std::vector<C_SETTINGS> told;
    dialog->settingsCallback = [&](C_SETTINGS result) { told.push_back(result); };
    auto rowText = [&](const char* row) {
        return textOf(driver->find(std::string("//") + row)->getChildByName("text"));
    };
    EXPECT_EQ(rowText("sound"), "Sound");
    auto* german = driver->find<engine::ui::Button>("//language-de");
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(german->getTitleText(), "Deutsch");
    const float textLeft = driver->find("//sound")->getChildByName("text")->getPositionX();

    driver->tap(centreOf(german));
    driver->advance(1);
    EXPECT_EQ(DataManager::getInstance()->chosenLanguage(), "de");
    EXPECT_EQ(QuorbHelper::getAppLanguage(), "de");
    EXPECT_EQ(told, std::vector<C_SETTINGS>{C_SETTINGS_LANGUAGE_CHANGED});
    EXPECT_EQ(textOf(driver->find("//titleLabel")), "Einstellungen");
    EXPECT_EQ(rowText("sound"), "Ton");
    EXPECT_FLOAT_EQ(driver->find("//sound")->getChildByName("text")->getPositionX(), textLeft);
    EXPECT_EQ(history->getString(), "Verlauf");
    EXPECT_EQ(typed->getString(), englishHistory) << "what the person typed stays";
    EXPECT_EQ(typed->getPlaceHolder(), "Netzwerke suchen");
    EXPECT_TRUE(
        driver->find<engine::ui::Button>("//language-de")->getTitleRenderer()->isUnderlined());
    EXPECT_FALSE(
        driver->find<engine::ui::Button>("//language-en")->getTitleRenderer()->isUnderlined());

    // And back, from the German texts this time.
    driver->tap(centreOf(driver->find("//language-en")));
    driver->advance(1);
    EXPECT_EQ(DataManager::getInstance()->chosenLanguage(), "en");
    EXPECT_EQ(rowText("sound"), "Sound");
    EXPECT_EQ(history->getString(), englishHistory);
}

TEST_F(TagDialogsTest, AnalyticsSwitchedOffRecordsNothingUntilSwitchedOn) {
    recordAnalytics();
    struct Restore {
        ~Restore() { backend::Analytics::setCollectionEnabled(true); }
    } restore;
    open(SettingsDialog::create(), E_DIALOG_SETTINGS);
    auto* row = driver->find("//analytics");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(DataManager::getInstance()->analytics) << "on unless switched off";

    driver->tap(centreOf(row));
    driver->advance(1);
    EXPECT_FALSE(DataManager::getInstance()->analytics);
    EXPECT_FALSE(engine::KeyValueStore::getInstance()->getBool("analytics", true));
    backend::Analytics::logEvent("TAG", "SEARCH", "lunabakery");
    backend::Analytics::logEvent("USER", "FAVE", "lunabakery");
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(std::filesystem::exists(dataDir / "analytics.jsonl") &&
                 std::filesystem::file_size(dataDir / "analytics.jsonl") > 0);

    driver->tap(centreOf(row));
    driver->advance(1);
    backend::Analytics::logEvent("TAG", "SEARCH", "lunabakery");
    EXPECT_EQ(events(),
              (std::vector<std::pair<std::string, std::string>>{{"TAG SEARCH", "lunabakery"}}));
}

TEST_F(TagDialogsTest, SwitchesAreStoredAtOnceAndTwoClicksRestoreThem) {
    DataManager::getInstance()->setBool("vibrate", false);
    open(SettingsDialog::create(), E_DIALOG_SETTINGS);
    auto* row = driver->find("//vibrate");
    auto* checked = dynamic_cast<engine::Sprite*>(row->getChildByName("checked"));
    ASSERT_NE(checked, nullptr);
    // Pictures come from the texture cache: one texture per file.
    engine::Texture* on = engine::Sprite::create("res/icons/settings/checked.png")->getTexture();
    engine::Texture* off = engine::Sprite::create("res/icons/settings/unchecked.png")->getTexture();
    ASSERT_NE(on, off);
    EXPECT_EQ(checked->getTexture(), off);

    driver->tap(centreOf(row));
    driver->advance(1);
    EXPECT_TRUE(DataManager::getInstance()->vibrate);
    EXPECT_TRUE(engine::KeyValueStore::getInstance()->getBool("vibrate", false));
    EXPECT_EQ(checked->getTexture(), on);

    driver->tap(centreOf(row));
    driver->advance(1);
    EXPECT_FALSE(DataManager::getInstance()->vibrate);
    EXPECT_FALSE(engine::KeyValueStore::getInstance()->getBool("vibrate", true));
    EXPECT_EQ(checked->getTexture(), off);
    EXPECT_NE(driver->find("//vibrate"), nullptr) << "the dialog stays open";
}

TEST_F(TagDialogsTest, SignOutGoesThroughTheServicesThenTellsTheOpener) {
    signIn();
    DataManager::getInstance()->userTags.push_back(std::make_shared<Tag>(sampleTag()));
    SettingsDialog* dialog = open(SettingsDialog::create(), E_DIALOG_SETTINGS);
    std::vector<std::string> order;
    dialog->settingsCallback = [&](C_SETTINGS result) {
        EXPECT_EQ(result, C_SETTINGS_SIGNED_OUT);
        // Both the sign-in service and the local store are signed out before the opener hears.
        EXPECT_FALSE(FirebaseAuth::getInstance()->isUserLoggedIn());
        EXPECT_TRUE(DataManager::getInstance()->userTags.empty()) << "back to the device's data";
        order.push_back("callback");
    };
    dialog->setClosedCallback([&] { order.push_back("closed"); });
    engine::WeakRef<SettingsDialog> weak(dialog);
    driver->tap(centreOf(driver->find("//signout")));
    driver->advance(1);
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "closed"}));
    EXPECT_TRUE(weak.expired()) << "removed at once, without the closing animation";
}

TEST_F(TagDialogsTest, FeedbackAndRatingGoToTheHost) {
    const auto log = dataDir / "opened.txt";
    const auto script = dataDir / "opener";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    engine::UrlOpener::instance().setOpenerProgram(script.string());
    open(SettingsDialog::create(), E_DIALOG_SETTINGS);
    driver->tap(centreOf(driver->find("//feedback")));
    driver->tap(centreOf(driver->find("//rate")));
    // The two opener processes may append in either order.
    auto lines = [&] {
        std::ifstream in(log);
        std::vector<std::string> opened;
        for (std::string line; std::getline(in, line);) opened.push_back(line);
        std::sort(opened.begin(), opened.end());
        return opened;
    };
    std::vector<std::string> expected = {host->settings().feedbackAddress,
                                         host->settings().rateAddress};
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(driver->advanceUntil([&] { return lines() == expected; }, 60.0))
        << ::testing::PrintToString(lines());
    engine::UrlOpener::instance().setOpenerProgram("xdg-open");
    EXPECT_NE(driver->find("//rate"), nullptr) << "the dialog stays open";
}

TEST_F(TagDialogsTest, StatsShowTheCountersAndTheLocalEndingDate) {
    {
        TimeZone west("America/New_York");
        StatsDialog* dialog = StatsDialog::create();
        dialog->setDialogType(E_DIALOG_STATS);
        const Tag tag = sampleTag();
        ASSERT_TRUE(dialog->showDataFor(&tag));
        open(dialog, E_DIALOG_STATS);
        auto row = [&](int n) { return textOf(driver->find("//row" + std::to_string(n))); };
        // One sentence each, the number inside it, counters without grouping.
        EXPECT_EQ(row(1), "Viewed 1234567 times");
        EXPECT_EQ(row(2), "Saved 999 times");
        EXPECT_EQ(row(3), "Shared 0 times");
        EXPECT_EQ(row(4), "Expires on Dec 31, 1969");
        dialog->removeFromParent();
    }
    {
        TimeZone east("Europe/Paris");
        EXPECT_EQ(StatsDialog::localDate(0), "Jan 1, 1970");
        EXPECT_EQ(StatsDialog::localDate(1798761599), "Jan 1, 2027");  // 2026-12-31 23:59:59 UTC
    }
    // A time the C library cannot convert gives an empty date, not a crash.
    EXPECT_EQ(StatsDialog::localDate(std::numeric_limits<std::time_t>::max()), "");
}

TEST_F(TagDialogsTest, StatsButtonRunsTheActionThenLeavesAtOnce) {
    Tag tag = sampleTag();
    tag.customColorsEnabled = false;
    tag.color1 = "#000000";
    StatsDialog* dialog = StatsDialog::create();
    ASSERT_TRUE(dialog->showDataFor(&tag));
    open(dialog, E_DIALOG_STATS);
    std::vector<std::string> order;
    dialog->actionCallback = [&] { order.push_back("action"); };
    dialog->setClosedCallback([&] { order.push_back("closed"); });
    engine::WeakRef<StatsDialog> weak(dialog);
    driver->tap(centreOf(driver->find("//actionButton")));
    driver->advance(1);
    EXPECT_EQ(order, (std::vector<std::string>{"action", "closed"}));
    EXPECT_TRUE(weak.expired());

    // Without a tag the dialog opens nothing: it leaves as soon as it is added.
    dialog = StatsDialog::create();
    EXPECT_FALSE(dialog->showDataFor(nullptr));
    weak = engine::WeakRef<StatsDialog>(dialog);
    bool closed = false;
    dialog->setClosedCallback([&] { closed = true; });
    scene->addChild(dialog, 1000);
    driver->advance(2);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(closed);
}

TEST_F(TagDialogsTest, DescriptionCountsBytesAndNeverSavesMoreThanAHundred) {
    Tag tag = sampleTag();
    tag.description = "twelve chars";
    TagDescriptionDialog* dialog = TagDescriptionDialog::create();
    dialog->showDataFor(tag);
    std::vector<std::string> saved;
    dialog->descriptionCallback = [&](const std::string& text) { saved.push_back(text); };
    open(dialog, E_DIALOG_SETTINGS);
    EXPECT_EQ(textOf(driver->find("//titleLabel")), "+ABC INFO");
    EXPECT_EQ(textOf(driver->find("//remaining")), "12/100");
    EXPECT_FALSE(driver->find("//placeholder")->isVisible());
    auto* box = driver->find<engine::ui::EditBox>("//textInput");
    ASSERT_TRUE(box->isEditing()) << "the simulated tap opened the keyboard";

    for (int i = 0; i < 12; ++i) driver->backspace();
    EXPECT_EQ(textOf(driver->find("//remaining")), "0/100");
    EXPECT_TRUE(driver->find("//placeholder")->isVisible());

    // 98 ASCII bytes, then a 2-byte letter (100 bytes) and one more that would make 102.
    driver->typeText(std::string(98, 'a'));
    driver->typeText("\xC3\xA9");
    EXPECT_EQ(textOf(driver->find("//remaining")), "100/100");
    driver->typeText("\xC3\xA9");
    EXPECT_EQ(box->getText(), std::string(98, 'a') + "\xC3\xA9");
    EXPECT_EQ(textOf(driver->find("//remaining")), "100/100");
    driver->backspace();
    driver->typeText("b\xC3\xA9");  // 99 bytes + a 2-byte letter: the letter does not fit whole
    EXPECT_EQ(box->getText(), std::string(98, 'a') + "b");
    EXPECT_EQ(textOf(driver->find("//remaining")), "99/100");

    // Return saves; a second save in the 0.2 s before the dialog goes is not reported again.
    engine::WeakRef<TagDescriptionDialog> weak(dialog);
    driver->key(engine::KeyCode::Enter);
    driver->tap(centreOf(driver->find("//saveButton")));
    driver->advanceSeconds(0.1);
    EXPECT_FALSE(weak.expired());
    driver->advanceSeconds(0.15);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(saved, std::vector<std::string>{std::string(98, 'a') + "b"});
}

TEST_F(TagDialogsTest, ALineBreakSavesTheTextBeforeTheDialogGoes) {
    Tag tag = sampleTag();
    TagDescriptionDialog* dialog = TagDescriptionDialog::create();
    dialog->showDataFor(tag);
    std::vector<std::string> saved;
    dialog->descriptionCallback = [&](const std::string& text) { saved.push_back(text); };
    open(dialog, E_DIALOG_SETTINGS);
    EXPECT_EQ(textOf(driver->find("//remaining")), "0/100");
    driver->typeText("Fresh bread");
    engine::WeakRef<TagDescriptionDialog> weak(dialog);
    driver->typeText(" daily\n");  // pasted with its line break
    driver->advance(1);
    EXPECT_EQ(saved, std::vector<std::string>{"Fresh bread daily"});
    EXPECT_TRUE(weak.expired());
}

TEST_F(TagDialogsTest, DialogsAsShown) {
    Tag tag = sampleTag();
    tag.customColorsEnabled = true;
    tag.color1 = "#F75556";
    tag.color2 = "#37CDE7";
    tag.color3 = "#1FBB7E";
    tag.color4 = "#FFB933";
    tag.endingDate = 1798761599;
    tag.description = "Bakery in the old town. Fresh bread daily.";
    signIn();
    for (const auto& frameSize : quorb::testing::kFrames) {
        SCOPED_TRACE(frameSize.name);
        useFrame(frameSize.size);
        const std::string suffix = std::string("-") + frameSize.name;
        if (!FirebaseAuth::getInstance()->isUserLoggedIn()) signIn();
        SettingsDialog* settings = open(SettingsDialog::create(), E_DIALOG_SETTINGS);
        screen("settings-signed-in" + suffix);
        settings->removeFromParent();
        FirebaseAuth::getInstance()->signOut();
        DataManager::getInstance()->signOut();
        driver->advance(2);
        settings = open(SettingsDialog::create(), E_DIALOG_SETTINGS);
        screen("settings-signed-out" + suffix);
        settings->removeFromParent();

        StatsDialog* stats = StatsDialog::create();
        stats->setDialogType(E_DIALOG_STATS);
        stats->showDataFor(&tag);
        open(stats);
        screen("stats" + suffix);
        stats->removeFromParent();

        TagDescriptionDialog* description = TagDescriptionDialog::create();
        description->showDataFor(tag);
        open(description, E_DIALOG_SETTINGS);
        screen("tag-description" + suffix);
        description->removeFromParent();
        driver->advance(1);
    }
}
