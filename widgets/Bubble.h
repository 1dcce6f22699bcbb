#pragma once

#include "base/LinkAddress.h"

#include "engine/ui/Button.h"

#include <array>
#include <functional>
#include <string>

namespace engine {
class Label;
class Sprite;
}  // namespace engine

namespace quorb {

// What the default bubble and the single bubbles of the dialogs show.
enum E_BUBBLE_TYPE {
    E_BUBBLE_TYPE_PROMPT = 0,     // amber, pulses for ever
    E_BUBBLE_TYPE_NOT_FOUND = 1,  // red
    E_BUBBLE_TYPE_FOUND = 2,      // green, removes itself after 0.3 s
    E_BUBBLE_TYPE_AVAILABLE = 3,  // green, stays
    E_BUBBLE_TYPE_TIMEOUT = 4,    // orange
    E_BUBBLE_TYPE_LOADING = 5,    // cyan, the icon turns for ever
    E_BUBBLE_TYPE_PLUS = 6,
    E_BUBBLE_TYPE_LINK = 7,
    E_BUBBLE_TYPE_EDIT_LINK = 8,
    E_BUBBLE_TYPE_DISCOVER = 9,  // circles the ring by itself
    E_BUBBLE_TYPE_SELECT = 10,   // the text "SELECT" instead of an icon
};

// One link of a tag as a round, tinted button on the ring of a BubblesBox: the link type's icon
// (or, for the custom type 33, its short text) in the middle, the link's addresses, and the
// showing, circling and opening animations.
//
// Its integer tag is its index in the tag's links (100 for the default bubble); its name is the
// link's key. Positions are in the ring picture's own coordinates.
class Bubble : public engine::ui::Button {
public:
    static Bubble* create();

    // Places the bubble on the ring at whole degrees: 0 to the right of the centre, 90 at the
    // top. The radius is half the ring's width, for both coordinates.
    void setPositionOnCircle(int angle);
    // Moves a circling bubble by one degree each time a little over 0.025 s has gathered.
    void update(float dt) override;
    // The default bubble's looks (E_BUBBLE_TYPE); stops the running animations first.
    void setBubbleType(int type);
    // A link type's looks from the catalogue: its icon (or the type text for type 33) and its
    // colour, "#001122" meaning a colour by the bubble's index.
    void setLinkType(int type);

    // The colour of a type coloured "#001122" at place `index` (0-8) on the ring: the tag's own
    // colour of that quarter (own: color1 to color4) when it has custom colours, else the plain
    // four's.
    static std::string indexColor(int index, bool customColors,
                                  const std::array<std::string, 4>& own);

    // The catalogue's fields of a link type that shape its addresses (empty for a type the
    // catalogue does not know).
    static LinkTypeFields linkTypeFields(int typeId);

    // The link's addresses by the rules of LinkAddress, from url, the link type's fields and the
    // bubble's own apn and ibi. getUrl: the address that tells whether the link is already a web
    // address.
    std::string getUrl() const;
    // The address handed to the host to open the link: wrapped in the installed dynamic-link
    // address unless it is a mail address, a phone number or already has a scheme.
    std::string getLink() const;
    // The address as the search box previews it: without "http://" or "https://".
    std::string getPreviewUrl() const;

    // Scales in from 0 after `delay` seconds: to 1.4 in 0.2 s, back to 1.0 in 0.1 s.
    void runShowingAnimation(float delay);
    // The opening animation: the bubble's colour floods the screen (0.5 s) while a copy of the
    // icon and "Opening <network>" fade in and blink; `onCovered` runs 1.5 s in, when the screen
    // is covered, and `onDone` at 1.7 s once the bubble is back to its size.
    void runClickAnimation(std::function<void()> onCovered, std::function<void()> onDone);

    int bubbleType = 0;
    engine::Sprite* icon = nullptr;  // child, z-order 200
    engine::Label* label = nullptr;  // child, z-order 200, hidden at first
    engine::Size circleSize;
    std::string url;
    std::string nativeUrl;
    int circleAngle = 0;
    int linkType = 0;
    std::string typeText;
    bool customColors = false;
    std::string color1;
    std::string color2;
    std::string color3;
    std::string color4;
    std::string networkName;
    std::string ibi;
    std::string apn;
    std::string description;
    bool rotating = false;
    float angle = 0;
    float timer = 0;

protected:
    Bubble() = default;
    bool init() override;

private:
    // The link type's fields with the bubble's apn and ibi.
    LinkTypeFields addressFields() const;
    // Stops the bubble's and the icon's animations: scale 1, icon rotation 0.
    void resetAnimations();
    // The colour of a type coloured "#001122": by the bubble's index.
    std::string colorByIndex() const;
};

}  // namespace quorb
