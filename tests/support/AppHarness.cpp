/*
 * Runs the whole app headless inside a test process. A data folder is chosen and filled first,
 * then the host wiring, the shell and the drawing surface are brought up over it, and the test
 * moves time by pumping frames through the driver. Scripted answers to host dialogs wait in a
 * queue that is looked at around those frames, so a dialog gets its answer while the test is
 * simply advancing. Most calls dereference the driver, host or shell and so need a launched app;
 * ending the app drops all three but leaves the folder for the next launch.
 */
#include "support/AppHarness.h"

#include "support/AppFixture.h"

#include "app/SplashScene.h"
#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "backend/contract/App.h"
#include "backend/contract/Database.h"
#include "backend/contract/DatabasePath.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Node.h"
#include "engine/platform/SdlView.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopOverlay.h"
#include "model/DataManager.h"
#include "platform/Constants.h"
#include "services/EmbeddedServices.h"
#include "services/FaultInjector.h"

#include <cmath>
#include <cstdlib>

namespace quorb::testing {

namespace fs = std::filesystem;

// A folder passed in is used as it stands: the option tags and users are written only into a fresh
// temporary one.
AppHarness::AppHarness(HarnessOptions options) : _options(std::move(options)) {
    if (!_options.dataDir.empty()) {
        _dataDir = _options.dataDir;
        _keepDataDir = true;
        if (_options.launch) launch();
        return;
    }
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/quorb-harness-XXXXXX";
    if (!mkdtemp(pattern)) {
        ADD_FAILURE() << "cannot make a temporary data folder";
        return;
    }
    _dataDir = pattern;
    // Must come before the launch, because it opens its own instance of the services on the same
    // folder.
    writeSeedData();
    if (_options.launch) launch();
}

// The app ends first, so nothing is still running on the folder when it is removed.
AppHarness::~AppHarness() {
    end();
    if (!_keepDataDir && !_dataDir.empty()) {
        std::error_code ignored;
        fs::remove_all(_dataDir, ignored);
    }
}

void AppHarness::writeSeedData() {
    // With nothing extra to write no instance is needed; the launch passes the seed folder on by
    // itself.
    if (_options.tags.empty() && _options.users.empty()) return;
    // A short-lived instance of the services on the folder, gone before the app's own starts.
    services::EmbeddedOptions embedded(_dataDir);
    if (_options.seed) embedded.seedDir = services::defaultSeedDir();
    auto seeding = services::createEmbeddedApp(embedded);
    ASSERT_NE(seeding, nullptr);
    // Copied, since an empty key is filled in on the copy and the options stay as the test gave
    // them.
    for (Tag tag : _options.tags) {
        auto tags = seeding->database()->getReference("/tags");
        if (tag.key.empty()) tag.key = tags.push().key();
        backend::Variant::Map map = tag.toMap();
        backend::Variant::Map links;
        for (Link link : tag.links) {
            if (link.key.empty()) link.key = tags.child(tag.key).child("links").push().key();
            links[link.key] = backend::Variant(link.toMap());
        }
        // Replaces whatever the tag's own map holds under "links", so each link sits under its
        // key, including keys made just above. Tag and links then go out in one write.
        map["links"] = backend::Variant(links);
        auto done = tags.child(tag.key).setValue(backend::Variant(map));
        // A failed ASSERT leaves only this function; the constructor still goes on to the launch.
        ASSERT_TRUE(done.wait()) << tag.tag;
        ASSERT_EQ(done.error(), 0) << tag.tag << ": " << done.errorMessage();
    }
    services::LocalIdentityProvider identity(_dataDir);
    // The returned token is dropped: the call is made for its effect on the provider's data in the
    // folder.
    for (const HarnessUser& user : _options.users) identity.issueToken(user.provider, user.account);
}

void AppHarness::launch() {
    // Does nothing while an app is running, or when no data folder could be made.
    if (_shell || _dataDir.empty()) return;
    _driver = std::make_unique<engine::TestDriver>(_options.frameSize, DESIGN_SIZE);

    DesktopWiring wiring;
    wiring.dataDir = _dataDir;
    if (_options.seed) wiring.seedDir = services::defaultSeedDir();
    wiring.deployment = _options.deployment;
    wiring.host.language = _options.language;
    wiring.host.country = _options.country;
    wiring.host.offline = _options.offline;
    wiring.host.tablet = _options.tablet;
    wiring.host.useFilePicker = false;
    std::string error;
    _host = installDesktopWiring(wiring, &error);
    ASSERT_TRUE(_host) << error;

    _shell = std::make_unique<AppShell>();
    engine::Application::SurfaceOptions surface;
    surface.frameSize = _options.frameSize;
    surface.headless = true;
    _shell->setSurfaceOptions(surface);
    // Here the view is in place before start(), with the surface attributes set before the view is
    // created. If no view can be created, start() runs without one.
    if (_options.hostMadeSurface) {
        _shell->initSurfaceAttributes();
        if (auto view = engine::HeadlessView::create(_options.frameSize))
            director()->setView(std::move(view));
    }
    ASSERT_TRUE(_shell->start());
    // Frames are drawn only when a test reads one.
    if (auto* view = dynamic_cast<engine::HeadlessView*>(director()->getView()))
        view->setDrawOnRead(true);
    // The first scene takes over in the first frame.
    _driver->advance(1, 0.0);
}

// Takes things down in the reverse order of launch(): shell, wiring, host, then driver. The
// process-wide state is reset once the shell is gone, so the next launch begins fresh. Unused
// scripted answers are dropped too and cannot reach a dialog of the next run. A second call
// returns at once.
void AppHarness::end() {
    if (!_shell) return;
    _shell.reset();
    removeDesktopWiring();
    _host.reset();
    AppFixture::resetAppState();
    _driver.reset();
    _scripts.clear();
}

void AppHarness::relaunch() {
    end();
    launch();
}

// --- frames ---

void AppHarness::advance(int frames) {
    // Scripts are tried before each frame and once more after the last, so a dialog opened by the
    // final frame is answered before this returns.
    for (int i = 0; i < frames; ++i) {
        applyScripts();
        _driver->advance(1);
    }
    applyScripts();
}

void AppHarness::advanceSeconds(double seconds) {
    // Rounds to the nearest whole frame; less than half a frame's time runs none.
    advance(int(std::lround(seconds / engine::TestDriver::kFrame)));
}

bool AppHarness::advanceUntil(const std::function<bool()>& condition, double wallSeconds,
                              double dt) {
    // The scripts hang on the condition, so a wait that depends on a dialog being answered can
    // finish.
    return _driver->advanceUntil(
        [&] {
            applyScripts();
            return condition();
        },
        wallSeconds, dt);
}

// --- input ---

void AppHarness::tap(const engine::Vec2& point) { _driver->tap(point); }

bool AppHarness::tap(const std::string& path) {
    engine::Node* node = find(path);
    if (!node) return false;
    tap(centreOf(node));
    return true;
}

void AppHarness::drag(const engine::Vec2& from, const engine::Vec2& to, int steps) {
    _driver->drag(from, to, steps);
}

void AppHarness::type(const std::string& text) { _driver->typeText(text); }

void AppHarness::backspace() { _driver->backspace(); }

void AppHarness::back() { _driver->key(engine::KeyCode::Back); }

// --- the screen ---

engine::Node* AppHarness::find(const std::string& path) const {
    if (engine::Node* node = _driver->find(path)) return node;
    // The scenes keep their nodes in a layer: a path from the scene's layer works too.
    if (path.rfind("//", 0) == 0) return nullptr;
    engine::Scene* scene = director()->getRunningScene();
    if (!scene) return nullptr;
    // Walks the path from each child of the scene in turn; the first child under which every name
    // is found wins. For "panel/okButton" the first pass takes "panel" (slash at 5) and moves to
    // 6, the second finds no slash, takes "okButton" and stops. Empty names are skipped, so a
    // trailing slash does no harm.
    for (engine::Node* child : scene->getChildren()) {
        engine::Node* node = child;
        size_t pos = 0;
        while (node && pos <= path.size()) {
            const size_t slash = path.find('/', pos);
            const std::string name =
                path.substr(pos, slash == std::string::npos ? slash : slash - pos);
            if (!name.empty()) node = node->getChildByName(name);
            if (slash == std::string::npos) break;
            pos = slash + 1;
        }
        // A path without any names would end on the layer itself, which does not count as a match.
        if (node && node != child) return node;
    }
    return nullptr;
}

bool AppHarness::catalogueLoaded() const {
    FirebaseData* data = FirebaseData::getInstance();
    return !data->types.empty() && !data->categories.empty() && !data->groups.empty() &&
           !data->discoverCountries.empty();
}

bool AppHarness::waitPastSplash(double wallSeconds) {
    // The scene is tested as well because layer() also gives null when no scene is running yet.
    return advanceUntil([this] { return director()->getRunningScene() && !layer<SplashScene>(); },
                        wallSeconds);
}

bool AppHarness::waitForCatalogue(double wallSeconds) {
    return advanceUntil([this] { return catalogueLoaded(); }, wallSeconds, 0.0);
}

engine::Vec2 AppHarness::centreOf(const engine::Node* node) const {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

engine::Image AppHarness::frame(const std::string& name) {
    // No time passes, so timers and actions stay put. This goes straight to the driver, so
    // scripted answers are not applied here.
    _driver->advance(1, 0.0);
    auto* view = dynamic_cast<engine::SdlView*>(director()->getView());
    if (!view) return {};
    engine::Image image = view->readFrame();
    if (!name.empty() && !image.empty()) {
        const fs::path dir = fs::path(QUORB_ARTIFACT_DIR) / "screens";
        fs::create_directories(dir);
        image.savePng((dir / (name + ".png")).string());
    }
    return image;
}

// Design points count up from the bottom, image rows down from the top, hence the flip. With scale
// 2, visible origin (0, 0) and an image 640 high, point (10, 20) gives column 20 and row 640 - 1 -
// 40 = 599.
uint32_t AppHarness::pixel(const engine::Image& image, const engine::Vec2& point) const {
    const float s = director()->getResolutionScale();
    const engine::Vec2 o = director()->getVisibleOrigin();
    const int px = int(std::floor((point.x - o.x) * s));
    const int py = image.height() - 1 - int(std::floor((point.y - o.y) * s));
    return image.pixelAt(px, py);
}

// --- the host's answers ---

void AppHarness::scriptAlert(bool confirm) {
    _scripts.emplace_back("hostAlert", confirm ? "confirm" : "cancel");
}

void AppHarness::scriptChoice(int index) {
    // Index 2 queues the button "choice2"; any negative index queues "cancel".
    _scripts.emplace_back("hostChooser", index < 0 ? "cancel" : "choice" + std::to_string(index));
}

void AppHarness::scriptColour(int index) {
    _scripts.emplace_back("hostColourChooser", "colour" + std::to_string(index));
}

// Answers strictly in order: if the front entry's dialog is not showing, later entries wait behind
// it even when theirs is. After an answer the loop goes on, so a dialog already showing for the
// next entry is handled in the same call.
void AppHarness::applyScripts() {
    if (!_host) return;
    while (!_scripts.empty()) {
        // A copy, because the entry is popped before its names are used.
        const auto [node, button] = _scripts.front();
        if (!_host->overlay().find(node)) return;
        _scripts.pop_front();
        // A zero centre is taken to mean the dialog has no cancel button, so the Back key
        // dismisses it instead.
        if (button == "cancel" && _host->overlay().buttonCentre(button) == engine::Vec2()) {
            _driver->key(engine::KeyCode::Back);
        } else {
            _driver->tap(_host->overlay().buttonCentre(button));
        }
    }
}

void AppHarness::setPickedPicture(const fs::path& path) { _host->setPickedPicture(path); }

void AppHarness::setOffline(bool offline) { _host->setOffline(offline); }

// --- data ---

backend::Database* AppHarness::database() const {
    // Null when the app is not running, unlike faults(), which needs a launched app.
    return _shell && _shell->backendApp() ? _shell->backendApp()->database() : nullptr;
}

services::FaultInjector& AppHarness::faults() const {
    return *services::faultInjector(_shell->backendApp());
}

void AppHarness::put(const std::string& path, const backend::Variant& value) {
    // Blocks on the write itself and pumps no frames; hand-overs to the main thread wait for the
    // next advance.
    auto done = database()->getReference(path).setValue(value);
    ASSERT_TRUE(done.wait()) << path;
    ASSERT_EQ(done.error(), 0) << path << ": " << done.errorMessage();
}

backend::Variant AppHarness::get(const std::string& path) const {
    auto read = database()->getReference(path).getValue();
    EXPECT_TRUE(read.wait()) << path;
    const backend::DataSnapshot* snapshot = read.result();
    // A read without a result gives an empty Variant.
    return snapshot ? snapshot->value() : backend::Variant();
}

std::string AppHarness::signIn(const HarnessUser& user) {
    services::LocalIdentityProvider identity(_dataDir);
    services::IssuedToken token = identity.issueToken(user.provider, user.account);
    bool answered = false;
    bool success = false;
    auto done = [&](bool ok) {
        answered = true;
        success = ok;
    };
    FirebaseAuth* auth = FirebaseAuth::getInstance();
    if (user.provider == "google.com")
        auth->authWithGoogle(token.token, done);
    else if (user.provider == "twitter.com")
        auth->authWithTwitter(token.token, token.secret, done);
    else
        auth->authWithFacebook(token.token, done);
    // Frames have to run for the answer to arrive. The answer alone is not enough: the second wait
    // lasts until DataManager holds the same uid, so the caller continues with the app aware of
    // the user.
    EXPECT_TRUE(advanceUntil([&] { return answered; })) << "no sign-in answer";
    EXPECT_TRUE(success) << "the sign-in was refused";
    const std::string uid = auth->getUserUID();
    EXPECT_TRUE(advanceUntil([&] { return DataManager::getInstance()->signedInUid == uid; }));
    return uid;
}

void AppHarness::enterBackground() {
    director()->notifyAppEvent(engine::AppEvent::DidEnterBackground);
}

void AppHarness::enterForeground() {
    director()->notifyAppEvent(engine::AppEvent::WillEnterForeground);
}

}  // namespace quorb::testing
