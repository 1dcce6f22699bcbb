// The saved and history dialogs, and the account dialog.

#include "dialogs/AccountDialog.h"
#include "dialogs/FavedDialog.h"
#include "dialogs/HistoryDialog.h"

#include "dialogs/helpers/DialogFixture.h"
#include "backend/FirebaseUsers.h"
#include "model/Faved.h"
#include "model/History.h"
#include "model/User.h"

#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/render/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

using namespace quorb;

namespace {

class ListDialogsTest : public quorb::testing::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        engine::KeyValueStore::getInstance()->setFilePath((dataDir / "settings.json").string());
        DataManager::resetInstance();
        DataManager::getInstance()->loadUserData(nullptr);
    }

    // Fills the history (or the saved list) with tags "t0".."t<n-1>", oldest first.
    static void fillHistory(int n) {
        for (int i = 0; i < n; ++i) {
            History item;
            item.tagName = "t" + std::to_string(i);
            item.tagObjectId = "-K" + std::to_string(i);
            DataManager::getInstance()->addUserHistory(item);
        }
    }
    static void fillFaved(int n) {
        for (int i = 0; i < n; ++i) {
            Faved item;
            item.tagName = "t" + std::to_string(i);
            item.tagObjectId = "-K" + std::to_string(i);
            DataManager::getInstance()->addUserFaved(item);
        }
    }

    // Badges in the grid, by their index tag.
    static std::vector<engine::ui::Button*> badges(TagListDialog* dialog) {
        std::vector<engine::ui::Button*> found;
        for (engine::Node* child : dialog->listView->getInnerContainer()->getChildren()) {
            if (auto* badge = dynamic_cast<engine::ui::Button*>(child)) found.push_back(badge);
        }
        std::sort(found.begin(), found.end(),
                  [](auto* a, auto* b) { return a->getTag() < b->getTag(); });
        return found;
    }

    // A press that lasts `seconds` of the clock's whole seconds.
    void press(engine::Node* node, int seconds) {
        const engine::Vec2 at = centreOf(node);
        driver->touchBegin(at);
        driver->advanceSeconds(seconds);
        driver->touchEnd(at);
        driver->advance(1);
    }

    static std::vector<std::string> historyNames() {
        std::vector<std::string> names;
        for (const History& item : DataManager::getInstance()->history)
            names.push_back(item.tagName);
        return names;
    }
};

}  // namespace

// The grid takes as many 50-point columns as the list's width holds less 10 each side (at least
// the phone's 3 or the tablet's 4) and is centred in it, a row not full too; newest first, rows
// 50 points apart.
TEST_F(ListDialogsTest, GridPositionsOnPhoneAndTablet) {
    struct Case {
        bool tablet;
        int entries;
    };
    const Case cases[] = {{false, 0}, {false, 1}, {false, 5}, {true, 5}, {false, 13}, {true, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.entries << (c.tablet ? " tablet" : " phone"));
        useTablet(c.tablet);
        DataManager::getInstance()->deleteAllUserHistory();
        fillHistory(c.entries);
        HistoryDialog* dialog = open(HistoryDialog::create(), E_DIALOG_HISTORY);
        const auto grid = badges(dialog);
        ASSERT_EQ(grid.size(), size_t(c.entries));
        const float width = dialog->listView->getContentSize().width;
        const int perRow = std::max(c.tablet ? 4 : 3, int((width - 20) / 50));
        // The container is never lower than the view; rows hang from its top.
        const float asked = (c.entries / perRow) * 50 + 60;
        const float inner = dialog->listView->getInnerContainerSize().height;
        EXPECT_FLOAT_EQ(inner, std::max(asked, dialog->listView->getContentSize().height));
        const float left = (width - perRow * 50) * 0.5f + 25;
        for (int i = 0; i < c.entries; ++i) {
            // A row not full is centred as well.
            const int inRow = std::min(perRow, c.entries - i / perRow * perRow);
            const float x = (i % perRow) * 50 + left + (perRow - inRow) * 25;
            const float y = float(int(inner - 30 - (i / perRow) * 50));
            EXPECT_EQ(grid[i]->getPosition(), engine::Vec2(x, y)) << i;
            // Newest first: the badge at index i shows entry n - 1 - i.
            EXPECT_EQ(grid[i]->getName(), "t" + std::to_string(c.entries - 1 - i));
        }
        if (c.entries > perRow) {
            EXPECT_FLOAT_EQ(grid[perRow]->getPositionY(), grid[0]->getPositionY() - 50)
                << "the next entry starts a row 50 points lower";
            // Centred: as much room left of the first column as right of the last.
            const float lastRight = grid[perRow - 1]->getPositionX() + 25;
            EXPECT_FLOAT_EQ(grid[0]->getPositionX() - 25, width - lastRight);
        }
        EXPECT_EQ(dialog->emptyLabel->isVisible(), c.entries == 0);
        EXPECT_EQ(dialog->deleteAllButton->isVisible(), c.entries > 0);
        dialog->removeFromParent();
        driver->advance(1);
    }
}

