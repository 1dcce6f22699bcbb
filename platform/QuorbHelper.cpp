#include "platform/QuorbHelper.h"

#include "platform/LocalizedText.h"

#include "platform/host/HostCallbacks.h"
#include "platform/host/HostChannel.h"

#include "engine/render/Image.h"
#include "model/DataManager.h"

#include <mutex>

namespace quorb {

namespace {

using namespace signature;

std::mutex& channelMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<HostChannel>& channelSlot() {
    static std::shared_ptr<HostChannel> channel;
    return channel;
}

bool callVoid(const char* method, const char* signature,
              const std::vector<std::string>& args = {}) {
    auto channel = QuorbHelper::hostChannel();
    return channel && channel->callVoid(method, signature, args);
}

std::string callString(const char* method, const char* signature,
                       const std::vector<std::string>& args = {}) {
    auto channel = QuorbHelper::hostChannel();
    if (!channel) return {};
    return channel->callString(method, signature, args).value_or(std::string());
}

// Calls what a slot holds (through a copy: the callable may make a new request of its own kind,
// which replaces the slot's content while it runs), unless its owner is gone.
template <typename Slot, typename... Args>
void callSlot(const Slot& slot, Args&&... args) {
    slot.call(std::forward<Args>(args)...);
}

}  // namespace

CallbackSlot<void(int)> QuorbHelper::returnAlertCallback;
CallbackSlot<void(bool)> QuorbHelper::internetCallback;
CallbackSlot<void(std::unique_ptr<engine::Image>)> QuorbHelper::imageCallback;
CallbackSlot<void(bool, const unsigned char*, unsigned long)> QuorbHelper::tagImageCallback;
CallbackSlot<void(const std::string&)> QuorbHelper::stringCallback;
CallbackSlot<void(const std::string&)> QuorbHelper::clipboardCallback;
CallbackSlot<void(const std::string&, const std::string&)> QuorbHelper::authTokenCallback;

void QuorbHelper::setHostChannel(std::shared_ptr<HostChannel> channel) {
    std::lock_guard lock(channelMutex());
    channelSlot() = std::move(channel);
}

std::shared_ptr<HostChannel> QuorbHelper::hostChannel() {
    // The local store asks for the country when it is first built, which may be on a service
    // thread; the channel itself is shared, so only this pointer needs the lock.
    std::lock_guard lock(channelMutex());
    return channelSlot();
}

bool QuorbHelper::callHostVoid(const std::string& method, const std::string& signature,
                               const std::vector<std::string>& args) {
    auto channel = hostChannel();
    return channel && channel->callVoid(method, signature, args);
}

void QuorbHelper::vibrate() { callVoid("vibratePhone", kNoArguments); }

bool QuorbHelper::isTablet() {
    auto channel = hostChannel();
    if (!channel) return false;
    return channel->callBoolean("isTablet", "()Z", {}).value_or(false);
}

void QuorbHelper::sendFeedback() { callVoid("sendFeedback", kNoArguments); }
void QuorbHelper::rateApp() { callVoid("rateApp", kNoArguments); }
void QuorbHelper::offersSendEmail() { callVoid("offersSendEmail", kNoArguments); }
void QuorbHelper::shareTag(const std::string& name) { callVoid("shareTag", kOneString, {name}); }
void QuorbHelper::showExitToast() { callVoid("showExitToast", kNoArguments); }
void QuorbHelper::getClipboardText() { callVoid("getClipboardText", kNoArguments); }

namespace {
// A paste the host cannot answer leaves nothing waiting for a later answer.
bool requestClipboard(const char* method, QuorbHelper::StringCallback callback) {
    QuorbHelper::clipboardCallback.set(std::move(callback));
    if (callVoid(method, kNoArguments)) return true;
    QuorbHelper::clipboardCallback.reset();
    return false;
}
}  // namespace

bool QuorbHelper::getClipboardText(StringCallback callback) {
    return requestClipboard("getClipboardText", std::move(callback));
}

bool QuorbHelper::getPrimarySelectionText(StringCallback callback) {
    return requestClipboard("getPrimarySelectionText", std::move(callback));
}

void QuorbHelper::savePrimarySelectionText(const std::string& text) {
    callVoid("savePrimarySelectionText", kOneString, {text});
}
void QuorbHelper::saveClipboardText(const std::string& text) {
    callVoid("saveClipboardText", kOneString, {text});
}
void QuorbHelper::updateEditLink(const std::string&) {}

void QuorbHelper::showNativeAlert(const std::string& title, const std::string& message,
                                  const std::string& confirm, AlertCallback callback,
                                  engine::Ref* owner) {
    returnAlertCallback.set(owner, std::move(callback));
    callVoid("showAlertDialog", kThreeStrings, {title, message, confirm});
}

void QuorbHelper::showToast(const std::string& text) { callVoid("showToast", kOneString, {text}); }

void QuorbHelper::getQuorbIconSVG(const std::string& color1, const std::string& color2,
                                  const std::string& color3, const std::string& color4,
                                  ImageCallback callback, engine::Ref* owner) {
    imageCallback.set(owner, std::move(callback));
    callVoid("generateQuorbSVG", kFourStrings, {color1, color2, color3, color4});
}

void QuorbHelper::launchNativeURL(const std::string& link, const std::string& nativeLink) {
    callVoid("launchNativeUrl", kTwoStrings, {link, nativeLink});
}

void QuorbHelper::selectColorNative(const std::string& color, StringCallback callback,
                                    engine::Ref* owner) {
    stringCallback.set(owner, std::move(callback));
    callVoid("selectColorNative", kOneString, {color});
}

void QuorbHelper::getCroppedTagImage(TagImageCallback callback, engine::Ref* owner) {
    tagImageCallback.set(owner, std::move(callback));
    callVoid("getTagImageCropped", kNoArguments);
}

void QuorbHelper::hasInternetConnection(InternetCallback callback, engine::Ref* owner) {
    internetCallback.set(owner, std::move(callback));
    callVoid("hasInternetConnection", kNoArguments);
}

std::string QuorbHelper::getLocalizedString(const std::string& key) {
    std::string text = callString("getLocalizedString", kStringToString, {key});
    // Kept so that open screens can be written again when the language changes.
    LocalizedText::remember(key, text);
    return text;
}

std::string QuorbHelper::getAppLanguage() { return callString("getAppLanguage", kToString); }

void QuorbHelper::setAppLanguage(const std::string& language) {
    callVoid("setAppLanguage", kOneString, {language});
}

void QuorbHelper::performSearch(const std::string& name) {
    if (name.empty()) return;
    // The home scene reads it when it is built.
    DataManager::getInstance()->pendingSearch = name;
    if (restartHomeScene) restartHomeScene();
}

std::function<bool()> QuorbHelper::restartHomeScene;

std::string QuorbHelper::getUserCountry() { return callString("getUserCountry", kToString); }

// The host's answers.

void nativeAlertDialogCallback(int button) {
    callSlot(QuorbHelper::returnAlertCallback, button == 1 ? 1 : 0);
}

void nativeInternetConnection(int online) { callSlot(QuorbHelper::internetCallback, online == 1); }

void nativeQuorbIconSVGCallback(const HostBytes& picture) {
    if (!picture) {
        callSlot(QuorbHelper::imageCallback, std::unique_ptr<engine::Image>());
        return;
    }
    // Bytes that do not decode still give a picture object, an empty one.
    auto image =
        std::make_unique<engine::Image>(engine::Image::decode(picture->data(), picture->size()));
    callSlot(QuorbHelper::imageCallback, std::move(image));
}

void nativeQuorbIconPicture(std::unique_ptr<engine::Image> picture) {
    callSlot(QuorbHelper::imageCallback, std::move(picture));
}

void nativeCroppedTagImageCallback(const HostBytes& picture) {
    if (!picture)
        callSlot(QuorbHelper::tagImageCallback, true, nullptr, 0ul);
    else
        callSlot(QuorbHelper::tagImageCallback, false, picture->data(),
                 static_cast<unsigned long>(picture->size()));
}

void nativeKeyboardHeight(int height) {
    DataManager::getInstance()->keyboardHeight = static_cast<float>(height);
}

void nativeGetClipboardCallback(const HostText& text) {
    if (!text) return;
    QuorbHelper::updateEditLink(*text);
    callSlot(QuorbHelper::clipboardCallback, *text);
}

void nativePerformSearch(const HostText& name) {
    if (name) QuorbHelper::performSearch(*name);
}

void nativeTagImageColorCallback(const HostText& colour) {
    if (colour) callSlot(QuorbHelper::stringCallback, *colour);
}

void authFacebookCallback(const HostText& accessToken) {
    if (accessToken) callSlot(QuorbHelper::authTokenCallback, *accessToken, std::string());
}

void authTwitterCallback(const HostText& token, const HostText& secret) {
    if (token) callSlot(QuorbHelper::authTokenCallback, *token, secret.value_or(std::string()));
}

void authGoogleCallback(const HostText& idToken) {
    if (idToken) callSlot(QuorbHelper::authTokenCallback, *idToken, std::string());
}

}  // namespace quorb
