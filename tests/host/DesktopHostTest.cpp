#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopOverlay.h"
#include "host/desktop/LogoCache.h"
#include "host/desktop/LogoPainter.h"
#include "model/DataManager.h"
#include "platform/QuorbHelper.h"

#include "backend/contract/Credential.h"
#include "engine/core/Director.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/testing/TestDriver.h"
#include "services/LocalIdentityProvider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using quorb::DesktopHost;
using quorb::DesktopHostSettings;
using quorb::QuorbHelper;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A running empty scene, the desktop host installed as the app's host, and a data folder of its own.
class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<engine::TestDriver>();
        scene = engine::Scene::create();
        driver->runScene(scene);
        dataDir = fs::path(QUORB_TEST_BINARY_DIR) / "desktop-host" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        settings.dataDir = dataDir;
        settings.useFilePicker = false;
        settings.language = "en";
        settings.country = "GB";
    }
    void TearDown() override {
        QuorbHelper::setHostChannel(nullptr);
        QuorbHelper::returnAlertCallback.reset();
        QuorbHelper::internetCallback.reset();
        QuorbHelper::imageCallback.reset();
        QuorbHelper::tagImageCallback.reset();
        QuorbHelper::stringCallback.reset();
        QuorbHelper::authTokenCallback.reset();
        host.reset();
        quorb::DataManager::resetInstance();
        driver.reset();
    }
    DesktopHost& start() {
        host = std::make_shared<DesktopHost>(settings);
        QuorbHelper::setHostChannel(host);
        return *host;
    }
    void frames(int n = 2) { driver->advance(n); }
    void tap(const std::string& button) {
        engine::Vec2 at = host->overlay().buttonCentre(button);
        ASSERT_FALSE(at.x == 0 && at.y == 0) << "no button " << button;
        driver->tap(at);
        frames();
    }

    std::unique_ptr<engine::TestDriver> driver;
    engine::Scene* scene = nullptr;
    fs::path dataDir;
    DesktopHostSettings settings;
    std::shared_ptr<DesktopHost> host;
};

}  // namespace

TEST_F(DesktopHostTest, TextsInTheLanguageWithEnglishBehind) {
    const auto english = nlohmann::json::parse(readText(settings.stringsDir / "en.json"));
    const auto french = nlohmann::json::parse(readText(settings.stringsDir / "fr.json"));
    const std::string key = "dialog_share_title";
    ASSERT_TRUE(english.contains(key) && french.contains(key));

    settings.language = "fr";
    start();
    EXPECT_EQ(host->language(), "fr");
    EXPECT_EQ(QuorbHelper::getLocalizedString(key), french[key].get<std::string>());
    EXPECT_EQ(QuorbHelper::getLocalizedString("no_such_key"), "");

    // A language without texts answers in English.
    settings.language = "pt_PT.UTF-8";
    start();
    EXPECT_EQ(host->language(), "en");
    EXPECT_EQ(QuorbHelper::getLocalizedString(key), english[key].get<std::string>());
}

TEST_F(DesktopHostTest, TheAppsLanguageChoiceAnswersAtOnceHostTextsIncluded) {
    const auto german = nlohmann::json::parse(readText(settings.stringsDir / "de.json"));
    settings.language = "fr";
    start();
    EXPECT_EQ(QuorbHelper::getAppLanguage(), "fr");
    EXPECT_EQ(host->text("host_cancel"), "Annuler");

    QuorbHelper::setAppLanguage("de");
    EXPECT_EQ(QuorbHelper::getAppLanguage(), "de");
    EXPECT_EQ(QuorbHelper::getLocalizedString("dialog_share_title"),
              german["dialog_share_title"].get<std::string>());
    EXPECT_EQ(host->text("host_cancel"), german["host_cancel"].get<std::string>());

    // A language without texts, or a name that is not a language, follows the device again; so
    // does the empty choice.
    for (const char* other : {"pt", "../en", "de/../../x", ""}) {
        QuorbHelper::setAppLanguage("de");
        QuorbHelper::setAppLanguage(other);
        EXPECT_EQ(QuorbHelper::getAppLanguage(), "fr") << other;
    }
}

