#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorb {

// The host activity as the app calls it: static methods looked up by name and JNI signature at
// the moment of each call (for example "showToast", "(Ljava/lang/String;)V"). Texts are UTF-8 on
// this side. A host that has no method of that name and signature answers "missing" (false or no
// value) and the caller falls back to its defaults.
//
// Two hosts implement it: the JNI one (host/jni), calling a Java class, and the in-process
// desktop host (host/desktop). Either answers asynchronous requests later through the entries of
// platform/host/HostCallbacks.h. Calls are made on the app's main thread.
// The JNI signatures of the host methods, shared by the callers and the hosts that answer them.
namespace signature {
inline constexpr const char* kNoArguments = "()V";
inline constexpr const char* kOneString = "(Ljava/lang/String;)V";
inline constexpr const char* kTwoStrings = "(Ljava/lang/String;Ljava/lang/String;)V";
inline constexpr const char* kThreeStrings =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
inline constexpr const char* kFourStrings =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
inline constexpr const char* kStringToString = "(Ljava/lang/String;)Ljava/lang/String;";
inline constexpr const char* kToString = "()Ljava/lang/String;";
}  // namespace signature

class HostChannel {
public:
    virtual ~HostChannel() = default;

    // A method returning nothing. False when the host has no such method.
    virtual bool callVoid(const std::string& method, const std::string& signature,
                          const std::vector<std::string>& args) = 0;

    // A method returning a boolean. No value when the host has no such method.
    virtual std::optional<bool> callBoolean(const std::string& method, const std::string& signature,
                                            const std::vector<std::string>& args) = 0;

    // A method returning a string. No value when the host has no such method or returned null.
    virtual std::optional<std::string> callString(const std::string& method,
                                                  const std::string& signature,
                                                  const std::vector<std::string>& args) = 0;

    // What the hosted services are started with on the phone: the process's JNI environment and
    // the host activity object. Null for a host without them (the desktop one).
    virtual void* jniEnvironment() const { return nullptr; }
    virtual void* hostActivity() const { return nullptr; }
};

}  // namespace quorb
