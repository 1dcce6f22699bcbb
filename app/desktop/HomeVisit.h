#pragma once

#include <functional>
#include <string>

namespace quorb {

// A scripted visit of the home scene for the headless run: from the first screen after the
// splash to the home scene (as the intro's end leads there), the sign-up dialog of the first
// launches closed with the back key, the name typed into the search field key by key, the found
// tag shown, its first bubble held until its preview shows, released, and tapped to open it.
// Each step hands its screen to `save` with a label.
//
// Real input through the engine's dispatcher and text input, one step per frame. Main thread.
class HomeVisit {
public:
    using Save = std::function<void(const std::string& label)>;

    HomeVisit(std::string name, Save save) : _name(std::move(name)), _save(std::move(save)) {}

    // Called after every frame with that frame's length.
    void step(double dt);
    bool done() const { return _stage == Stage::Done; }

private:
    enum class Stage { ToHome, Settle, Type, Found, Hold, Release, Open, Done };
    void next(Stage stage) {
        _stage = stage;
        _time = 0;
    }

    std::string _name;
    Save _save;
    Stage _stage = Stage::ToHome;
    double _time = 0;
    double _waited = 0;
    double _shownAt = -1;
    int _linkIndex = -1;
};

}  // namespace quorb
