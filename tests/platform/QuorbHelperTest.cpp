#include "platform/QuorbHelper.h"

#include "platform/host/HostCallbacks.h"

#include "engine/render/Image.h"
#include "model/DataManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

using quorb::QuorbHelper;

namespace {

// The slots are process-wide; every test starts them empty and without a host.
class QuorbHelperTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        QuorbHelper::setHostChannel(nullptr);
        QuorbHelper::returnAlertCallback.reset();
        QuorbHelper::internetCallback.reset();
        QuorbHelper::imageCallback.reset();
        QuorbHelper::tagImageCallback.reset();
        QuorbHelper::stringCallback.reset();
        QuorbHelper::authTokenCallback.reset();
        QuorbHelper::clipboardCallback.reset();
        quorb::DataManager::resetInstance();
    }
};

}  // namespace

TEST_F(QuorbHelperTest, WithoutAHostEveryCallGivesItsDefault) {
    EXPECT_FALSE(QuorbHelper::isTablet());
    EXPECT_EQ(QuorbHelper::getLocalizedString("home_title"), "");
    EXPECT_EQ(QuorbHelper::getUserCountry(), "");
    EXPECT_FALSE(QuorbHelper::callHostVoid("authWithGoogle", "()V"));
    QuorbHelper::vibrate();
    QuorbHelper::shareTag("name");
    QuorbHelper::saveClipboardText("text");
    QuorbHelper::showToast("toast");
    QuorbHelper::launchNativeURL("https://example.com", "");

    // The request's callable is stored even though no host took the request.
    bool called = false;
    QuorbHelper::hasInternetConnection([&](bool) { called = true; });
    EXPECT_TRUE(static_cast<bool>(QuorbHelper::internetCallback));
    EXPECT_FALSE(called);
}

TEST_F(QuorbHelperTest, APasteThatNoHostTakesWaitsForNoAnswer) {
    std::vector<std::string> pasted;
    EXPECT_FALSE(QuorbHelper::getClipboardText([&](const std::string& t) { pasted.push_back(t); }));
    EXPECT_FALSE(
        QuorbHelper::getPrimarySelectionText([&](const std::string& t) { pasted.push_back(t); }));
    quorb::nativeGetClipboardCallback(std::string("late"));
    EXPECT_TRUE(pasted.empty()) << "an answer nobody asked for pastes nothing";
}

TEST_F(QuorbHelperTest, AnswersGoToTheLatestRequestAndStayInTheSlot) {
    std::vector<int> first, second;
    QuorbHelper::showNativeAlert("t", "m", "ok", [&](int v) { first.push_back(v); });
    QuorbHelper::showNativeAlert("t", "m", "ok", [&](int v) { second.push_back(v); });
    quorb::nativeAlertDialogCallback(1);
    quorb::nativeAlertDialogCallback(2);
    quorb::nativeAlertDialogCallback(-1);
    quorb::nativeAlertDialogCallback(0);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (std::vector<int>{1, 0, 0, 0}));

    std::vector<bool> online;
    QuorbHelper::hasInternetConnection([&](bool v) { online.push_back(v); });
    quorb::nativeInternetConnection(1);
    quorb::nativeInternetConnection(0);
    quorb::nativeInternetConnection(2);
    EXPECT_EQ(online, (std::vector<bool>{true, false, false}));
}

TEST_F(QuorbHelperTest, AnswersWithAnEmptySlotOrNullArgumentsAreIgnored) {
    quorb::nativeAlertDialogCallback(1);
    quorb::nativeInternetConnection(1);
    quorb::nativeTagImageColorCallback(std::string("#112233"));
    quorb::nativeCroppedTagImageCallback(std::nullopt);
    quorb::nativeGetClipboardCallback(std::nullopt);
    quorb::nativePerformSearch(std::nullopt);
    quorb::nativePerformSearch(std::string());
    quorb::authGoogleCallback(std::string("token"));

    int colours = 0;
    QuorbHelper::selectColorNative("#000000", [&](const std::string&) { ++colours; });
    quorb::nativeTagImageColorCallback(std::nullopt);
    EXPECT_EQ(colours, 0);

    std::vector<std::pair<std::string, std::string>> tokens;
    QuorbHelper::authTokenCallback.set(
        [&](const std::string& t, const std::string& s) { tokens.emplace_back(t, s); });
    quorb::authFacebookCallback(std::nullopt);
    quorb::authTwitterCallback(std::nullopt, std::string("secret"));
    quorb::authGoogleCallback(std::nullopt);
    EXPECT_TRUE(tokens.empty());
    quorb::authFacebookCallback(std::string("fb"));
    quorb::authTwitterCallback(std::string("tw"), std::string("secret"));
    quorb::authTwitterCallback(std::string("tw2"), std::nullopt);
    quorb::authGoogleCallback(std::string("failed"));
    EXPECT_EQ(tokens, (std::vector<std::pair<std::string, std::string>>{
                          {"fb", ""}, {"tw", "secret"}, {"tw2", ""}, {"failed", ""}}));
}