TEST_F(DesktopHostTest, LanguageAndCountryFromTheEnvironment) {
    EXPECT_EQ(quorb::localeLanguage("fr_CA.UTF-8"), "fr");
    EXPECT_EQ(quorb::localeCountry("fr_CA.UTF-8"), "CA");
    EXPECT_EQ(quorb::localeCountry("de_de@euro"), "DE");
    EXPECT_EQ(quorb::localeLanguage("C.UTF-8"), "");
    EXPECT_EQ(quorb::localeCountry("C"), "");

    const char* saved = std::getenv("LANG");
    std::string old = saved ? saved : "";
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LC_ADDRESS");
    ::setenv("LANG", "fr_BE.UTF-8", 1);
    settings.language.clear();
    settings.country.clear();
    start();
    EXPECT_EQ(host->language(), "fr");
    EXPECT_EQ(QuorbHelper::getUserCountry(), "BE");
    settings.country = "PT";
    start();
    EXPECT_EQ(QuorbHelper::getUserCountry(), "PT");
    if (saved)
        ::setenv("LANG", old.c_str(), 1);
    else
        ::unsetenv("LANG");
}

TEST_F(DesktopHostTest, UnknownMethodsAndSignaturesAreMissing) {
    start();
    EXPECT_FALSE(host->callVoid("showToast", "()V", {}));
    EXPECT_FALSE(host->callVoid("noSuchMethod", "()V", {}));
    EXPECT_FALSE(host->callBoolean("isTablet", "()V", {}).has_value());
    EXPECT_FALSE(host->callString("getUserCountry", "()V", {}).has_value());
    EXPECT_TRUE(host->callVoid("vibratePhone", "()V", {}));
    EXPECT_FALSE(QuorbHelper::isTablet());
    settings.tablet = true;
    start();
    EXPECT_TRUE(QuorbHelper::isTablet());
}

TEST_F(DesktopHostTest, ClipboardAndShare) {
    settings.shareBaseAddress = "https://share.example/";
    start();
    QuorbHelper::saveClipboardText("copied text \u00e9");
    EXPECT_EQ(engine::Clipboard::getText(), "copied text \u00e9");

    // Sharing opens the share sheet with the tag's address, the name as one encoded path segment;
    // the clipboard changes only when the person copies.
    QuorbHelper::shareTag("my tag#1");
    ASSERT_NE(host->overlay().find("hostShareSheet"), nullptr);
    auto* shown = dynamic_cast<engine::Label*>(
        scene->getChildByName("hostShareSheet") ? driver->find("//address") : nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getString(), "https://share.example/my%20tag%231");
    EXPECT_EQ(engine::Clipboard::getText(), "copied text \u00e9");
    EXPECT_EQ(host->overlay().focusedButton(), "copy");
    tap("copy");
    EXPECT_EQ(engine::Clipboard::getText(), "https://share.example/my%20tag%231");
    EXPECT_EQ(host->overlay().find("hostShareSheet"), nullptr);
    EXPECT_EQ(host->overlay().toastText(), host->text("host_share_copied"));
    // The toast goes by itself.
    driver->advanceSeconds(quorb::DesktopOverlay::kToastTotalSeconds + 0.1);
    EXPECT_EQ(host->overlay().find("hostToast"), nullptr);

    // Close and Escape leave the clipboard as it was.
    engine::Clipboard::setText("kept");
    for (bool byKey : {false, true}) {
        QuorbHelper::shareTag("abc");
        if (byKey) {
            driver->key(engine::KeyCode::Back);
            frames();
        } else {
            tap("close");
        }
        EXPECT_EQ(host->overlay().find("hostShareSheet"), nullptr);
        EXPECT_EQ(engine::Clipboard::getText(), "kept");
    }
}

