#include "app/desktop/DesktopProgram.h"
#include "app/desktop/ContactSheet.h"
#include "app/desktop/HomeVisit.h"
#include "app/desktop/Tour.h"

#include "app/AppShell.h"
#include "base/Flags.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/AssetFinder.h"
#include "engine/platform/SdlView.h"
#include "engine/render/Image.h"
#include "engine/render/Resources.h"
#include "host/desktop/DesktopHost.h"
#include "services/EmbeddedServices.h"

#include <SDL2/SDL.h>
#include <cxxabi.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <typeinfo>

namespace quorb {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxFrameSide = 16384;
// Rendered from the logo at build time, like the icon installed for the desktop's menus.
constexpr const char* kWindowIcon = "icon/quorb-256.png";

bool parseInteger(const std::string& text, long& value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    long w = 0, h = 0;
    if (!parseInteger(text.substr(0, x), w) || !parseInteger(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > kMaxFrameSide || h > kMaxFrameSide) return false;
    width = int(w);
    height = int(h);
    return true;
}

bool allLetters(const std::string& text, size_t minLength, size_t maxLength) {
    return text.size() >= minLength && text.size() <= maxLength &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c); });
}

// A folder this process may write into: write permission for someone (a folder its owner made
// read-only counts as such also for root, who may write anywhere) and for this process.
bool writableFolder(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return false;
    return (info.st_mode & 0222) != 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Why the data folder cannot be used, or "" when it can: it is a folder this process can write,
// or does not exist yet and its nearest existing parent is one.
std::string dataFolderProblem(const fs::path& dataDir) {
    std::error_code ec;
    const fs::path folder = fs::absolute(dataDir, ec);
    const fs::file_status status = fs::status(folder, ec);
    if (fs::exists(status)) {
        if (!fs::is_directory(status))
            return dataDir.string() + ": not a folder (the data folder must be one)";
        if (!writableFolder(folder)) return dataDir.string() + ": the data folder is read-only";
        return "";
    }
    for (fs::path parent = folder.parent_path(); !parent.empty(); parent = parent.parent_path()) {
        const fs::file_status parentStatus = fs::status(parent, ec);
        if (!fs::exists(parentStatus)) {
            if (parent == parent.root_path()) break;
            continue;
        }
        if (!fs::is_directory(parentStatus))
            return dataDir.string() + ": the data folder cannot be made (" + parent.string() +
                   " is not a folder)";
        if (!writableFolder(parent))
            return dataDir.string() + ": the data folder cannot be made (" + parent.string() +
                   " is read-only)";
        return "";
    }
    return dataDir.string() + ": the data folder cannot be made";
}

// The languages the program has texts for ("en", "fr", ...), from the texts folder.
std::vector<std::string> textLanguages(const fs::path& stringsDir) {
    std::vector<std::string> languages;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(stringsDir, ec))
        if (entry.path().extension() == ".json") languages.push_back(entry.path().stem().string());
    std::sort(languages.begin(), languages.end());
    return languages;
}

std::atomic<bool> stopRequested{false};

void requestStop(int) { stopRequested = true; }

// The class name of the running scene's first layer ("SplashScene"), for screenshot names.
std::string screenName(engine::Scene* scene) {
    const engine::Node* layer =
        scene && !scene->getChildren().empty() ? scene->getChildren().front() : scene;
    if (!layer) return "none";
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*layer).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(*layer).name();
    std::free(demangled);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

class Screenshots {
public:
    explicit Screenshots(fs::path dir) : _dir(std::move(dir)) {}

    void save(engine::Scene* scene, const std::string& label = "") {
        if (_dir.empty()) return;
        auto* view = dynamic_cast<engine::SdlView*>(engine::Director::getInstance()->getView());
        if (!view) return;
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d-", ++_count);
        const fs::path file =
            _dir / (prefix + screenName(scene) + (label.empty() ? "" : "-" + label) + ".png");
        if (view->saveFrame(file.string())) {
            std::printf("quorb: wrote %s\n", file.c_str());
            std::fflush(stdout);
        }
    }

private:
    fs::path _dir;
    int _count = 0;
};

