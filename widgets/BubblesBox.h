#pragma once

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"
#include "widgets/VisibleArea.h"
#include "model/Link.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}

namespace quorb {

class Bubble;

// The full-screen layer with the ring ("linkPath") on which a tag's links sit as bubbles, and the
// default bubble that shows how a search goes. Every bubble is a child of the ring.
class BubblesBox : public engine::Layer {
public:
    // The engine tag of the default bubble.
    static constexpr int kDefaultBubbleTag = 100;

    static BubblesBox* create();

    // Lays the links out around the ring, link i at (i * 360) / n degrees. `colors` holds the
    // tag's four colours, colour 1 first (at least four). With `noLauncher` no native addresses
    // are looked up.
    void showLinks(const std::vector<Link>& links, bool customColors,
                   const std::vector<std::string>& colors, bool noLauncher);
    Bubble* createBubble(const Link& link, int angle, int index, bool noLauncher);
    // The default bubble at the top of the ring, prompting for a name.
    Bubble* createDefaultBubble();
    // Sets the default bubble's type when it is on the ring; else nothing.
    void setDefefaultBubbleType(int type);
    // Removes every bubble, the default one included.
    void removeAllBubbles();
    // The bubble on the ring with that index (tag), or nullptr.
    Bubble* getBubble(int index) const;

    engine::Sprite* getLinkPath() const { return _linkPath; }
    // Places the ring (and the bubbles on it) centred across `area`, hanging from its top; init
    // does it on the area now.
    void relayout(const VisibleArea& area);

    // Any bubble clicked, the default one included; the sender is the bubble.
    std::function<void(engine::Ref* sender)> clickCallback;
    // Every touch event of a link bubble.
    std::function<void(engine::Ref* sender, engine::ui::TouchEventType type)> touchCallback;
    bool customColors = false;
    std::string color1;
    std::string color2;
    std::string color3;
    std::string color4;

protected:
    BubblesBox() = default;
    bool init() override;

private:
    engine::Sprite* _linkPath = nullptr;  // child
};

}  // namespace quorb