TEST_F(ListDialogsTest, CaptionsAreCutOnCharacterBoundaries) {
    struct Case {
        const char* name;
        const char* caption;
        float savedSize;
        float historySize;
    };
    const Case cases[] = {
        {"abc", "ABC", 8.8f, 9},
        {"abcdefgh", "ABCDEFGH", 8, 8},
        {"abcdefghij", "ABCDEFG..", 8, 8},
        // Nine characters in fifteen bytes: the whole characters within seven bytes, as on the
        // small badge; five characters in eight bytes are shown whole.
        {"caf\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "CAF\xC3\xA9\xC3\xA9..", 8, 8},
        {"\xC3\xA9t\xC3\xA9s\xC3\xA9", "\xC3\xA9T\xC3\xA9S\xC3\xA9", 8.8f, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TagListDialog::caption(c.name), c.caption);
        DataManager::getInstance()->deleteAllUserFaved();
        DataManager::getInstance()->deleteAllUserHistory();
        Faved saved;
        saved.tagName = c.name;
        saved.tagObjectId = "-K";
        DataManager::getInstance()->addUserFaved(saved);
        History visited;
        visited.tagName = c.name;
        visited.tagObjectId = "-K";
        DataManager::getInstance()->addUserHistory(visited);
        TagListDialog* dialogs[] = {open(FavedDialog::create(), E_DIALOG_FAVED),
                                    open(HistoryDialog::create(), E_DIALOG_HISTORY)};
        for (TagListDialog* dialog : dialogs) {
            auto* text =
                dynamic_cast<engine::ui::Text*>(badges(dialog)[0]->getChildByName("caption"));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->getString(), c.caption);
            // The sizes raised alike, so that 8 points on the 0.55 badge draw at 6.
            EXPECT_FLOAT_EQ(text->getFontSize(),
                            (dialog == dialogs[0] ? c.savedSize : c.historySize) * 6 / (8 * 0.55f));
            dialog->removeFromParent();
        }
        driver->advance(1);
    }
}

TEST_F(ListDialogsTest, LongPressTogglesDeleteAtWholeSecondsAndATapOpensTheTag) {
    recordAnalytics();
    fillHistory(2);
    HistoryDialog* dialog = open(HistoryDialog::create(), E_DIALOG_HISTORY);
    std::vector<std::string> selected;
    dialog->tagSelectedCallback = [&](const std::string& name) { selected.push_back(name); };
    int closed = 0;
    dialog->setClosedCallback([&] { ++closed; });
    engine::ui::Button* badge = badges(dialog)[0];
    engine::Node* small = badge->getChildByTag(0);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getName(), "-K1");

    press(badge, 2);  // the clock's second advanced by 2: a long press
    EXPECT_TRUE(small->isVisible());
    EXPECT_EQ(badge->getOpacity(), 200);
    press(badge, 2);
    EXPECT_FALSE(small->isVisible());
    EXPECT_EQ(badge->getOpacity(), 250);
    press(badge, 2);
    EXPECT_TRUE(small->isVisible());
    EXPECT_TRUE(selected.empty());

    // A short press is a tap, even with the delete button showing: the tag opens and the dialog
    // leaves at once.
    engine::WeakRef<HistoryDialog> weak(dialog);
    press(badge, 0);
    EXPECT_EQ(selected, std::vector<std::string>{"t1"});
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(closed, 1);
    const auto logged = events();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), (std::pair<std::string, std::string>{"USER HISTORY CLICK", "t1"}));
}