// The program's assets: found once at start, and a picture or font found missing later ends the
// run with the same kind of message.
class ProgramAssets {
public:
    // False, with the message printed, when no complete asset folder is found.
    bool find() {
        const engine::FoundAssets found = engine::findAssets(
            engine::AssetSearch::fromEnvironment("quorb", "QUORB_ASSET_DIR", QUORB_INSTALL_PREFIX));
        if (found.folder.empty()) {
            std::fprintf(stderr, "quorb: %s\n", found.error.c_str());
            return false;
        }
        _folder = found.folder;
        engine::Resources::instance().setSearchPaths({_folder.string()});
        engine::Resources::instance().setMissingAssetHandler(
            [this](const std::string& path, const std::string& why) { missing(path, why); });
        return true;
    }

    ~ProgramAssets() { engine::Resources::instance().setMissingAssetHandler(nullptr); }

    const fs::path& folder() const { return _folder; }
    bool failed() const { return _failed; }

private:
    void missing(const std::string& path, const std::string& why) {
        if (_failed) return;
        _failed = true;
        std::fprintf(stderr,
                     "quorb: %s: %s %s; reinstall quorb or set QUORB_ASSET_DIR to a complete "
                     "asset folder\n",
                     _folder.c_str(), path.c_str(), why.c_str());
        engine::Director::getInstance()->end();
    }

    fs::path _folder;
    bool _failed = false;
};

// The window's icon: the app's icon from the assets, when there is a window.
void setWindowIcon(engine::Director& director) {
    auto* view = dynamic_cast<engine::WindowView*>(director.getView());
    std::vector<std::uint8_t> bytes;
    if (!view || !view->getWindow() || !engine::Resources::instance().readFile(kWindowIcon, bytes))
        return;
    engine::Image icon = engine::Image::decode(bytes.data(), bytes.size());
    if (icon.empty()) return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels().data(), icon.width(), icon.height(), 32,
                                           icon.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(view->getWindow(), surface);
    SDL_FreeSurface(surface);
}

}  // namespace

std::string programUsage() {
    return R"(Usage: quorb [options]

Runs Quorb on the desktop, over the embedded services in a data folder, or over a shared
quorb-server with --backend. An option's value follows it as "--name VALUE" or
"--name=VALUE"; given twice, the last one counts.

  --data-dir DIR        the data folder (default $XDG_DATA_HOME/quorb); seeded on first use
  --config FILE         the deployment settings, a JSON object with the texts
                        "shareBaseAddress", "dynamicLinkAddress", "storageBucketHost",
                        "twitterDomain", "instagramDomain" (default
                        $XDG_CONFIG_HOME/quorb/config.json, when it exists)
  --size WxH            the window size in points, or the headless frame in pixels (960x640)
  --headless            no window: draws offscreen
  --screenshots DIR     writes a PNG of each screen the app reaches into DIR
  --frames N            ends after N frames
  --tablet              the device counts as a tablet
  --language=xx         the language of the texts, one the program has (default: the locale's)
  --country=XX          the device's country (default: the locale's)
  --offline             the connection test answers offline
  --pick-picture=FILE   picture picks take this file without asking
  --keyboard-height=PX  the height the keyboard reports when it opens
  --share-base=ADDRESS  the share address of tags (overrides the config file)
  --dynamic-link=ADDRESS  the dynamic-link address (overrides the config file)
  --backend=URL         the hosted services of a quorb-server (http://127.0.0.1:8787, say)
                        instead of the embedded ones; the data folder keeps the session
  --timings             prints a line when the first frame, and the home scene's first frame,
                        have been drawn
  --visit=NAME          a scripted visit: home, NAME searched, its first link held and opened;
                        the run ends with it
  --tour                a scripted visit of every screen and dialog on virtual time (use a new
                        --data-dir); with --screenshots, a PNG of each and contact-sheet.png;
                        exits with 1 when a screen is not reached
  --help, --version

The pictures, fonts and texts come from $QUORB_ASSET_DIR when it is set, else from the first of
"assets" next to the program, its prefix's share/quorb and quorb under $XDG_DATA_DIRS that holds
them; without them (or with one missing) quorb says so and exits with 2.

SIGINT, SIGTERM and closing the window end the app cleanly.
)";
}