TEST_F(QuorbHelperTest, ColourAndPictureAnswers) {
    std::vector<std::string> colours;
    QuorbHelper::selectColorNative("#000000", [&](const std::string& c) { colours.push_back(c); });
    quorb::nativeTagImageColorCallback(std::string("#1FBB7E"));
    EXPECT_EQ(colours, (std::vector<std::string>{"#1FBB7E"}));

    struct Pick {
        bool cancelled;
        std::vector<unsigned char> bytes;
        unsigned long size;
    };
    std::vector<Pick> picks;
    QuorbHelper::getCroppedTagImage([&](bool cancelled, const unsigned char* bytes,
                                        unsigned long size) {
        picks.push_back(
            {cancelled,
             bytes ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>(),
             size});
        EXPECT_EQ(bytes == nullptr, cancelled);
    });
    const unsigned char png[] = {0x89, 'P', 'N', 'G'};
    quorb::nativeCroppedTagImageCallback(std::span<const unsigned char>(png));
    quorb::nativeCroppedTagImageCallback(std::nullopt);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_FALSE(picks[0].cancelled);
    EXPECT_EQ(picks[0].size, 4u);
    EXPECT_EQ(picks[0].bytes, std::vector<unsigned char>(png, png + 4));
    EXPECT_TRUE(picks[1].cancelled);
    EXPECT_EQ(picks[1].size, 0u);
}

TEST_F(QuorbHelperTest, ACallbackMayMakeANewRequestOfItsKind) {
    // The running callable replaces itself in the slot; it must survive until it returns.
    std::vector<int> answers;
    std::string kept = "kept alive";
    QuorbHelper::showNativeAlert("t", "m", "ok", [&, kept](int v) {
        QuorbHelper::showNativeAlert("t", "m", "ok", [&](int w) { answers.push_back(10 + w); });
        answers.push_back(static_cast<int>(kept.size()) + v);
    });
    quorb::nativeAlertDialogCallback(1);
    quorb::nativeAlertDialogCallback(1);
    EXPECT_EQ(answers, (std::vector<int>{11, 11}));
}

TEST_F(QuorbHelperTest, LogoPictureIsDecodedForTheReceiver) {
    std::vector<std::uint8_t> rgba = {255, 0, 0,   255, 0,   255, 0,   255,
                                      0,   0, 255, 255, 255, 255, 255, 128};
    const std::string path = std::string(QUORB_ARTIFACT_DIR) + "/quorb_helper_logo.png";
    ASSERT_TRUE(engine::Image(2, 2, rgba).savePng(path));
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> png((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());

    std::vector<std::unique_ptr<engine::Image>> pictures;
    QuorbHelper::getQuorbIconSVG(
        "#111111", "#222222", "#333333", "#444444",
        [&](std::unique_ptr<engine::Image> picture) { pictures.push_back(std::move(picture)); });
    quorb::nativeQuorbIconSVGCallback(std::span<const unsigned char>(png));
    const unsigned char garbage[] = {1, 2, 3};
    quorb::nativeQuorbIconSVGCallback(std::span<const unsigned char>(garbage));
    quorb::nativeQuorbIconSVGCallback(std::nullopt);

    ASSERT_EQ(pictures.size(), 3u);
    ASSERT_TRUE(pictures[0]);
    EXPECT_EQ(pictures[0]->width(), 2);
    EXPECT_EQ(pictures[0]->pixels(), rgba);
    // Undecodable bytes still give a picture object, an empty one; null gives none.
    ASSERT_TRUE(pictures[1]);
    EXPECT_TRUE(pictures[1]->empty());
    EXPECT_FALSE(pictures[2]);
}

TEST_F(QuorbHelperTest, SearchNamesAndKeyboardHeightGoToTheLocalStore) {
    auto* data = quorb::DataManager::getInstance();
    data->pendingSearch = "earlier";
    QuorbHelper::performSearch("");
    quorb::nativePerformSearch(std::nullopt);
    quorb::nativePerformSearch(std::string());
    EXPECT_EQ(data->pendingSearch, "earlier");
    quorb::nativePerformSearch(std::string("caf\u00e9"));
    EXPECT_EQ(data->pendingSearch, "caf\u00e9");

    EXPECT_EQ(data->keyboardHeight, 0.0f);
    quorb::nativeKeyboardHeight(216);
    EXPECT_EQ(data->keyboardHeight, 216.0f);
}
