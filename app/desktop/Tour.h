#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace quorb {

class DesktopHost;

// The headless tour: a scripted visit of every screen and dialog of the app on a fresh data
// folder, as a person meets them. The splash, the intro and its pages, the sign-up dialog and the
// host's sign-in chooser, the home scene (typing, a found tag, a bubble's preview and opening, a
// free name), the found tag's panels (saved, the bottom panel's pages, the description card, the
// host's share sheet), the drawer, each dialog over the home scene, tag creation with its
// category choice, the edit links scene with its tag options, colours and picture panels (a
// picture picked through the host and uploaded) and the dialogs its options open, and the
// offline splash. Each step saves its screens through `save`.
//
// The steps are a table (Tour::Tour): a screen more is one line there. A step that does not reach
// its screen within its time ends the tour with failure() set; the program then exits non-zero.
//
// Real input through the engine's dispatcher and text input, and the host's own overlay buttons.
// Called after every frame on the main thread.
class Tour {
public:
    using Save = std::function<void(const std::string& label)>;

    Tour(DesktopHost& host, Save save);

    // Called after every frame with that frame's length.
    void step(double dt);
    bool done() const { return _index >= _steps.size() || !_failure.empty(); }
    // Empty while every step so far has done its part; otherwise the step and what went wrong.
    const std::string& failure() const { return _failure; }

    // Saves the running screen under `label`.
    void save(const std::string& label) { _save(label); }

    // What one step sees each frame.
    struct Context {
        Tour* tour = nullptr;
        // This frame's length; virtual seconds since the step began, and since its current phase
        // began.
        double dt = 0;
        double time = 0;
        double phaseTime = 0;
        int phase = 0;

        void next() {
            ++phase;
            phaseTime = 0;
        }
        void save(const std::string& label) { tour->save(label); }
        void fail(const std::string& why) { tour->_failure = why; }
        DesktopHost& host() { return tour->_host; }
    };
    // One frame of a step: true when the step is over.
    using Run = std::function<bool(Context&)>;

    struct Step {
        std::string name;
        Run run;
        // Real seconds the step may take (answers come from service threads).
        double timeout = 20;
    };

private:
    DesktopHost& _host;
    Save _save;
    std::vector<Step> _steps;
    size_t _index = 0;
    Context _context{this};
    std::chrono::steady_clock::time_point _started;
    std::string _failure;
};

}  // namespace quorb
