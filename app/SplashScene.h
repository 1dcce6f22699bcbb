#pragma once

#include "scenes/AppScreen.h"

namespace engine {
class Scene;
}

namespace quorb {

// The first screen: the logo while the device's connection is tested, a retry button while it is
// offline, then the person's data (from the hosted database when someone is signed in, else from
// the device), then the intro, the tag creation or the home scene.
//
// Every answer it waits for (the host's connection test, the profile and tag reads, its own
// delays) is bound to the layer: once the layer is gone, a late answer does nothing.
class SplashScene : public AppScreen {
public:
    static engine::Scene* createScene();
    static SplashScene* create();

    void loadData();
    void getFirebaseData();
    void moveToNextScene();
    // The logo, the spinner, the status text and the retry button on the visible area now.
    void relayout() override;

protected:
    SplashScene() = default;
    bool init() override;

private:
    void internetChecked(bool online);
};

}  // namespace quorb