ParseResult parseProgramArguments(const std::vector<std::string>& arguments,
                                  ProgramOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return ParseResult::Error;
    };
    // The help text is programUsage's, not the parser's.
    CLI::App app("quorb", "quorb");
    base::readFlagsTheSameWay(app);
    bool help = false, version = false;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    std::string dataDir, config, size, screenshots, frames, visit, language, country, picture,
        keyboardHeight, shareBase, dynamicLink, backendAddress;
    auto option = [&](const char* name, std::string& value) {
        return app.add_option(name, value)->check(base::notAnOption());
    };
    auto* dataDirOption = option("--data-dir", dataDir);
    auto* configOption = option("--config", config);
    auto* sizeOption = option("--size", size);
    auto* screenshotsOption = option("--screenshots", screenshots);
    auto* framesOption = option("--frames", frames);
    auto* visitOption = option("--visit", visit);
    auto* languageOption = option("--language", language);
    auto* countryOption = option("--country", country);
    auto* pictureOption = option("--pick-picture", picture);
    auto* keyboardOption = option("--keyboard-height", keyboardHeight);
    auto* shareBaseOption = option("--share-base", shareBase);
    auto* dynamicLinkOption = option("--dynamic-link", dynamicLink);
    auto* backendOption = option("--backend", backendAddress);
    bool tablet = false, offline = false;
    app.add_flag("--tour", options.tour);
    app.add_flag("--timings", options.timings);
    app.add_flag("--headless", options.headless);
    app.add_flag("--tablet", tablet);
    app.add_flag("--offline", offline);
    try {
        base::parseFlags(app, arguments);
    } catch (const CLI::ParseError& e) {
        // Asking for help or the version answers even beside a mistake, as before.
        if (std::find_if(arguments.begin(), arguments.end(), [](const std::string& a) {
                return a == "--help" || a == "-h";
            }) != arguments.end())
            return ParseResult::Help;
        return fail(e.what());
    }
    if (help) return ParseResult::Help;
    if (version) return ParseResult::Version;

    // The host's and the deployment's own readers take their flags as "--name=VALUE".
    std::vector<std::string> hostFlags;
    std::vector<std::string> deploymentFlags;
    if (tablet) hostFlags.push_back("--tablet");
    if (offline) hostFlags.push_back("--offline");
    const bool dataDirGiven = dataDirOption->count() > 0;
    const bool configGiven = configOption->count() > 0;
    if (dataDirGiven) {
        if (dataDir.empty()) return fail("--data-dir needs a folder");
        options.wiring.dataDir = dataDir;
    }
    if (configGiven) {
        if (config.empty()) return fail("--config needs a file");
        options.configFile = config;
    }
    if (sizeOption->count() && !parseSize(size, options.width, options.height))
        return fail("--size " + size + ": not WIDTHxHEIGHT with sides from 1 to " +
                    std::to_string(kMaxFrameSide));
    if (screenshotsOption->count()) {
        if (screenshots.empty()) return fail("--screenshots needs a folder");
        options.screenshotDir = screenshots;
    }
    if (framesOption->count() && (!parseInteger(frames, options.frames) || options.frames < 1))
        return fail("--frames " + frames + ": not a positive number");
    if (visitOption->count()) {
        if (visit.empty()) return fail("--visit needs a tag name");
        options.visit = visit;
    }
    if (languageOption->count()) {
        if (!allLetters(language, 2, 3)) return fail("--language=" + language + ": not a language");
        hostFlags.push_back("--language=" + language);
    }
    if (countryOption->count()) {
        if (!allLetters(country, 2, 2)) return fail("--country=" + country + ": not a country");
        hostFlags.push_back("--country=" + country);
    }
    if (pictureOption->count()) {
        if (picture.empty()) return fail("--pick-picture needs a file");
        hostFlags.push_back("--pick-picture=" + picture);
    }
    if (keyboardOption->count()) {
        long height = 0;
        if (!parseInteger(keyboardHeight, height) || height < 0 || height > kMaxFrameSide)
            return fail("--keyboard-height=" + keyboardHeight + ": not a height in pixels");
        hostFlags.push_back("--keyboard-height=" + keyboardHeight);
    }
    if (dynamicLinkOption->count()) deploymentFlags.push_back("--dynamic-link=" + dynamicLink);
    const bool shareBaseGiven = shareBaseOption->count() > 0;
    if (backendOption->count()) {
        if (backendAddress.rfind("http://", 0) != 0 && backendAddress.rfind("https://", 0) != 0)
            return fail("--backend=" + backendAddress + ": not an http or https address");
        options.wiring.backendAddress = backendAddress;
    }

    // The deployment settings: the file, then the flags over it.
    if (!configGiven) options.configFile = DesktopWiring::defaultConfigFile();
    DeploymentSettings deployment;
    if (configGiven || fs::exists(options.configFile)) {
        std::string why;
        deployment = DeploymentSettings::fromFile(options.configFile, deployment, &why);
        if (!why.empty()) return fail(why);
    }
    deployment = DeploymentSettings::fromArguments(deploymentFlags, deployment);
    if (shareBaseGiven) deployment.shareBaseAddress = shareBase;
    options.wiring.deployment = deployment;

    options.wiring.host = DesktopHostSettings::fromArguments(hostFlags);
    if (!dataDirGiven) options.wiring.dataDir = DesktopWiring::defaultDataDir();
    options.wiring.seedDir = services::defaultSeedDir();

    // What the flags name must be there before anything is written.
    auto unusable = [&](const std::string& why) {
        if (error) *error = why;
        return ParseResult::Unusable;
    };
    if (languageOption->count()) {
        std::string wanted = language;
        std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        const auto known = textLanguages(options.wiring.host.stringsDir);
        if (std::find(known.begin(), known.end(), wanted) == known.end()) {
            std::string list;
            for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
            return unusable("--language=" + language +
                            ": no texts in that language (there are: " + list + ")");
        }
    }
    if (auto why = dataFolderProblem(options.wiring.dataDir); !why.empty()) return unusable(why);
    return ParseResult::Run;
}

