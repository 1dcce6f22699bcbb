#include "app/AppShell.h"

#include "app/SplashScene.h"
#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "backend/contract/Analytics.h"
#include "backend/contract/App.h"
#include "backend/contract/RemoteConfig.h"
#include "base/Log.h"
#include "dialogs/BaseDialog.h"
#include "engine/core/Director.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/render/FontCache.h"
#include "engine/render/Resources.h"
#include "engine/ui/KeyboardFocus.h"
#include "model/DataManager.h"
#include "platform/Constants.h"
#include "platform/HostClipboard.h"
#include "platform/QuorbHelper.h"
#include "platform/host/HostChannel.h"
#include "scenes/AppScreen.h"

#include <algorithm>
#include <vector>

namespace quorb {

namespace {

AppShell* live = nullptr;

// The instance the native entry made; the process keeps it until shutdown().
std::unique_ptr<AppShell>& entryInstance() {
    static std::unique_ptr<AppShell> instance;
    return instance;
}

const char* resourceFolderFor(const engine::Size& resourceSize) {
    if (resourceSize.height == LARGE_RESOURCE_SIZE.height) return "large";
    if (resourceSize.height == MEDIUM_RESOURCE_SIZE.height) return "medium";
    return "small";
}

// Lays out again every screen and dialog under `node`, in drawing order: a screen before the
// dialogs it holds, lower dialogs before those over them.
void relayoutTree(engine::Node* node) {
    if (auto* screen = dynamic_cast<AppScreen*>(node)) screen->relayout();
    if (auto* dialog = dynamic_cast<BaseDialog*>(node)) dialog->relayout();
    std::vector<engine::Node*> children = node->getChildren();
    std::stable_sort(children.begin(), children.end(), [](engine::Node* a, engine::Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder();
    });
    // Kept alive: a relayout may take a node away.
    std::vector<engine::RefPtr<engine::Node>> keep(children.begin(), children.end());
    for (engine::Node* child : children) relayoutTree(child);
}

}  // namespace

void nativeEntry() {
    base::log(base::LogLevel::Debug, "main", "native entry: creating the application object");
    // Where no font service answers (a phone), the system font is the app's own regular face.
    engine::FontCache::setFallbackSystemFont(FONT_REGULAR);
    if (!entryInstance() && !AppShell::getInstance())
        entryInstance() = std::make_unique<AppShell>();
}

AppShell::AppShell() { live = this; }

AppShell::~AppShell() {
    // The end of the app's process-wide state, in the order that lets nothing reach what is gone:
    // the scenes first (their pending answers are dropped with them), the services' listeners,
    // the services' app instance (its threads end), what those threads queued, and last the local
    // store, whose values are already flushed with every write.
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    FirebaseData::resetInstance();
    FirebaseAuth::resetInstance();
    _backendApp.reset();
    director->getScheduler()->clearMainThreadQueue();
    DataManager::resetInstance();
    engine::KeyValueStore::getInstance()->flush();
    if (live == this) live = nullptr;
}

AppShell* AppShell::getInstance() { return live; }

void AppShell::shutdown() { entryInstance().reset(); }

void AppShell::initSurfaceAttributes() {
    engine::SurfaceAttributes attributes;
    attributes.red = 8;
    attributes.green = 8;
    attributes.blue = 8;
    attributes.alpha = 8;
    attributes.depth = 24;
    attributes.stencil = 8;
    setSurfaceAttributes(attributes);
}

engine::Size AppShell::resourceSizeFor(float frameHeight) {
    if (frameHeight > MEDIUM_RESOURCE_SIZE.height) return LARGE_RESOURCE_SIZE;
    if (frameHeight > SMALL_RESOURCE_SIZE.height) return MEDIUM_RESOURCE_SIZE;
    return SMALL_RESOURCE_SIZE;
}

float AppShell::contentScaleFor(float frameHeight) {
    const engine::Size r = resourceSizeFor(frameHeight);
    return std::min(r.height / DESIGN_SIZE.height, r.width / DESIGN_SIZE.width);
}

bool AppShell::launch() {
    // 1. The drawing surface: the host's when it made one, else the app's own.
    engine::Director* director = engine::Director::getInstance();
    if (!director->getView()) {
        if (auto view = createSurface("Quorb")) director->setView(std::move(view));
    }

    // 2-3. The frame and the design resolution.
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60.0);
    director->setProjection(engine::Projection::TwoD);
    director->setDesignResolutionSize(DESIGN_SIZE.width, DESIGN_SIZE.height,
                                      engine::ResolutionPolicy::NoBorder);

    // 4. The content scale and the picture set, from the frame height in pixels, now and
    // whenever the frame changes size.
    useFrameResolution();
    director->removeFrameSizeListener(_frameSizeListener);
    _frameSizeListener = director->addFrameSizeListener([](const engine::Size&) {
        if (AppShell* shell = AppShell::getInstance()) shell->frameSizeChanged();
    });

    // The keyboard's reach into the screens, and the text fields' clipboard through the host.
    engine::ui::KeyboardFocus::install();
    engine::ui::TextClipboard::install(std::make_shared<HostClipboard>());

    // 5. One more launch.
    DataManager::getInstance()->increaseSessionCount();

    // The person's own choices: the language of the texts, and whether analytics may record.
    DataManager* data = DataManager::getInstance();
    if (!data->chosenLanguage().empty()) QuorbHelper::setAppLanguage(data->chosenLanguage());
    backend::Analytics::setCollectionEnabled(data->analytics);

    // 6-7. The hosted services' app instance, with what the host hands over for it.
    void* jniEnv = nullptr;
    void* activity = nullptr;
    if (auto host = QuorbHelper::hostChannel()) {
        jniEnv = host->jniEnvironment();
        activity = host->hostActivity();
    }
    _backendApp.reset(backend::App::create(backend::AppOptions(), jniEnv, activity));

    // 8-11. Analytics and remote configuration. What an earlier launch fetched is activated
    // first, then a new fetch starts and completes on its own: what it brings takes effect at the
    // next launch. (Activating after starting the fetch would activate this launch's values too
    // whenever the fetch's worker finished first.)
    backend::Analytics::initialize(_backendApp.get());
    if (backend::RemoteConfig* config = backend::RemoteConfig::initialize(_backendApp.get())) {
        config->activateFetched();
        config->fetch();
    }

    // 12. The catalogue's listeners.
    FirebaseData::getInstance()->loadRealTimeData();

    // 13. The first scene.
    director->runWithScene(SplashScene::createScene());
    return true;
}

void AppShell::useFrameResolution() {
    engine::Director* director = engine::Director::getInstance();
    const float frameHeight = director->getFrameSize().height;
    director->setContentScaleFactor(contentScaleFor(frameHeight));
    engine::Resources::instance().setResourceFolder(
        resourceFolderFor(resourceSizeFor(frameHeight)));
}

void AppShell::frameSizeChanged() {
    useFrameResolution();
    engine::Director* director = engine::Director::getInstance();
    for (engine::Scene* scene : {director->getRunningScene(), director->getNextScene()})
        if (scene) relayoutTree(scene);
}

void AppShell::enterBackground() {
    engine::Director::getInstance()->stopAnimation();
    FirebaseAuth::getInstance()->removeOnline();
}

void AppShell::enterForeground() {
    engine::Director::getInstance()->startAnimation();
    FirebaseAuth::getInstance()->setOnline();
}

}  // namespace quorb