TEST_F(DesktopHostTest, ConnectivityAndTheOfflineSwitch) {
    start();
    std::vector<bool> answers;
    QuorbHelper::hasInternetConnection([&](bool online) { answers.push_back(online); });
    // The answer comes in a later frame, not inside the request.
    EXPECT_TRUE(answers.empty());
    frames();
    host->setOffline(true);
    QuorbHelper::hasInternetConnection([&](bool online) { answers.push_back(online); });
    frames();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));

    EXPECT_TRUE(DesktopHostSettings::fromArguments({"--offline"}).offline);
    EXPECT_FALSE(DesktopHostSettings::fromArguments({"--other"}).offline);
}

TEST_F(DesktopHostTest, AlertAnswers) {
    start();
    std::vector<int> answers;
    auto record = [&](int v) { answers.push_back(v); };

    QuorbHelper::showNativeAlert("Delete", "Really?", "Delete", record);
    ASSERT_NE(host->overlay().find("hostAlert"), nullptr);
    tap("confirm");
    EXPECT_EQ(host->overlay().find("hostAlert"), nullptr);

    QuorbHelper::showNativeAlert("Delete", "Really?", "Delete", record);
    tap("cancel");

    QuorbHelper::showNativeAlert("Delete", "Really?", "Delete", record);
    driver->key(engine::KeyCode::Back);
    frames();

    // A tap outside the panel cancels; a tap on the panel itself does nothing.
    QuorbHelper::showNativeAlert("Delete", "Really?", "Delete", record);
    const engine::Vec2 middle =
        engine::Director::getInstance()->getVisibleOrigin() +
        engine::Vec2(engine::Director::getInstance()->getVisibleSize().width / 2,
                     engine::Director::getInstance()->getVisibleSize().height / 2);
    driver->tap(middle);
    frames();
    EXPECT_NE(host->overlay().find("hostAlert"), nullptr);
    driver->tap(engine::Vec2(2, 2));
    frames();
    EXPECT_EQ(answers, (std::vector<int>{1, 0, 0, 0}));
}

TEST_F(DesktopHostTest, TwoAlertsInARowAreEachTakenAwayWhenAnswered) {
    start();
    std::vector<int> first, second;
    QuorbHelper::showNativeAlert("First", "Really?", "Delete", [&](int v) { first.push_back(v); });
    QuorbHelper::showNativeAlert("Second", "Really?", "Delete",
                                 [&](int v) { second.push_back(v); });
    auto alertsShowing = [&] {
        int n = 0;
        for (engine::Node* child : scene->getChildren()) n += child->getName() == "hostAlert";
        return n;
    };
    ASSERT_EQ(alertsShowing(), 2);

    tap("confirm");
    EXPECT_EQ(alertsShowing(), 1);
    driver->key(engine::KeyCode::Back);
    frames();
    EXPECT_EQ(alertsShowing(), 0);
    // Both answers go to the latest request's callable.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (std::vector<int>{1, 0}));
}

TEST_F(DesktopHostTest, PicturePickCancelledOrCroppedToASquare) {
    struct Pick {
        bool cancelled;
        engine::Image picture;
    };
    std::vector<Pick> picks;
    auto record = [&](bool cancelled, const unsigned char* bytes, unsigned long size) {
        picks.push_back({cancelled, bytes ? engine::Image::decode(bytes, size) : engine::Image()});
    };

    // No picture given and no chooser allowed: cancelled.
    start();
    QuorbHelper::getCroppedTagImage(record);
    frames();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_TRUE(picks[0].cancelled);
    EXPECT_EQ(host->overlay().toastText(), "");

    // A chooser allowed but none installed: cancelled too, and the person is told why.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dataDir.c_str(), 1);
    settings.useFilePicker = true;
    start();
    QuorbHelper::getCroppedTagImage(record);
    frames();
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_TRUE(picks[1].cancelled);
    EXPECT_EQ(host->overlay().toastText(), host->text("host_no_picture_chooser"));
    picks.resize(1);  // the cases below count on from the first
    settings.useFilePicker = false;
    start();

    // A 4 x 2 picture: the middle 2 x 2 square stays.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(x * 60), std::uint8_t(y * 100), 7, 255});
    const fs::path picture = dataDir / "wide.png";
    ASSERT_TRUE(engine::Image(4, 2, rgba).savePng(picture.string()));
    host->setPickedPicture(picture);
    QuorbHelper::getCroppedTagImage(record);
    frames();
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_FALSE(picks[1].cancelled);
    ASSERT_EQ(picks[1].picture.width(), 2);
    ASSERT_EQ(picks[1].picture.height(), 2);
    EXPECT_EQ(picks[1].picture.pixelAt(0, 0), engine::Image(4, 2, rgba).pixelAt(1, 0));
    EXPECT_EQ(picks[1].picture.pixelAt(1, 1), engine::Image(4, 2, rgba).pixelAt(2, 1));

    // A file that is no picture is a cancelled pick.
    std::ofstream(dataDir / "not-a-picture.png") << "text";
    host->setPickedPicture(dataDir / "not-a-picture.png");
    QuorbHelper::getCroppedTagImage(record);
    frames();
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_TRUE(picks[2].cancelled);
}

