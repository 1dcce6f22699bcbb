#pragma once

#include <vector>

#include "engine/core/Geometry.h"
#include "scenes/AppScreen.h"

namespace engine {
class Node;
class Ref;
class Scene;
namespace ui {
class Layout;
}
}  // namespace engine

namespace quorb {

// The first-run scene: a welcome box over a warm gradient (logo, a rocket that bounces in from
// beyond the right edge, a header picture, a message and the tour button), then a five-page tour
// in a pager with a page indicator and a next button. Each page reveals its pictures and texts one
// after another whenever it is turned to.
//
// The intro ends with a signed-in person: the skip button, and the next button on the last page
// while nobody is signed in, open the sign-up dialog; once a sign-in has succeeded and the
// person's data has loaded, the intro-visited flag is stored and the home scene replaces the
// intro. A person who does not sign in, or whose data does not load, stays on the intro.
//
// Answers are bound to the scene: a sign-in or a load that completes after the intro has gone
// does nothing here (the sign-up dialog still has the person's data loaded).
class IntroScene : public AppScreen {
public:
    static engine::Scene* createScene();
    static IntroScene* create();

    // Replaces the welcome box with the tour.
    void startTheTour();
    // Each builds one page of the tour (a page of the visible area's size) and returns it.
    engine::ui::Layout* getPage1();
    engine::ui::Layout* getPage2();
    engine::ui::Layout* getPage3();
    engine::ui::Layout* getPage4();
    engine::ui::Layout* getPage5();
    // Opens the sign-up dialog; a successful sign-in whose data loads finishes the intro. Does
    // nothing while a load started here is still running.
    void showSignupDialog();

    // True while the person's data is being loaded after a sign-in (the buttons that lead out of
    // the intro wait for it).
    bool isLoadingUser() const { return _loadingUser; }

protected:
    IntroScene() = default;
    bool init() override;

private:
    // One element of a page that fades in when the page is turned to.
    struct Reveal {
        engine::Node* node;  // in its page; the pages live as long as the scene
        float delay;         // seconds after the page was turned to
        bool exponential;    // exponential-in easing instead of linear
    };

    void pageTurned();
    void nextButtonPressed();
    // Sets the element transparent and records its reveal with the page being built.
    void addReveal(engine::Node* node, float delay, bool exponential = false);
    static void startReveals(const std::vector<Reveal>& reveals);
    void runReveals(int position);
    // Where the next button at the last page leads, and what a sign-up leads to: the signed-in
    // person's data, then the home scene.
    void loadUserAndFinish();
    void finishIntro();

    // A page of the visible area's size whose first child is the tagline picture `tagline`
    // centred under the tour's logo; returns it and gives the tagline's y.
    engine::ui::Layout* makePage(const char* tagline, float* taglineY);
    // The white "bottom" text just above the next button.
    void addBottomText(engine::ui::Layout* page, const char* key, float fontSize);

    // The welcome box and the tour ("introBox1", "logo", "nextButton", "pageView") live in
    // `_content`, which lays them out on `_area` (at least 480 x 320, origin at its lower left)
    // and is scaled to cover the visible area. The skip button, the background and the dialogs
    // are the scene's own children.
    engine::Node* _content = nullptr;
    engine::Size _area;
    // The reveals of the page being built, then of each tour position (0 to 4).
    std::vector<Reveal> _pageReveals;
    std::vector<std::vector<Reveal>> _reveals;
    // The signed-in person's data is in the local store (loaded by the splash or here).
    bool _userLoaded = false;
    bool _loadingUser = false;
};

}  // namespace quorb
