// The host activity's native methods, each a thin wrapper that converts its arguments and calls
// the app's entry in platform/host/HostCallbacks.h. The load hook is the app's (app/jni/).

#include "host/jni/JniChannel.h"

#include "platform/host/HostCallbacks.h"

#include <jni.h>

namespace {

using quorb::HostBytes;
using quorb::HostText;

// Runs `body` with the bytes of a Java array (none for null), released after it returns without
// copying them back.
template <typename Body>
void withBytes(JNIEnv* env, jbyteArray array, Body body) {
    // Null still reaches the body, as a default HostBytes, so the app's entry is told that nothing
    // came. An array whose elements cannot be obtained is different: the body does not run at all.
    if (!array) {
        body(HostBytes());
        return;
    }
    const jsize length = env->GetArrayLength(array);
    jbyte* elements = env->GetByteArrayElements(array, nullptr);
    // A null pointer means the VM could not supply the elements and left an exception pending. It
    // is cleared so that it does not surface in Java when the native method returns.
    if (!elements) {
        env->ExceptionClear();
        return;
    }
    // The span looks directly at the VM's elements, which may be the array itself or a copy, and
    // is valid only until the release below. The cast reads signed Java bytes as unsigned, so -1
    // becomes 255.
    body(HostBytes(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(elements),
                                                  static_cast<size_t>(length))));
    env->ReleaseByteArrayElements(array, elements, JNI_ABORT);
}

// A null Java string becomes an absent text, while an empty one is still a value.
HostText text(JNIEnv* env, jstring string) { return quorb::jni::stringText(env, string); }

}  // namespace

extern "C" {

// The second parameter is the activity object or its class: the wrappers serve both static and
// instance native methods.

JNIEXPORT void JNICALL Java_org_quorb_app_QuorbActivity_nativeAlertDialogCallback(JNIEnv*, jobject,
                                                                                  jint button) {
    quorb::nativeAlertDialogCallback(button);
}

// With JNI's default lookup the VM finds these functions by their names, which spell out package,
// class and method, so a rename on one side must be matched on the other.
JNIEXPORT void JNICALL Java_org_quorb_app_QuorbActivity_nativeInternetConnection(JNIEnv*, jobject,
                                                                                 jint online) {
    quorb::nativeInternetConnection(online);
}

JNIEXPORT void JNICALL Java_org_quorb_app_QuorbActivity_nativeQuorbIconSVGCallback(
    JNIEnv* env, jobject, jbyteArray picture) {
    // withBytes() runs the lambda in place, so the app's entry has returned before the array is
    // released.
    withBytes(env, picture,
              [](const HostBytes& bytes) { quorb::nativeQuorbIconSVGCallback(bytes); });
}

JNIEXPORT void JNICALL Java_org_quorb_app_QuorbActivity_nativeCroppedTagImageCallback(
    JNIEnv* env, jobject, jbyteArray picture) {
    withBytes(env, picture,
              [](const HostBytes& bytes) { quorb::nativeCroppedTagImageCallback(bytes); });
}

JNIEXPORT void JNICALL Java_org_quorb_app_QuorbActivity_nativeKeyboardHeight(JNIEnv*, jobject,
                                                                             jint height) {
    quorb::nativeKeyboardHeight(height);
}

JNIEXPORT void JNICALL Java_org_quorb_app_QuorbActivity_nativeGetClipboardCallback(JNIEnv* env,
                                                                                   jobject,
                                                                                   jstring clip) {
    // A null clip is passed on as an absent text rather than dropped, so the app's entry runs
    // either way.
    quorb::nativeGetClipboardCallback(text(env, clip));
}

JNIEXPORT void JNICALL Java_org_quorb_app_QuorbActivity_nativePerformSearch(JNIEnv* env, jobject,
                                                                            jstring name) {
    quorb::nativePerformSearch(text(env, name));
}

JNIEXPORT void JNICALL
Java_org_quorb_app_QuorbActivity_nativeTagImageColorCallback(JNIEnv* env, jobject, jstring colour) {
    quorb::nativeTagImageColorCallback(text(env, colour));
}

JNIEXPORT void JNICALL Java_org_quorb_app_QuorbActivity_authFacebookCallback(JNIEnv* env, jobject,
                                                                             jstring token) {
    quorb::authFacebookCallback(text(env, token));
}

JNIEXPORT void JNICALL Java_org_quorb_app_QuorbActivity_authTwitterCallback(JNIEnv* env, jobject,
                                                                            jstring token,
                                                                            jstring secret) {
    // Each text is converted separately, so one can be absent while the other is present; the
    // entry is called in both cases.
    quorb::authTwitterCallback(text(env, token), text(env, secret));
}

JNIEXPORT void JNICALL Java_org_quorb_app_QuorbActivity_authGoogleCallback(JNIEnv* env, jobject,
                                                                           jstring token) {
    quorb::authGoogleCallback(text(env, token));
}

}  // extern "C"