int runProgram(const ProgramOptions& programOptions) {
    // Without its pictures and fonts the app cannot draw: say so and stop (status 2, as for a bad
    // command line), before a window opens.
    ProgramAssets assets;
    if (!assets.find()) return 2;
    ProgramOptions options = programOptions;
    options.wiring.host.stringsDir = assets.folder() / "strings";
    options.wiring.host.logoSource = assets.folder() / "logo" / "quorb.svg";
    if (!options.wiring.seedDir.empty()) options.wiring.seedDir = assets.folder() / "seed";

    // A window needs a display; say so before anything is written.
    std::string why;
    if (!engine::initSdlVideo(options.headless, &why)) {
        std::fprintf(stderr, "quorb: %s%s\n", why.c_str(),
                     options.headless ? "" : " (try --headless)");
        return 1;
    }
    // Without a display SDL may settle for a driver that shows nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!options.headless &&
        (!driver || std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
        std::fprintf(stderr, "quorb: no display to open a window on (try --headless)\n");
        return 1;
    }
    if (!options.screenshotDir.empty()) {
        std::error_code ec;
        fs::create_directories(options.screenshotDir, ec);
        if (ec) {
            std::fprintf(stderr, "quorb: %s: cannot make the folder\n",
                         options.screenshotDir.c_str());
            return 1;
        }
    }

    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::shared_ptr<DesktopHost> host = installDesktopWiring(options.wiring, &why);
    if (!host) {
        std::fprintf(stderr, "quorb: %s\n", why.c_str());
        return 1;
    }

    nativeEntry();
    AppShell* shell = AppShell::getInstance();
    engine::Application::SurfaceOptions surface;
    surface.frameSize = engine::Size(float(options.width), float(options.height));
    surface.headless = options.headless;
    shell->setSurfaceOptions(surface);
    shell->start();

    engine::Director* director = engine::Director::getInstance();
    if (!director->getView()) {
        std::fprintf(stderr, "quorb: no drawing surface could be made\n");
        AppShell::shutdown();
        host.reset();
        removeDesktopWiring();
        return 1;
    } else if (auto* window = dynamic_cast<engine::WindowView*>(director->getView())) {
        window->setCaptureFrames(!options.screenshotDir.empty());
        setWindowIcon(*director);
    }

    // The frame loop, at the app's frame interval, until the window closes, a signal comes or the
    // frames are done.
    Screenshots screenshots(options.screenshotDir);
    auto saveLabelled = [&](const std::string& label) {
        screenshots.save(director->getRunningScene(), label);
    };
    std::unique_ptr<HomeVisit> visit;
    if (!options.visit.empty()) visit = std::make_unique<HomeVisit>(options.visit, saveLabelled);
    // The tour runs on virtual time, one frame interval a frame, as fast as frames draw: its
    // screens do not depend on how loaded the machine is. The app's clock moves with it.
    std::unique_ptr<Tour> tour;
    std::shared_ptr<engine::VirtualClock> virtualClock;
    if (options.tour) {
        tour = std::make_unique<Tour>(*host, saveLabelled);
        virtualClock = std::make_shared<engine::VirtualClock>(engine::Clock::nowSeconds());
        engine::Clock::setCurrent(virtualClock);
    }
    engine::Clock& clock = engine::Clock::current();
    double last = clock.monotonicSeconds();
    long frame = 0;
    bool homeDrawn = false;
    while (!director->isEnding() && !stopRequested &&
           (options.frames == 0 || frame < options.frames) && !(tour && tour->done()) &&
           !(visit && visit->done())) {
        if (virtualClock) virtualClock->advance(director->getAnimationInterval());
        const double now = clock.monotonicSeconds();
        const double dt = std::clamp(now - last, 0.0, 0.25);
        last = now;
        director->mainLoop(dt);
        ++frame;
        if (visit) visit->step(dt);
        if (tour) tour->step(dt);
        if (options.timings) {
            // Read back, so that the frame is drawn and not merely queued.
            auto drawn = [&](const char* what) {
                if (auto* view = dynamic_cast<engine::SdlView*>(director->getView()))
                    view->readFrame();
                std::printf("quorb: %s drawn\n", what);
                std::fflush(stdout);
            };
            if (frame == 1) drawn("first frame");
            if (!homeDrawn && screenName(director->getRunningScene()) == "HomeScene") {
                homeDrawn = true;
                drawn("home scene");
            }
        }
        if (tour) continue;
        // The screen as it was last drawn, before the next scene takes over.
        if (director->getNextScene()) screenshots.save(director->getRunningScene());
        const double wait = director->getAnimationInterval() - (clock.monotonicSeconds() - now);
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    int status = 0;
    if (assets.failed()) {
        status = 2;
    } else if (tour) {
        if (!tour->failure().empty()) {
            std::fprintf(stderr, "quorb: the tour stopped at %s\n", tour->failure().c_str());
            status = 1;
        } else if (!tour->done()) {
            std::fprintf(stderr, "quorb: the tour was cut short\n");
            status = 1;
        }
    } else {
        screenshots.save(director->getRunningScene());
    }

    AppShell::shutdown();
    host.reset();
    removeDesktopWiring();
    if (virtualClock) engine::Clock::setCurrent(nullptr);

    if (tour && !assets.failed() && !options.screenshotDir.empty()) {
        std::vector<fs::path> pictures;
        for (const auto& entry : fs::directory_iterator(options.screenshotDir))
            if (entry.path().extension() == ".png" && entry.path().stem() != "contact-sheet")
                pictures.push_back(entry.path());
        std::sort(pictures.begin(), pictures.end());
        const fs::path sheet = options.screenshotDir / "contact-sheet.png";
        if (!writeContactSheet(pictures, sheet, &why)) {
            std::fprintf(stderr, "quorb: %s\n", why.c_str());
            status = 1;
        } else {
            std::printf("quorb: wrote %s\n", sheet.c_str());
        }
    }
    return status;
}

}  // namespace quorb
