#pragma once

#include "platform/CallbackSlot.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Image;
}

namespace quorb {

class HostChannel;

// The one way from the app to the host activity. Every operation calls a static method of the
// host by name and JNI signature through the installed host channel; a host that lacks the method
// (or no channel at all) makes the call a no-operation: nothing happens, isTablet is false and the
// two text results are "".
//
// Requests that the host answers later keep the caller's callable in one static slot per kind of
// request; a new request replaces it, and the host's answer (through platform/host/HostCallbacks.h) goes to
// whatever the slot holds then, unless the request's `owner` (the screen that asked) is gone. The
// callable stays in the slot after it has been called.
//
// Main thread only, like the host's answers.
class QuorbHelper {
public:
    using AlertCallback = std::function<void(int confirmed)>;
    using InternetCallback = std::function<void(bool online)>;
    // The decoded logo, or nullptr when the host had none; the receiver owns it.
    using ImageCallback = std::function<void(std::unique_ptr<engine::Image> picture)>;
    // The encoded picture's bytes are valid for the duration of the call only.
    using TagImageCallback =
        std::function<void(bool cancelled, const unsigned char* bytes, unsigned long size)>;
    using StringCallback = std::function<void(const std::string& text)>;
    using AuthTokenCallback =
        std::function<void(const std::string& token, const std::string& secret)>;

    QuorbHelper() = delete;

    // The host that answers. Installed once by the process's start (the desktop main, the JNI
    // library's load, a test); nullptr removes it.
    static void setHostChannel(std::shared_ptr<HostChannel> channel);
    static std::shared_ptr<HostChannel> hostChannel();

    static void vibrate();
    static bool isTablet();
    static void sendFeedback();
    static void rateApp();
    static void offersSendEmail();
    static void shareTag(const std::string& name);
    static void showExitToast();
    static void getClipboardText();
    // The same request, with `callback` in clipboardCallback for the host's answer (a paste).
    // False when the host has no clipboard to ask.
    static bool getClipboardText(StringCallback callback);
    static void saveClipboardText(const std::string& text);
    // The desktop's primary selection (X11's), asked and answered as the clipboard is; a host
    // without one (a phone's) lacks the methods, and then the request gives false.
    static bool getPrimarySelectionText(StringCallback callback);
    static void savePrimarySelectionText(const std::string& text);
    // Receives the clipboard text from the host and does nothing with it.
    static void updateEditLink(const std::string& text);
    // Texts already localised; `callback` gets 1 when the person confirmed, else 0.
    static void showNativeAlert(const std::string& title, const std::string& message,
                                const std::string& confirm, AlertCallback callback,
                                engine::Ref* owner = nullptr);
    static void showToast(const std::string& text);
    // The product logo drawn in four #RRGGBB colours.
    static void getQuorbIconSVG(const std::string& color1, const std::string& color2,
                                const std::string& color3, const std::string& color4,
                                ImageCallback callback, engine::Ref* owner = nullptr);
    // The host opens the link; the native address may be empty.
    static void launchNativeURL(const std::string& link, const std::string& nativeLink);
    static void selectColorNative(const std::string& color, StringCallback callback,
                                  engine::Ref* owner = nullptr);
    static void getCroppedTagImage(TagImageCallback callback, engine::Ref* owner = nullptr);
    static void hasInternetConnection(InternetCallback callback, engine::Ref* owner = nullptr);
    static std::string getLocalizedString(const std::string& key);
    // The language whose texts getLocalizedString answers with ("fr"); "" when the host does not
    // say. setAppLanguage makes the host answer in `language` from now on ("" follows the
    // device's language again); a host without the method keeps the device's.
    static std::string getAppLanguage();
    static void setAppLanguage(const std::string& language);
    // Leaves `name` for the next home scene to search for; an empty name does nothing.
    // When the home scene is running, replaces it with a new one that searches the name at once.
    static void performSearch(const std::string& name);
    // Replaces the running scene with a new home scene when the running one is the home scene;
    // false otherwise. Installed by the home scene (the bridge sits below the scenes).
    static std::function<bool()> restartHomeScene;
    static std::string getUserCountry();

    // A host method without arguments or result, by the same calling mechanism, for the other
    // bridges to the host (the sign-in requests). False when the host has no such method.
    static bool callHostVoid(const std::string& method, const std::string& signature,
                             const std::vector<std::string>& args = {});

    // The callback slots.
    static CallbackSlot<void(int confirmed)> returnAlertCallback;
    static CallbackSlot<void(bool online)> internetCallback;
    static CallbackSlot<void(std::unique_ptr<engine::Image> picture)> imageCallback;
    static CallbackSlot<void(bool cancelled, const unsigned char* bytes, unsigned long size)>
        tagImageCallback;
    static CallbackSlot<void(const std::string& text)> stringCallback;
    // The pending paste: the clipboard's (or primary selection's) text from the host.
    static CallbackSlot<void(const std::string& text)> clipboardCallback;
    // Where the sign-in screens' answers go (token, secret), filled by the sign-in helper.
    static CallbackSlot<void(const std::string& token, const std::string& secret)>
        authTokenCallback;
};

}  // namespace quorb