TEST_F(DesktopHostTest, PicturePickThroughTheFileChooser) {
    // A stand-in for zenity that answers with a picture's path, as the person's choice would.
    const fs::path bin = dataDir / "bin";
    fs::create_directories(bin);
    const fs::path picture = dataDir / "tall.png";
    std::vector<std::uint8_t> rgba(2 * 6 * 4, 200);
    ASSERT_TRUE(engine::Image(2, 6, rgba).savePng(picture.string()));
    std::ofstream(bin / "zenity") << "#!/bin/sh\n"
                                  << "case \"$1\" in --file-selection) printf '%s\\n' '"
                                  << picture.string() << "';; *) exit 1;; esac\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all);

    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* oldDisplay = std::getenv("DISPLAY");
    const std::string savedDisplay = oldDisplay ? oldDisplay : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    ::setenv("DISPLAY", ":99", 1);

    settings.useFilePicker = true;
    start();
    std::vector<std::pair<bool, int>> picks;
    QuorbHelper::getCroppedTagImage(
        [&](bool cancelled, const unsigned char* bytes, unsigned long size) {
            picks.emplace_back(cancelled, bytes ? engine::Image::decode(bytes, size).width() : 0);
        });
    host->waitForPicker();
    frames();

    ::setenv("PATH", oldPath.c_str(), 1);
    if (oldDisplay)
        ::setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_FALSE(picks[0].first);
    EXPECT_EQ(picks[0].second, 2);
}

TEST_F(DesktopHostTest, ColourChooser) {
    start();
    std::vector<std::string> colours;
    QuorbHelper::selectColorNative("#102030", [&](const std::string& c) { colours.push_back(c); });
    ASSERT_NE(host->overlay().find("hostColourChooser"), nullptr);
    tap("colour0");
    QuorbHelper::selectColorNative("#102030", [&](const std::string& c) { colours.push_back(c); });
    tap("colour1");
    // Cancelled: nothing is reported.
    QuorbHelper::selectColorNative("#102030", [&](const std::string& c) { colours.push_back(c); });
    driver->key(engine::KeyCode::Back);
    frames();
    EXPECT_EQ(host->overlay().find("hostColourChooser"), nullptr);
    // A current colour that is no colour text is left out of the palette.
    QuorbHelper::selectColorNative("#ZZ\"<>Z", [&](const std::string& c) { colours.push_back(c); });
    tap("colour0");
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[0], "#102030");
    EXPECT_EQ(colours[1], quorb::DesktopOverlay::palette("#102030")[1]);
    EXPECT_EQ(colours[2], quorb::DesktopOverlay::palette("")[0]);
    EXPECT_EQ(quorb::DesktopOverlay::palette("#abcdef")[0], "#ABCDEF");
}

