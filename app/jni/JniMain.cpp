// The app's start inside a Java host: the load hook installs the JNI host channel before anything
// of the app runs. The host activity's native methods are the adapter's (host/jni/JniExports.cpp).

#include "app/AppShell.h"
#include "engine/render/Resources.h"
#include "host/jni/JniAssetSource.h"
#include "host/jni/JniChannel.h"
#include "platform/QuorbHelper.h"

#include <jni.h>

#include <memory>

namespace {

// Starts the app once the JVM has loaded the library: the host channel first, so that
// everything the app does from here on reaches the host activity.
void startApp(JavaVM* vm) {
    quorb::jni::setVirtualMachine(vm);
    auto channel = std::make_shared<quorb::jni::JniChannel>(quorb::jni::kHostActivityClass);
    quorb::QuorbHelper::setHostChannel(channel);
    // The app's log lines go to the host (on a phone, the system log), the first being the
    // native entry's.
    quorb::jni::forwardLogTo(channel);
    // The pictures, fonts and texts are the ones packed into the host's app.
    engine::Resources::instance().setSource(std::make_shared<quorb::jni::JniAssetSource>(channel));
    // The app's native entry point: the application object, which the engine launches later.
    quorb::nativeEntry();
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    startApp(vm);
    return JNI_VERSION_1_6;
}
