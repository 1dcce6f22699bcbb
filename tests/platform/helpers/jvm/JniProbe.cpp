// The test's window into the app inside the JNI library: natives of org.quorb.test.BridgeDriver
// that make the app's calls to the host and report what the app's callbacks received. It links to
// libquorb_jni.so and uses the app's code there (not a copy of its own).

#include "base/Log.h"
#include "engine/render/FontCache.h"
#include "engine/render/Resources.h"
#include "model/DataManager.h"
#include "platform/QuorbHelper.h"
#include "host/jni/JniChannel.h"

#include <jni.h>

#include <string>
#include <thread>

using quorb::QuorbHelper;
using quorb::jni::newString;
using quorb::jni::stringText;

namespace {

int gAlertAnswer = -1;
std::string gPick;
std::string gColour;
std::string gTokens;
std::shared_ptr<quorb::HostChannel> gStartedHost;

std::string arg(JNIEnv* env, jstring s) { return stringText(env, s).value_or(std::string()); }

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_org_quorb_test_BridgeDriver_isTablet(JNIEnv*, jclass) {
    return QuorbHelper::isTablet() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_org_quorb_test_BridgeDriver_localized(JNIEnv* env, jclass,
                                                                     jstring key) {
    return newString(env, QuorbHelper::getLocalizedString(arg(env, key)));
}

JNIEXPORT jstring JNICALL Java_org_quorb_test_BridgeDriver_country(JNIEnv* env, jclass) {
    return newString(env, QuorbHelper::getUserCountry());
}

JNIEXPORT jstring JNICALL Java_org_quorb_test_BridgeDriver_countryFromNativeThread(JNIEnv* env,
                                                                                   jclass) {
    std::string country;
    std::thread([&] { country = QuorbHelper::getUserCountry(); }).join();
    return newString(env, country);
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_alert(JNIEnv* env, jclass, jstring t,
                                                              jstring m, jstring c) {
    QuorbHelper::showNativeAlert(arg(env, t), arg(env, m), arg(env, c),
                                 [](int v) { gAlertAnswer = v; });
}

JNIEXPORT jint JNICALL Java_org_quorb_test_BridgeDriver_alertAnswer(JNIEnv*, jclass) {
    return gAlertAnswer;
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_vibrate(JNIEnv*, jclass) {
    QuorbHelper::vibrate();
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_toast(JNIEnv* env, jclass, jstring text) {
    std::string t = arg(env, text);
    // The second toast carries bytes that are not UTF-8, as a broken text from elsewhere might.
    if (t.rfind("bad ", 0) == 0) t = "bad \xff\xfe\xc3 bytes";
    QuorbHelper::showToast(t);
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_launch(JNIEnv* env, jclass, jstring link,
                                                               jstring native) {
    QuorbHelper::launchNativeURL(arg(env, link), arg(env, native));
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_saveClipboard(JNIEnv* env, jclass,
                                                                      jstring text) {
    QuorbHelper::saveClipboardText(arg(env, text));
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_requestInternet(JNIEnv*, jclass) {
    QuorbHelper::hasInternetConnection([](bool) {});
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_pickImage(JNIEnv*, jclass) {
    QuorbHelper::getCroppedTagImage(
        [](bool cancelled, const unsigned char* bytes, unsigned long size) {
            gPick = std::string("cancelled=") + (cancelled ? "true" : "false") +
                    " size=" + std::to_string(size) + " bytes=";
            for (unsigned long i = 0; i < size; ++i)
                gPick += (i ? "," : "") + std::to_string(bytes[i]);
        });
}

JNIEXPORT jstring JNICALL Java_org_quorb_test_BridgeDriver_pickResult(JNIEnv* env, jclass) {
    return newString(env, gPick);
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_requestColour(JNIEnv* env, jclass,
                                                                      jstring colour) {
    QuorbHelper::selectColorNative(arg(env, colour), [](const std::string& c) { gColour = c; });
}

JNIEXPORT jstring JNICALL Java_org_quorb_test_BridgeDriver_colourResult(JNIEnv* env, jclass) {
    return newString(env, gColour);
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_listenForTokens(JNIEnv*, jclass) {
    QuorbHelper::authTokenCallback.set([](const std::string& token, const std::string& secret) {
        gTokens += token + "/" + secret + ";";
    });
}

JNIEXPORT jstring JNICALL Java_org_quorb_test_BridgeDriver_tokens(JNIEnv* env, jclass) {
    return newString(env, gTokens);
}

JNIEXPORT jboolean JNICALL Java_org_quorb_test_BridgeDriver_signInWith(JNIEnv* env, jclass,
                                                                       jstring method) {
    return QuorbHelper::callHostVoid(arg(env, method), "()V") ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_org_quorb_test_BridgeDriver_pendingSearch(JNIEnv* env, jclass) {
    return newString(env, quorb::DataManager::getInstance()->pendingSearch);
}

JNIEXPORT jfloat JNICALL Java_org_quorb_test_BridgeDriver_keyboardHeight(JNIEnv*, jclass) {
    return quorb::DataManager::getInstance()->keyboardHeight;
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_useHostClass(JNIEnv* env, jclass,
                                                                     jstring className) {
    if (!gStartedHost) gStartedHost = QuorbHelper::hostChannel();
    QuorbHelper::setHostChannel(std::make_shared<quorb::jni::JniChannel>(arg(env, className)));
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_useStartedHost(JNIEnv*, jclass) {
    if (gStartedHost) QuorbHelper::setHostChannel(gStartedHost);
}

JNIEXPORT void JNICALL Java_org_quorb_test_BridgeDriver_logLine(JNIEnv* env, jclass, jstring level,
                                                                jstring message) {
    const std::string name = arg(env, level);
    base::log(name == "warning" ? base::LogLevel::Warning : base::LogLevel::Error, "probe",
              arg(env, message));
}

// The size of an asset as the app reads it (through the host's packed assets), or -1.
JNIEXPORT jint JNICALL Java_org_quorb_test_BridgeDriver_assetSize(JNIEnv* env, jclass,
                                                                  jstring path) {
    std::vector<std::uint8_t> bytes;
    if (!engine::Resources::instance().readFile(arg(env, path), bytes)) return -1;
    return jint(bytes.size());
}

// Whether an asset has a file of its own (packed assets have none), and whether the app's regular
// face opens from the assets.
JNIEXPORT jboolean JNICALL Java_org_quorb_test_BridgeDriver_assetHasFile(JNIEnv* env, jclass,
                                                                         jstring path) {
    return engine::Resources::instance().fullPath(arg(env, path)).empty() ? JNI_FALSE : JNI_TRUE;
}

JNIEXPORT jboolean JNICALL Java_org_quorb_test_BridgeDriver_appFontOpens(JNIEnv*, jclass) {
    engine::FontCache& fonts = engine::FontCache::instance();
    return fonts.font(fonts.resolve("fonts/AvenirNext-Regular.ttf"), 12.0f) ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