TEST_F(DesktopHostTest, LogoInTheTagsColours) {
    start();
    std::unique_ptr<engine::Image> logo;
    int answers = 0;
    // The app's green, amber, red and cyan, with a blue first to tell it from the logo's own.
    QuorbHelper::getQuorbIconSVG("#51A2E8", "#FFB933", "#F75556", "#37CDE7",
                                 [&](std::unique_ptr<engine::Image> p) {
                                     logo = std::move(p);
                                     ++answers;
                                 });
    // Drawn on the logo's own thread: the answer comes some frames later.
    for (int i = 0; i < 500 && answers == 0; ++i) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(answers, 1);
    ASSERT_TRUE(logo && !logo->empty());
    logo->savePng((fs::path(QUORB_ARTIFACT_DIR) / "desktop-host-logo.png").string());
    // The left circle (the logo's first colour), outside the white bar: now that blue.
    const int x = static_cast<int>(logo->width() * 0.10),
              y = static_cast<int>(logo->height() * 0.50);
    const std::uint32_t pixel = logo->pixelAt(x, y);
    EXPECT_NEAR(int(pixel >> 24), 0x51, 8) << std::hex << pixel;
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 0xA2, 8) << std::hex << pixel;
    EXPECT_NEAR(int((pixel >> 8) & 0xFF), 0xE8, 8) << std::hex << pixel;

    // A colour that is not #RRGGBB keeps the logo's own, and no text gets into the picture's source.
    const std::string svg = "<circle fill=\"#1FBB7E\"/><circle fill=\"#ffb933\"/>";
    EXPECT_EQ(quorb::LogoPainter::recolour(svg, {"\"/><script/>", "#ABCDEF", "", ""}),
              "<circle fill=\"#1FBB7E\"/><circle fill=\"#ABCDEF\"/>");
    // A new colour equal to another of the logo's is not replaced twice.
    EXPECT_EQ(quorb::LogoPainter::recolour(svg, {"#FFB933", "#000000", "", ""}),
              "<circle fill=\"#FFB933\"/><circle fill=\"#000000\"/>");
}

// A logo drawn once is kept in the folder, and found there by a later process even when it could
// not be drawn again; colours it has not seen still need the source.
TEST(LogoCache, KeepsDrawnLogosInItsFolder) {
    const fs::path folder = fs::path(QUORB_TEST_BINARY_DIR) / "logo-cache";
    fs::remove_all(folder);
    auto ask = [](quorb::LogoCache& cache, const std::vector<std::string>& colours) {
        std::promise<std::shared_ptr<const engine::Image>> answered;
        cache.request(colours, 2.0, [&](std::shared_ptr<const engine::Image> picture) {
            answered.set_value(std::move(picture));
        });
        return answered.get_future().get();
    };
    const std::vector<std::string> colours = {"#51a2e8", "#FFB933", "#F75556", "#37CDE7"};
    std::shared_ptr<const engine::Image> drawn;
    {
        quorb::LogoCache cache(DesktopHostSettings().logoSource, folder);
        drawn = ask(cache, colours);
        ASSERT_FALSE(drawn->empty());
    }
    // Kept under its colours as drawn, upper case, and its scale.
    const std::string key = quorb::LogoCache::keyOf(colours, 2.0);
    EXPECT_EQ(key, "51A2E8-FFB933-F75556-37CDE7-x2.000");
    EXPECT_TRUE(fs::exists(folder / (key + ".png")));
    quorb::LogoCache later(folder / "no-such-source.svg", folder);
    auto kept = ask(later, {"#51A2E8", "#FFB933", "#F75556", "#37CDE7"});
    ASSERT_EQ(kept->width(), drawn->width());
    EXPECT_EQ(kept->pixels(), drawn->pixels());
    EXPECT_TRUE(ask(later, {"#000000", "", "", ""})->empty());
}