TEST_F(ListDialogsTest, DeletingFirstLastAndOnlyEntries) {
    recordAnalytics();
    fillHistory(3);  // shown newest first: t2, t1, t0
    HistoryDialog* dialog = open(HistoryDialog::create(), E_DIALOG_HISTORY);
    int changed = 0;
    dialog->listChangedCallback = [&] { ++changed; };
    auto deleteShown = [&](int index) {
        engine::ui::Button* badge = badges(dialog)[index];
        press(badge, 2);
        engine::Node* small = badge->getChildByTag(0);
        ASSERT_TRUE(small->isVisible());
        driver->tap(centreOf(small));
        driver->advance(1);
    };
    deleteShown(0);  // the newest, first in the grid
    EXPECT_EQ(historyNames(), (std::vector<std::string>{"t0", "t1"}));
    deleteShown(1);  // the oldest, last in the grid
    EXPECT_EQ(historyNames(), (std::vector<std::string>{"t1"}));
    EXPECT_TRUE(dialog->deleteAllButton->isVisible());
    deleteShown(0);  // the only one
    EXPECT_TRUE(historyNames().empty());
    EXPECT_EQ(changed, 3);
    EXPECT_FALSE(dialog->deleteAllButton->isVisible());
    EXPECT_TRUE(dialog->emptyLabel->isVisible());
    EXPECT_TRUE(badges(dialog).empty());
    // Kept on the device too.
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getString("history", "?"), "[]");
    const auto logged = events();
    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         std::pair<std::string, std::string>{"USER HISTORY ITEM DELETE", "-K2"}),
              1);
}

TEST_F(ListDialogsTest, DeletingEverythingSignedOutAndSignedIn) {
    recordAnalytics();
    for (bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        if (signedIn) signIn();
        fillFaved(4);
        ASSERT_TRUE(
            driver->advanceUntil([&] { return DataManager::getInstance()->faved.size() == 4; }));
        const std::string owner = DataManager::getInstance()->signedInUid;
        FavedDialog* dialog = open(FavedDialog::create(), E_DIALOG_FAVED);
        driver->tap(centreOf(dialog->deleteAllButton));
        driver->advance(1);
        EXPECT_TRUE(DataManager::getInstance()->faved.empty());
        EXPECT_TRUE(dialog->emptyLabel->isVisible());
        EXPECT_FALSE(dialog->deleteAllButton->isVisible());
        if (signedIn) {
            // Nothing of the person's saved list is left in the database.
            ASSERT_TRUE(driver->advanceUntil([&] {
                auto read = app->database()
                                ->getReference("/faved")
                                .orderByChild("userObjectId")
                                .equalTo(backend::Variant(owner))
                                .getValue();
                return read.wait() && read.result() && read.result()->childrenCount() == 0;
            }));
        } else {
            EXPECT_EQ(engine::KeyValueStore::getInstance()->getString("faved", "?"), "[]");
        }
        dialog->removeFromParent();
        driver->advance(1);
    }
    const auto logged = events();
    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         std::pair<std::string, std::string>{"USER FAVED", "ERASE"}),
              2);
}

