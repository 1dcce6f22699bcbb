#pragma once

// The real app, headless, for tests of its screens: AppShell launched by the engine at a chosen
// frame size, the embedded services in a temporary data folder (seeded), the desktop host, and
// the engine's test driver on a virtual clock. See tests/support/README.md.

#include "app/AppShell.h"
#include "app/desktop/DesktopWiring.h"
#include "backend/contract/Variant.h"
#include "engine/core/Director.h"
#include "engine/core/Geometry.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/testing/TestDriver.h"
#include "model/Tag.h"
#include "services/LocalIdentityProvider.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorb {
class DesktopHost;
namespace backend {
class Database;
}
namespace services {
class FaultInjector;
}
}  // namespace quorb

namespace quorb::testing {

// A local account that can sign in with one of the three providers.
struct HarnessUser {
    std::string provider = "google.com";  // "facebook.com", "twitter.com" or "google.com"
    services::LocalAccount account;

    // An account `id` named `displayName`, with the address id@example.org.
    static HarnessUser make(const std::string& provider, const std::string& id,
                            const std::string& displayName) {
        HarnessUser user;
        user.provider = provider;
        user.account.id = id;
        user.account.displayName = displayName;
        user.account.email = id + "@example.org";
        return user;
    }
};

struct HarnessOptions {
    // The frame in pixels; the design is 480 x 320 with the no-border policy.
    engine::Size frameSize{960, 640};
    std::string language = "en";
    std::string country = "GB";
    bool offline = false;
    bool tablet = false;
    // The seed catalogue and demo tags; false starts from an empty database.
    bool seed = true;
    // Written to the database before the launch: each tag under "/tags/" + its key (a key is made
    // when empty), with its links.
    std::vector<Tag> tags{};
    // Known to the local identity provider before the launch (listed by the host's sign-in
    // chooser, and ready for signIn).
    std::vector<HarnessUser> users{};
    // Deployment settings (a dynamic-link address, a share address...).
    DeploymentSettings deployment{};
    // Attach the drawing surface before the launch, as a host that makes its own does; otherwise
    // the app makes it.
    bool hostMadeSurface = false;
    // Launch at construction; otherwise call launch().
    bool launch = true;
    // Runs on this data folder (another process's, say) instead of a fresh temporary one; the
    // folder is kept.
    std::filesystem::path dataDir{};
};

// One app process. Construct it in a test (one at a time); its destructor ends the app and
// removes the data folder, unless the test keeps it with keepDataDir().
class AppHarness {
public:
    explicit AppHarness(HarnessOptions options = {});
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // --- the process ---
    // Starts the app: the engine's start-up and AppShell::launch.
    void launch();
    // Ends the app as the end of its process would, keeping the data folder.
    void end();
    // end(), then a new launch on the same data folder: the next run of the app.
    void relaunch();
    bool isRunning() const { return _shell != nullptr; }

    AppShell* shell() const { return _shell.get(); }
    DesktopHost& host() const { return *_host; }
    engine::TestDriver& driver() const { return *_driver; }
    engine::Director* director() const { return engine::Director::getInstance(); }
    const std::filesystem::path& dataDir() const { return _dataDir; }
    const HarnessOptions& options() const { return _options; }
    void keepDataDir() { _keepDataDir = true; }

    // --- frames (virtual time) ---
    void advance(int frames = 1);
    void advanceSeconds(double seconds);
    // Frames until the condition holds (checked before each frame) or `wallSeconds` of real time
    // pass, for answers that come from service threads. True when it held.
    // With dt 0 the frames take no virtual time: hand-overs run, timers and actions stay.
    bool advanceUntil(const std::function<bool()>& condition, double wallSeconds = 10.0,
                      double dt = engine::TestDriver::kFrame);

    // --- input, at design points ---
    void tap(const engine::Vec2& point);
    // Taps the centre of the node at a name path (see find); false when there is none.
    bool tap(const std::string& path);
    void drag(const engine::Vec2& from, const engine::Vec2& to, int steps = 4);
    void type(const std::string& text);
    void backspace();
    void back();