TEST_F(DesktopHostTest, SignInChoosesALocalAccountOrFails) {
    start();
    std::vector<std::pair<std::string, std::string>> tokens;
    QuorbHelper::authTokenCallback.set(
        [&](const std::string& t, const std::string& s) { tokens.emplace_back(t, s); });

    ASSERT_TRUE(QuorbHelper::callHostVoid("authWithTwitter", "()V"));
    ASSERT_NE(host->overlay().find("hostChooser"), nullptr);
    tap("choice0");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_NE(tokens[0].first, "failed");
    EXPECT_FALSE(tokens[0].second.empty());

    // The token is one the local identity provider accepts.
    quorb::services::LocalIdentityProvider identity(dataDir);
    quorb::backend::ErrorCode error{};
    auto verified = identity.verify(
        quorb::backend::Credential("twitter.com", tokens[0].first, tokens[0].second), &error);
    ASSERT_TRUE(verified.has_value());
    EXPECT_EQ(identity.accounts("twitter.com").size(), 1u);

    ASSERT_TRUE(QuorbHelper::callHostVoid("authWithGoogle", "()V"));
    tap("cancel");
    ASSERT_TRUE(QuorbHelper::callHostVoid("authWithFacebook", "()V"));
    driver->key(engine::KeyCode::Back);
    frames();
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1], std::make_pair(std::string("failed"), std::string()));
    EXPECT_EQ(tokens[2], std::make_pair(std::string("failed"), std::string()));

    // Without a data folder there are no accounts to offer.
    settings.dataDir.clear();
    start();
    QuorbHelper::callHostVoid("authWithGoogle", "()V");
    frames();
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[3].first, "failed");

    // A data folder that cannot hold the identity store (a plain file stands in its place) fails the
    // sign-in instead of ending the process.
    settings.dataDir = dataDir / "not-a-folder";
    std::ofstream(settings.dataDir) << "file";
    start();
    QuorbHelper::callHostVoid("authWithFacebook", "()V");
    frames();
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[4].first, "failed");
}

TEST_F(DesktopHostTest, LinksOpenThroughTheEngine) {
    // An opener that appends each address it gets to a file.
    const fs::path log = dataDir / "opened.txt";
    const fs::path script = dataDir / "opener";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    engine::UrlOpener::instance().setOpenerProgram(script.string());

    settings.feedbackAddress = "mailto:feedback@example.com";
    start();
    auto waitForLines = [&](size_t n) {
        for (int i = 0; i < 200; ++i) {
            std::string text = readText(log);
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= n) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return readText(log);
    };
    QuorbHelper::launchNativeURL("https://twitter.com/name", "twitter://user?screen_name=name");
    EXPECT_EQ(waitForLines(1), "https://twitter.com/name\n");
    QuorbHelper::launchNativeURL("a@b.com", "mailto:a@b.com");
    EXPECT_EQ(waitForLines(2), "https://twitter.com/name\nmailto:a@b.com\n");
    QuorbHelper::launchNativeURL("example.com/page", "example.com/page");
    EXPECT_EQ(waitForLines(3),
              "https://twitter.com/name\nmailto:a@b.com\nhttps://example.com/page\n");
    QuorbHelper::sendFeedback();
    EXPECT_EQ(waitForLines(4),
              "https://twitter.com/name\nmailto:a@b.com\nhttps://example.com/"
              "page\nmailto:feedback@example.com\n");
    engine::UrlOpener::instance().setOpenerProgram("xdg-open");
}

TEST_F(DesktopHostTest, KeyboardHeightWhenTheKeyboardOpens) {
    settings.keyboardHeight = 216;
    start();
    auto* data = quorb::DataManager::getInstance();
    EXPECT_EQ(data->keyboardHeight, 0.0f);
    engine::Director::getInstance()->setSoftKeyboardVisible(true);
    frames();
    EXPECT_EQ(data->keyboardHeight, 216.0f);
    // Closing reports nothing.
    data->keyboardHeight = 1;
    engine::Director::getInstance()->setSoftKeyboardVisible(false);
    frames();
    EXPECT_EQ(data->keyboardHeight, 1.0f);
    EXPECT_EQ(DesktopHostSettings::fromArguments({"--keyboard-height=300"}).keyboardHeight, 300);
    EXPECT_EQ(DesktopHostSettings::fromArguments({"--keyboard-height=-3"}).keyboardHeight, 0);
}
