#pragma once

#include "platform/host/HostChannel.h"

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorb::jni {

// The host channel to a Java host activity: every call looks the class and the static method up
// by name and signature (FindClass, GetStaticMethodID), converts the texts, calls it
// (CallStatic*Method) and releases the local references it made. A class or method that cannot
// be found, or a Java exception, leaves the call without a result; the exception is cleared.
//
// Any thread may call: a thread the JVM does not know is attached (as a daemon) on first use and
// detached when it ends.
//
// NOTE: the class is looked up once, when the channel is made (in the load hook), and kept. A
// thread that native code attached finds classes through the system class loader only, which on
// a phone (and in any JVM that loads the host through a class loader of its own) does not know
// the app's classes: looked up from such a thread, every call would silently have no result.
// Should the class not be there when the channel is made, each call looks it up again.
class JniChannel : public HostChannel {
public:
    // `className` in JNI form, for example "org/quorb/app/QuorbActivity".
    explicit JniChannel(std::string className);
    ~JniChannel() override;
    JniChannel(const JniChannel&) = delete;
    JniChannel& operator=(const JniChannel&) = delete;

    bool callVoid(const std::string& method, const std::string& signature,
                  const std::vector<std::string>& args) override;
    std::optional<bool> callBoolean(const std::string& method, const std::string& signature,
                                    const std::vector<std::string>& args) override;
    std::optional<std::string> callString(const std::string& method, const std::string& signature,
                                          const std::vector<std::string>& args) override;
    // A method that returns a byte array: its bytes, or no value when the method is missing,
    // throws, returns null or returns more than `limit` bytes.
    std::optional<std::vector<std::uint8_t>> callBytes(const std::string& method,
                                                       const std::string& signature,
                                                       const std::vector<std::string>& args,
                                                       std::size_t limit);
    // The calling thread's environment; the host activity is a class of static methods, so
    // there is no activity object to hand over.
    void* jniEnvironment() const override;

private:
    enum class Kind { Void, Boolean, String, Bytes };
    struct Result {
        bool found = false;
        bool boolean = false;
        std::optional<std::string> text;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    Result call(const std::string& method, const std::string& signature,
                const std::vector<std::string>& args, Kind kind, std::size_t limit = 0);

    std::string className_;
    // A global reference to the class, when it was found at construction.
    jclass class_ = nullptr;
};

// The JNI environment of the calling thread, attaching the thread when the JVM does not know it;
// nullptr when no JVM has loaded the library.
JNIEnv* environment();
JavaVM* virtualMachine();
void setVirtualMachine(JavaVM* vm);

// A Java string for a UTF-8 text (nullptr when out of memory), and the UTF-8 text of a Java
// string (no value for null).
jstring newString(JNIEnv* env, const std::string& text);
std::optional<std::string> stringText(JNIEnv* env, jstring string);

// Sends the libraries' log lines (base/Log.h) to the host's static method
// "logMessage(String level, String tag, String message)" through `channel`, the level being
// "debug", "info", "warning" or "error"; a host without it gets them on the standard streams.
void forwardLogTo(std::shared_ptr<HostChannel> channel);

// The class the host callbacks belong to and the channel calls, in JNI form.
constexpr const char* kHostActivityClass = "org/quorb/app/QuorbActivity";

}  // namespace quorb::jni
