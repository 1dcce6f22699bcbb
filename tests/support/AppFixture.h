#pragma once

// The app's services over the embedded implementation in a fresh data folder, with the engine
// driven headless so that main-thread hand-overs run when frames are pumped.

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseAuthHelper.h"
#include "backend/FirebaseData.h"
#include "backend/FirebaseTags.h"
#include "backend/FirebaseUsers.h"
#include "backend/contract/App.h"
#include "backend/contract/Database.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Scheduler.h"
#include "engine/testing/TestDriver.h"
#include "model/DataManager.h"
#include "platform/QuorbHelper.h"
#include "services/EmbeddedServices.h"
#include "services/FaultInjector.h"
#include "services/LocalIdentityProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quorb::testing {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorb-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataDir = pattern;
        driver = std::make_unique<engine::TestDriver>();
        engine::KeyValueStore::getInstance()->setFilePath((dataDir / "settings.json").string());
        services::EmbeddedOptions options;
        options.dataDir = dataDir;
        options.seedDir = seedDir();
        app = services::createEmbeddedApp(options);
        ASSERT_NE(app, nullptr);
        resetAppState();
    }

    void TearDown() override {
        // Listeners and completions of the old services must not reach the next test.
        FirebaseData::resetInstance();
        FirebaseAuth::resetInstance();
        app.reset();
        engine::Director::getInstance()->getScheduler()->clearMainThreadQueue();
        resetAppState();
        driver.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

public:
    // The app's process-wide state back to a fresh start (the app harness uses it too).
    static void resetAppState() {
        DataManager::resetInstance();
        FirebaseTags::searchTagCallback.reset();
        FirebaseTags::searchInternalCallback.reset();
        FirebaseTags::createCallback.reset();
        FirebaseTags::discoverCallback.reset();
        FirebaseTags::statusCallback.reset();
        {
            std::lock_guard lock(FirebaseTags::slotMutex);
            FirebaseTags::searchVal.clear();
        }
        FirebaseUsers::callback.reset();
        FirebaseAuthHelper::authCallback.reset();
        QuorbHelper::authTokenCallback.reset();
    }

protected:
    // The data the database starts with; none unless a test asks for it.
    virtual std::filesystem::path seedDir() const { return {}; }

    backend::Database* database() const { return app->database(); }
    services::FaultInjector& faults() const { return *services::faultInjector(app.get()); }

    // Writes and waits until the write is durable.
    void put(const std::string& path, const backend::Variant& value) {
        auto done = database()->getReference(path).setValue(value);
        ASSERT_TRUE(done.wait()) << path;
        ASSERT_EQ(done.error(), 0) << path << ": " << done.errorMessage();
    }

    backend::Variant get(const std::string& path) {
        auto read = database()->getReference(path).getValue();
        EXPECT_TRUE(read.wait()) << path;
        const backend::DataSnapshot* snapshot = read.result();
        return snapshot ? snapshot->value() : backend::Variant();
    }

    // Pumps frames until the condition holds (true) or a few seconds pass (false).
    bool pumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return driver->advanceUntil(condition, std::chrono::duration<double>(limit).count());
    }

    // Pumps frames for a while, for checks that something does not happen.
    void pumpFor(std::chrono::milliseconds duration) {
        pumpUntil([] { return false; }, duration);
    }

    // Waits for the database's queued work to be done: a read is answered after the writes sent
    // before it.
    void settle() {
        auto read = database()->getReference("/").child("settle").getValue();
        ASSERT_TRUE(read.wait());
    }

    // Signs a local account in and waits for the auth-state report to reach the main thread.
    std::string signIn(const std::string& provider, const services::LocalAccount& account) {
        services::LocalIdentityProvider idp(dataDir);
        services::IssuedToken token = idp.issueToken(provider, account);
        bool answered = false;
        bool success = false;
        auto done = [&](bool ok) {
            answered = true;
            success = ok;
        };
        FirebaseAuth* auth = FirebaseAuth::getInstance();
        if (provider == "google.com")
            auth->authWithGoogle(token.token, done);
        else if (provider == "twitter.com")
            auth->authWithTwitter(token.token, token.secret, done);
        else
            auth->authWithFacebook(token.token, done);
        EXPECT_TRUE(pumpUntil([&] { return answered; }));
        EXPECT_TRUE(success);
        const std::string uid = auth->getUserUID();
        EXPECT_TRUE(pumpUntil([&] { return DataManager::getInstance()->signedInUid == uid; }));
        return uid;
    }

    std::filesystem::path dataDir;
    std::unique_ptr<engine::TestDriver> driver;
    std::unique_ptr<backend::App> app;
};

}  // namespace quorb::testing