TEST_F(ListDialogsTest, AccountShowsTotalsAndEditsEachFieldInPlace) {
    recordAnalytics();
    signIn();
    // The signed-in person's profile, as the app loads it after a sign-in.
    bool loaded = false;
    FirebaseUsers::getUser(FirebaseAuth::getInstance()->getUserUID(),
                           [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(driver->advanceUntil([&] { return loaded; }));
    DataManager* data = DataManager::getInstance();
    fillHistory(3);
    fillFaved(2);
    ASSERT_TRUE(driver->advanceUntil([&] {
        return DataManager::getInstance()->history.size() == 3 &&
               DataManager::getInstance()->faved.size() == 2;
    }));
    data->user->shared = 5;
    data->user->points = 120;
    data->user->phoneNumber = "empty";
    const std::string key = data->user->key;
    ASSERT_FALSE(key.empty());

    AccountDialog* dialog = open(AccountDialog::create(), E_DIALOG_ACCOUNT);
    auto label = [&](int row) {
        return driver->find<engine::Label>("//label" + std::to_string(row))->getString();
    };
    EXPECT_NE(label(4).find(" 3 "), std::string::npos) << label(4);
    EXPECT_NE(label(5).find(" 2 "), std::string::npos) << label(5);
    EXPECT_NE(label(6).find(" 5 "), std::string::npos) << label(6);
    EXPECT_NE(label(7).find(" 120 "), std::string::npos) << label(7);
    auto* name = driver->find<engine::ui::TextField>("//nameField");
    auto* email = driver->find<engine::ui::TextField>("//emailField");
    auto* phone = driver->find<engine::ui::TextField>("//phoneField");
    EXPECT_EQ(phone->getString(), "") << "\"empty\" shows the placeholder";
    EXPECT_EQ(email->getString(), "ann@example.org");

    auto stored = [&](const std::string& field) {
        auto read = app->database()->getReference("/users/" + key + "/" + field).getValue();
        EXPECT_TRUE(read.wait());
        return read.result() ? read.result()->value() : backend::Variant();
    };
    // Edits a field as a person does: tap, clear, type, close the keyboard.
    auto edit = [&](engine::ui::TextField* field, const std::string& text) {
        driver->tap(centreOf(field));
        driver->advance(1);
        EXPECT_TRUE(field->isAttachedWithIME());
        for (size_t i = field->getString().size(); i > 0; --i) driver->backspace();
        driver->typeText(text);
        driver->key(engine::KeyCode::Enter);
        driver->advance(2);
        ASSERT_TRUE(app->database()->getReference("/").child("settle").getValue().wait());
    };

    edit(name, "Ann B");
    EXPECT_EQ(data->user->name, "Ann B");
    EXPECT_EQ(stored("name"), backend::Variant(std::string("Ann B")));
    edit(phone, "+33612345678");
    EXPECT_EQ(stored("phoneNumber"), backend::Variant(std::string("+33612345678")));
    edit(email, "no-at-sign");  // not stored, still shown
    EXPECT_EQ(data->user->email, "ann@example.org");
    EXPECT_EQ(stored("email"), backend::Variant(std::string("ann@example.org")));
    EXPECT_EQ(email->getString(), "no-at-sign");
    edit(email, "@");  // "@" alone is accepted
    EXPECT_EQ(stored("email"), backend::Variant(std::string("@")));
    edit(email, "");  // cleared: stored empty, no event
    EXPECT_EQ(data->user->email, "");
    EXPECT_EQ(stored("email"), backend::Variant(std::string()));
    edit(name, "");
    EXPECT_EQ(stored("name"), backend::Variant(std::string()));

    using Event = std::pair<std::string, std::string>;
    const auto logged = events();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), Event{"USER ACCOUNT", "NAME UPDATED"}), 2);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), Event{"USER ACCOUNT", "PHONE UPDATED"}), 1);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), Event{"USER ACCOUNT", "EMAIL UPDATED"}), 1);

    // My tags: the event, the callback, and the dialog gone at once.
    int myTags = 0;
    dialog->myTagsCallback = [&] { ++myTags; };
    engine::WeakRef<AccountDialog> weak(dialog);
    driver->tap(centreOf(driver->find("//myTagsButton")));
    driver->advance(1);
    EXPECT_EQ(myTags, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(events().back(), (Event{"USER ACCOUNT", "MY TAGS PRESSED"}));
}

TEST_F(ListDialogsTest, ListsAndAccountAsShown) {
    signIn();
    fillHistory(13);
    fillFaved(5);
    ASSERT_TRUE(driver->advanceUntil([&] {
        return DataManager::getInstance()->history.size() == 13 &&
               DataManager::getInstance()->faved.size() == 5;
    }));
    for (const auto& frameSize : quorb::testing::kFrames) {
        SCOPED_TRACE(frameSize.name);
        useFrame(frameSize.size);
        const std::string suffix = std::string("-") + frameSize.name;
        FavedDialog* faved = open(FavedDialog::create(), E_DIALOG_FAVED);
        screen("faved-full" + suffix);
        press(badges(faved)[1], 2);
        screen("faved-delete-mode" + suffix);
        faved->removeFromParent();
        HistoryDialog* history = open(HistoryDialog::create(), E_DIALOG_HISTORY);
        screen("history-full" + suffix);
        history->removeFromParent();
        AccountDialog* account = open(AccountDialog::create(), E_DIALOG_ACCOUNT);
        screen("account" + suffix);
        account->removeFromParent();
        driver->advance(1);
    }
    DataManager::getInstance()->deleteAllUserHistory();
    HistoryDialog* empty = open(HistoryDialog::create(), E_DIALOG_HISTORY);
    screen("history-empty");
    empty->removeFromParent();
}
