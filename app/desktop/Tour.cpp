#include "app/desktop/Tour.h"

#include "app/SplashScene.h"
#include "app/desktop/HomeVisit.h"
#include "dialogs/AccountDialog.h"
#include "dialogs/BaseDialog.h"
#include "dialogs/EditLinkDialog.h"
#include "dialogs/FavedDialog.h"
#include "dialogs/HistoryDialog.h"
#include "dialogs/SelectCategoryDialog.h"
#include "dialogs/SelectTypeDialog.h"
#include "dialogs/SelectTypeTextDialog.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/ShareTagDialog.h"
#include "dialogs/SignupDialog.h"
#include "dialogs/StatsDialog.h"
#include "dialogs/TagDescriptionDialog.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/render/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopOverlay.h"
#include "model/DataManager.h"
#include "platform/LocalizedText.h"
#include "scenes/EditLinksScene.h"
#include "scenes/HomeScene.h"
#include "scenes/IntroScene.h"
#include "scenes/TagCreateScene.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationDrawer.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace quorb {

namespace {

// The tag the tour searches, from the seed, and the free name it creates.
constexpr const char* kSeededTag = "lunabakery";
constexpr const char* kFreeName = "tourfreename";
constexpr const char* kCreatedName = "mytourtag";

// How long a screen is left to settle (its opening animations) before it is saved.
constexpr double kSettle = 0.8;

engine::Director* director() { return engine::Director::getInstance(); }

template <typename T>
T* runningLayer() {
    engine::Scene* scene = director()->getRunningScene();
    if (!scene || director()->getNextScene()) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(child)) return layer;
    return nullptr;
}

engine::Node* findIn(engine::Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (node->getName() == name && node->isVisible()) return node;
    for (engine::Node* child : node->getChildren())
        if (engine::Node* found = findIn(child, name)) return found;
    return nullptr;
}

// The first visible node of that name in the running scene, at any depth.
engine::Node* find(const std::string& name) { return findIn(director()->getRunningScene(), name); }