    // --- the screen ---
    // A node of the running scene by a name path from the scene or from one of its layers:
    // "panel/okButton" is the child "okButton" of the child "panel"; "//okButton" is the first
    // node of that name at any depth.
    engine::Node* find(const std::string& path) const;
    template <typename T>
    T* find(const std::string& path) const {
        return dynamic_cast<T*>(find(path));
    }
    // The running scene's child of class T (a scene's layer: SplashScene, HomeScene...), or null.
    template <typename T>
    T* layer() const {
        engine::Scene* scene = director()->getRunningScene();
        if (!scene) return nullptr;
        for (engine::Node* child : scene->getChildren())
            if (auto* found = dynamic_cast<T*>(child)) return found;
        return nullptr;
    }
    // Frames until the splash has handed over to the next scene. The splash loads the signed-in
    // person's data itself: a test that signs someone in and loads their data should wait for
    // this first, or the two loads race (the newer caller of a load is the one answered).
    bool waitPastSplash(double wallSeconds = 10.0);
    // Frames until the running scene has a layer of class T.
    template <typename T>
    T* waitForLayer(double wallSeconds = 10.0) {
        advanceUntil([this] { return layer<T>() != nullptr; }, wallSeconds);
        return layer<T>();
    }
    // The centre of a node in design points.
    engine::Vec2 centreOf(const engine::Node* node) const;

    // Draws a frame of no length and reads it back; saved as
    // build/test-artifacts/screens/<name>.png (no saving for an empty name). Empty without an
    // OpenGL context.
    engine::Image frame(const std::string& name = "");
    // The frame pixel under a design point, as 0xRRGGBBAA.
    uint32_t pixel(const engine::Image& image, const engine::Vec2& point) const;

    // --- the host's answers ---
    // The next alert is answered with its confirm (true) or cancel (false) button as soon as it
    // shows; several are answered in order.
    void scriptAlert(bool confirm);
    // The next chooser (the sign-in account list) is answered with choice `index`, or cancelled
    // for -1.
    void scriptChoice(int index);
    // The next colour chooser is answered with the palette's colour `index`.
    void scriptColour(int index);
    // Picture picks take this file without asking.
    void setPickedPicture(const std::filesystem::path& path);
    void setOffline(bool offline);

    // --- data ---
    // Whether the catalogue's lists (types, categories, groups, discover countries) are in.
    bool catalogueLoaded() const;
    // Frames of no length (no virtual time passes) until they are. Every first read of the
    // catalogue's listeners is done then, so a fault armed afterwards hits a later read.
    bool waitForCatalogue(double wallSeconds = 10.0);
    backend::Database* database() const;
    services::FaultInjector& faults() const;
    // Writes and waits until the write is durable.
    void put(const std::string& path, const backend::Variant& value);
    backend::Variant get(const std::string& path) const;
    // Signs a local account in through the sign-in service and waits until the app knows. The
    // user's uid.
    std::string signIn(const HarnessUser& user);
    // The app's background and foreground, as the window reports them.
    void enterBackground();
    void enterForeground();

private:
    void applyScripts();
    void writeSeedData();

    HarnessOptions _options;
    std::filesystem::path _dataDir;
    bool _keepDataDir = false;
    std::unique_ptr<engine::TestDriver> _driver;
    std::shared_ptr<DesktopHost> _host;
    std::unique_ptr<AppShell> _shell;
    std::deque<std::pair<std::string, std::string>> _scripts;  // (host node, button)
};

// A test with the app launched as options() says; `app` is the harness.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override { app = std::make_unique<AppHarness>(options()); }
    void TearDown() override { app.reset(); }
    virtual HarnessOptions options() const { return {}; }

    std::unique_ptr<AppHarness> app;
};

}  // namespace quorb::testing