engine::Vec2 centreOf(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

void tapAt(const engine::Vec2& at) {
    engine::EventDispatcher* events = director()->getEventDispatcher();
    events->dispatchTouch(engine::TouchPhase::Began, 0, at);
    events->dispatchTouch(engine::TouchPhase::Ended, 0, at);
}

// Taps the centre of the named node; false when there is none.
bool tap(const std::string& name) {
    engine::Node* node = find(name);
    if (!node) return false;
    tapAt(centreOf(node));
    return true;
}

void backKey() {
    director()->handleKey(engine::KeyCode::Back, true);
    director()->handleKey(engine::KeyCode::Back, false);
}

// A step that waits until the running scene is a T, lets it settle and saves it as `label`.
template <typename T>
Tour::Step screen(const std::string& label, double settle = kSettle) {
    return {label, [label, settle](Tour::Context& c) {
                if (c.phase == 0) {
                    if (runningLayer<T>()) c.next();
                    return false;
                }
                if (c.phaseTime < settle) return false;
                c.save(label);
                return true;
            }};
}

// A step that replaces the running scene with a new T and saves it.
template <typename T>
Tour::Step scene(const std::string& label, double settle = kSettle) {
    Tour::Step wait = screen<T>(label, settle);
    return {label, [wait](Tour::Context& c) {
                if (c.time == 0) director()->replaceScene(T::createScene());
                return wait.run(c);
            }};
}

// A step that opens a dialog D over the running scene as its openers do (z-order 1000, its type's
// header), saves it, and closes it with the back key. `prepare` fills it in before it opens;
// false from it fails the step (the data it needs is missing).
template <typename D>
Tour::Step dialog(const std::string& label, int type = -1,
                  std::function<bool(D*)> prepare = nullptr) {
    auto open = std::make_shared<engine::WeakRef<D>>();
    return {label, [=](Tour::Context& c) {
                switch (c.phase) {
                    case 0: {
                        engine::Scene* running = director()->getRunningScene();
                        if (!running || running->getChildren().empty()) return false;
                        D* d = D::create();
                        if (prepare && !prepare(d)) {
                            c.fail("the dialog's data is missing");
                            return true;
                        }
                        engine::Node* layer = running->getChildren().front();
                        if constexpr (std::is_base_of_v<BaseDialog, D>)
                            d->showOver(layer, kDialogZOrder,
                                        type >= 0 ? static_cast<E_DIALOG>(type) : kOwnHeader, {});
                        else
                            layer->addChild(d, kDialogZOrder);
                        *open = engine::WeakRef<D>(d);
                        c.next();
                        return false;
                    }
                    case 1:
                        if (c.phaseTime < kSettle) return false;
                        c.save(label);
                        backKey();
                        c.next();
                        return false;
                    default:
                        // Closed once it has left the scene (after its closing animation).
                        return !open->get() || !open->get()->getParent();
                }
            }};
}

// The tag shown on the running home scene, or null.
std::shared_ptr<Tag> shownTag() {
    HomeScene* home = runningLayer<HomeScene>();
    return home && home->tagShown ? home->currentTag : nullptr;
}

// A step that searches `name` on the running home scene and waits until `shown` holds.
Tour::Step search(const std::string& label, const std::string& name,
                  std::function<bool(HomeScene*)> shown, bool saved = true) {
    return {label, [=](Tour::Context& c) {
                HomeScene* home = runningLayer<HomeScene>();
                if (!home) return false;
                if (c.phase == 0) {
                    home->performTagSearchForCallback(name);
                    c.next();
                } else if (c.phase == 1) {
                    if (shown(home)) c.next();
                } else if (c.phaseTime >= 1.5) {
                    if (saved) c.save(label);
                    return true;
                }
                return false;
            }};
}

// The shown tag's panels on the running home scene: saved from the button under it (the toast and
// the share button alone), each page of the bottom panel, the description card while the info
// button is held, and the host's share sheet from the share button.
Tour::Step homePanels() {
    return {"home-panels",
            [](Tour::Context& c) {
                HomeScene* home = runningLayer<HomeScene>();
                if (!home || !home->tagShown) return false;
                auto* pages =
                    dynamic_cast<engine::ui::PageView*>(home->getChildByName("pageViewController"));
                engine::ui::Button* info = home->getNavigationBar()->infoButton;
                switch (c.phase) {
                    case 0:
                        if (c.phaseTime < 0.3) return false;
                        if (!tap("saveButton")) c.fail("no save button under the tag");
                        c.next();
                        return false;
                    case 1:  // the toast comes half a second after the press
                        if (c.host().overlay().toastText().empty() || c.phaseTime < 0.7)
                            return false;
                        c.save("saved");
                        c.next();
                        return false;
                    case 2:  // each page of the bottom panel, the first one last seen above
                        if (!pages) {
                            c.fail("no bottom panel");
                            return false;
                        }
                        if (c.phaseTime < kSettle) return false;
                        if (pages->getCurrentPageIndex() > 0)
                            c.save(pages->getItems().at(pages->getCurrentPageIndex())->getName());
                        if (pages->getCurrentPageIndex() + 1 < int(pages->getItems().size())) {
                            pages->scrollToPage(pages->getCurrentPageIndex() + 1);
                            c.phaseTime = 0;
                        } else {
                            pages->scrollToPage(0);
                            c.next();
                        }
                        return false;
                    case 3:  // the info button held
                        if (c.phaseTime < kSettle) return false;
                        if (!info || !info->isVisible()) {
                            c.next();  // a tag without a description has no card
                            return false;
                        }
                        director()->getEventDispatcher()->dispatchTouch(engine::TouchPhase::Began,
                                                                        0, centreOf(info));
                        c.next();
                        return false;
                    case 4:
                        if (info && info->isVisible()) {
                            if (!find("descBox") || c.phaseTime < kSettle) return false;
                            c.save("description-card");
                            director()->getEventDispatcher()->dispatchTouch(
                                engine::TouchPhase::Ended, 0, centreOf(info));
                        }
                        c.next();
                        return false;
                    case 5:
                        if (c.phaseTime < 0.5) return false;
                        if (!tap("shareButton")) c.fail("no share button under the tag");
                        c.next();
                        return false;
                    case 6:
                        if (!c.host().overlay().find("hostShareSheet") || c.phaseTime < 0.5)
                            return false;
                        c.save("share-sheet");
                        tapAt(c.host().overlay().buttonCentre("close"));
                        c.next();
                        return false;
                    default:
                        return !c.host().overlay().find("hostShareSheet") && c.phaseTime >= 0.5;
                }
            },
            30};
}

// The intro: the welcome box, each page of its tour, the sign-up dialog at the end, the host's
// sign-in chooser, and the first account chosen; over once the home scene has taken over.
Tour::Step intro() {
    return {
        "intro",
        [](Tour::Context& c) {
            IntroScene* intro = runningLayer<IntroScene>();
            auto* pager = dynamic_cast<engine::ui::PageView*>(find("pageView"));
            switch (c.phase) {
                case 0:  // the rocket has landed
                    if (!intro && (runningLayer<HomeScene>() || runningLayer<TagCreateScene>()))
                        c.fail("the app went past the intro (the tour needs a new data folder)");
                    if (!intro || c.phaseTime < 1.6) return false;
                    c.save("welcome");
                    if (!tap("tourButton")) c.fail("no tour button");
                    c.next();
                    return false;
                case 1:  // each page once its texts have come in
                    if (!pager || c.phaseTime < 2.2) return false;
                    {
                        const int page = pager->getCurrentPageIndex();
                        c.save("page" + std::to_string(page + 1));
                        if (!tap("nextButton")) c.fail("no next button");
                        if (page + 1 < int(pager->getPageCount()))
                            c.phaseTime = 0;
                        else
                            c.next();
                    }
                    return false;
                case 2:  // the last page's next button, signed out: the sign-up dialog
                    if (!find("googleButton") || c.phaseTime < 1.0) return false;
                    c.save("signup");
                    tap("googleButton");
                    c.next();
                    return false;
                case 3:  // the host's account chooser
                    if (!c.host().overlay().find("hostChooser") || c.phaseTime < 0.5) return false;
                    c.save("sign-in-chooser");
                    tapAt(c.host().overlay().buttonCentre("choice0"));
                    c.next();
                    return false;
                default:
                    return runningLayer<HomeScene>() != nullptr;
            }
        },
        40};
}

// The home visit: a seeded tag typed, found, its first bubble held for the preview and opened.
Tour::Step homeVisit() {
    auto visit = std::make_shared<std::unique_ptr<HomeVisit>>();
    return {"home",
            [visit](Tour::Context& c) {
                if (!*visit)
                    *visit = std::make_unique<HomeVisit>(
                        kSeededTag,
                        [tour = c.tour](const std::string& label) { tour->save(label); });
                (*visit)->step(c.dt);
                if (!(*visit)->done()) return false;
                visit->reset();
                return true;
            },
            40};
}

Tour::Step drawer() {
    return {"drawer", [](Tour::Context& c) {
                HomeScene* home = runningLayer<HomeScene>();
                if (!home) return false;
                if (c.phase == 0) {
                    home->navOpenDrawer();
                    c.next();
                } else if (c.phase == 1 && c.phaseTime >= kSettle) {
                    c.save("drawer");
                    home->getDrawer()->hideDrawer(nullptr);
                    c.next();
                } else if (c.phase == 2 && c.phaseTime >= kSettle) {
                    return true;
                }
                return false;
            }};
}

// Tag creation: a free name typed and checked, the create button, the category choice, and the
// edit links scene of the new tag.
Tour::Step createTag() {
    return {"tag-create",
            [](Tour::Context& c) {
                TagCreateScene* scene = runningLayer<TagCreateScene>();
                // The scene's own button (the drawer has one of that name too).
                auto* button =
                    scene ? dynamic_cast<engine::ui::Button*>(scene->getChildByName("createButton"))
                          : nullptr;
                switch (c.phase) {
                    case 0:
                        if (c.time == 0) director()->replaceScene(TagCreateScene::createScene());
                        if (!scene || c.phaseTime < kSettle) return false;
                        c.save("empty");
                        c.next();
                        return false;
                    case 1:  // the name, once the field takes text
                        if (!director()->getTextInput() || !director()->isSoftKeyboardVisible()) {
                            if (c.phaseTime > 1) c.fail("the name field takes no text");
                            if (c.phaseTime > 0.3) tap("textField");
                            return false;
                        }
                        director()->insertText(kCreatedName);
                        c.next();
                        return false;
                    case 2:
                        if (!button || !button->isVisible()) return false;
                        if (c.phaseTime < 0.5) return false;
                        c.save("free-name");
                        tapAt(centreOf(button));
                        c.next();
                        return false;
                    case 3:
                        if (!find("category0") || c.phaseTime < kSettle) return false;
                        c.save("category");
                        tap("category0");
                        c.next();
                        return false;
                    default:
                        return runningLayer<EditLinksScene>() != nullptr;
                }
            },
            30};
}

// The splash again with the connection test answering offline: its failure and retry button.
Tour::Step offlineSplash() {
    return {"offline", [](Tour::Context& c) {
                if (c.phase == 0) {
                    c.host().setOffline(true);
                    director()->replaceScene(SplashScene::createScene());
                    c.next();
                } else if (c.phase == 1 && find("retryButton")) {
                    c.next();
                } else if (c.phase == 2 && c.phaseTime >= 0.5) {
                    c.save("offline");
                    c.host().setOffline(false);
                    return true;
                }
                return false;
            }};
}

// A link of the person's newest tag, for the link editor.
bool firstOwnLink(Link& link) {
    const auto& tags = DataManager::getInstance()->userTags;
    for (auto it = tags.rbegin(); it != tags.rend(); ++it)
        if (*it && !(*it)->links.empty()) {
            link = (*it)->links.front();
            return true;
        }
    return false;
}

// The edit links scene's holder of its main tag, and a node in it.
engine::Node* inHolder(const std::string& name) { return findIn(find("mainTagHolder"), name); }

// The button whose title is the text of `titleKey` on an option panel of the edit links scene's
// holder.
engine::ui::Button* panelButton(const std::string& panel, const std::string& titleKey) {
    engine::Node* p = inHolder(panel);
    if (!p) return nullptr;
    const std::string title = LocalizedText::text(titleKey);
    for (engine::Node* child : p->getChildren())
        if (auto* b = dynamic_cast<engine::ui::Button*>(child))
            if (b->getName() == "updateButton" && b->getTitleText() == title) return b;
    return nullptr;
}

// A square picture of one colour in the temporary folder, for the host's picture pick.
std::filesystem::path tourPicture() {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("quorb-tour-picture-" + std::to_string(::getpid()) + ".png");
    std::vector<uint8_t> rgba(size_t(128) * 128 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = 81, rgba[i + 1] = 162, rgba[i + 2] = 232, rgba[i + 3] = 255;
    const std::vector<uint8_t> png = engine::Image(128, 128, std::move(rgba)).encodePng();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return file;
}

// The edit links scene's panels: the tag options under the badge, the colours panel from its
// button, a picture picked through the host and uploaded, and the picture's own panel.
Tour::Step editLinksPanels() {
    auto picture = std::make_shared<std::filesystem::path>();
    return {"edit-links-panels",
            [picture](Tour::Context& c) {
                EditLinksScene* scene = runningLayer<EditLinksScene>();
                if (!scene) return false;
                engine::Node* badge = inHolder("mainTag");
                switch (c.phase) {
                    case 0:
                        if (!badge || c.phaseTime < 0.3) return false;
                        tapAt(centreOf(badge));
                        c.next();
                        return false;
                    case 1:
                        if (!inHolder("tagEditContainer") || c.phaseTime < kSettle) return false;
                        c.save("edit-links-tag-options");
                        if (engine::ui::Button* b =
                                panelButton("tagEditContainer", "edit_options_colors"))
                            tapAt(centreOf(b));
                        else
                            c.fail("no colours button");
                        c.next();
                        return false;
                    case 2:
                        if (!findIn(inHolder("tagEditContainer"), "leftColorPicker") ||
                            c.phaseTime < kSettle)
                            return false;
                        c.save("edit-links-colours");
                        tapAt(centreOf(badge));
                        c.next();
                        return false;
                    case 3:  // closed; the picture view goes to the host's pick
                        if (inHolder("tagEditContainer") || c.phaseTime < 0.3) return false;
                        *picture = tourPicture();
                        c.host().setPickedPicture(*picture);
                        tapAt(centreOf(inHolder("layout")));
                        c.next();
                        return false;
                    case 4:
                        if (!scene->pictureShown || scene->uploadPending ||
                            scene->downloadPending || c.phaseTime < kSettle)
                            return false;
                        c.save("edit-links-picture");
                        c.host().setPickedPicture({});
                        std::filesystem::remove(*picture);
                        tapAt(centreOf(inHolder("layout")));
                        c.next();
                        return false;
                    case 5:
                        if (!inHolder("tagImageEditContainer") || c.phaseTime < kSettle)
                            return false;
                        c.save("edit-links-picture-panel");
                        tapAt(centreOf(inHolder("layout")));
                        c.next();
                        return false;
                    default:
                        return !inHolder("tagImageEditContainer") && c.phaseTime >= 0.3;
                }
            },
            30};
}

// A dialog D opened from the edit links scene's tag options by the button titled by that key, saved,
// and closed with the back key; the options panel closed after it.
template <typename D>
Tour::Step optionsDialog(const std::string& label, const std::string& titleKey) {
    return {label, [=](Tour::Context& c) {
                EditLinksScene* scene = runningLayer<EditLinksScene>();
                if (!scene) return false;
                D* open = nullptr;
                for (engine::Node* child : scene->getChildren())
                    if (auto* d = dynamic_cast<D*>(child)) open = d;
                switch (c.phase) {
                    case 0:
                        if (!inHolder("tagEditContainer")) {
                            if (engine::Node* badge = inHolder("mainTag")) tapAt(centreOf(badge));
                        }
                        c.next();
                        return false;
                    case 1:
                        if (c.phaseTime < 0.3) return false;
                        if (engine::ui::Button* b = panelButton("tagEditContainer", titleKey))
                            tapAt(centreOf(b));
                        else
                            c.fail("no button " + titleKey);
                        c.next();
                        return false;
                    case 2:
                        if (!open || c.phaseTime < kSettle) return false;
                        c.save(label);
                        backKey();
                        c.next();
                        return false;
                    default:
                        if (open) return false;
                        scene->hidePressedContainers();
                        return true;
                }
            }};
}

}  // namespace

Tour::Tour(DesktopHost& host, Save save) : _host(host), _save(std::move(save)) {
    // The visit, in order. One line per screen or dialog.
    _steps = {
        screen<SplashScene>("splash", 0.3),
        intro(),
        homeVisit(),
        search("not-found", kFreeName,
               [](HomeScene* h) { return h->getCreateButton()->isVisible(); }),
        search(
            "found", kSeededTag, [](HomeScene* h) { return h->tagShown; }, false),
        homePanels(),
        drawer(),
        dialog<AccountDialog>("account", E_DIALOG_ACCOUNT),
        dialog<FavedDialog>("faved", E_DIALOG_FAVED),
        dialog<HistoryDialog>("history", E_DIALOG_HISTORY),
        dialog<SettingsDialog>("settings", E_DIALOG_SETTINGS),
        dialog<StatsDialog>(
            "stats", E_DIALOG_STATS,
            [](StatsDialog* d) { return shownTag() && d->showDataFor(shownTag().get()); }),
        dialog<ShareTagDialog>(
            "share", E_DIALOG_SHARE_TAG,
            [](ShareTagDialog* d) { return shownTag() && d->setTag(shownTag().get()); }),
        dialog<TagDescriptionDialog>("description", -1,
                                     [](TagDescriptionDialog* d) {
                                         if (!shownTag()) return false;
                                         d->showDataFor(*shownTag());
                                         return true;
                                     }),
        dialog<SignupDialog>("signup", E_DIALOG_SIGNUP,
                             [](SignupDialog* d) {
                                 d->signupButtonPressed(nullptr);
                                 return true;
                             }),
        createTag(),
        screen<EditLinksScene>("edit-links"),
        editLinksPanels(),
        optionsDialog<StatsDialog>("edit-links-stats", "edit_options_stats"),
        optionsDialog<TagDescriptionDialog>("edit-links-description", "edit_options_bio"),
        dialog<EditLinkDialog>("edit-link", -1,
                               [](EditLinkDialog* d) {
                                   Link link;
                                   if (!firstOwnLink(link)) return false;
                                   d->setLink(link);
                                   return true;
                               }),
        dialog<SelectTypeDialog>("select-type"),
        dialog<SelectTypeTextDialog>("select-type-text"),
        dialog<SelectCategoryDialog>("select-category"),
        offlineSplash(),
    };
    _started = std::chrono::steady_clock::now();
}

void Tour::step(double dt) {
    if (done()) return;
    Step& current = _steps[_index];
    _context.dt = dt;
    const bool over = current.run(_context);
    if (!_failure.empty()) {
        _failure = current.name + ": " + _failure;
        return;
    }
    _context.time += dt;
    _context.phaseTime += dt;
    if (over) {
        ++_index;
        _context = Context{this};
        _started = std::chrono::steady_clock::now();
        return;
    }
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
    if (waited > current.timeout)
        _failure = current.name + ": not reached in " + std::to_string(int(current.timeout)) +
                   " s (at its phase " + std::to_string(_context.phase) + ")";
}

}  // namespace quorb
