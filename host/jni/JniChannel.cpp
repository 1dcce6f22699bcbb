#include "host/jni/JniChannel.h"

#include "base/Log.h"
#include "base/Utf8.h"

#include <atomic>

namespace quorb::jni {

namespace {

std::atomic<JavaVM*> gVm{nullptr};

// Detaches a thread that environment() attached, when that thread ends.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};

thread_local AttachedThread tAttached;

bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

}  // namespace

void setVirtualMachine(JavaVM* vm) { gVm.store(vm); }

JavaVM* virtualMachine() { return gVm.load(); }

JNIEnv* environment() {
    JavaVM* vm = gVm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (rc == JNI_OK) return env;
    if (rc != JNI_EDETACHED) return nullptr;
    if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
        return nullptr;
    tAttached.vm = vm;
    return env;
}

jstring newString(JNIEnv* env, const std::string& text) {
    std::u16string utf16 = base::utf8ToUtf16(text);
    jstring string = env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                                    static_cast<jsize>(utf16.size()));
    clearException(env);
    return string;
}

std::optional<std::string> stringText(JNIEnv* env, jstring string) {
    if (!string) return std::nullopt;
    const jsize length = env->GetStringLength(string);
    std::u16string utf16(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(string, 0, length, reinterpret_cast<jchar*>(utf16.data()));
    if (clearException(env)) return std::nullopt;
    return base::utf16ToUtf8(utf16);
}

JniChannel::JniChannel(std::string className) : className_(std::move(className)) {
    JNIEnv* env = environment();
    if (!env) return;
    jclass local = env->FindClass(className_.c_str());
    if (!local) {
        clearException(env);
        return;
    }
    class_ = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
}

JniChannel::~JniChannel() {
    // NOTE: after the JVM has gone (the process's exit) there is no environment, and nothing to
    // release either.
    if (!class_) return;
    if (JNIEnv* env = environment()) env->DeleteGlobalRef(class_);
}

JniChannel::Result JniChannel::call(const std::string& method, const std::string& signature,
                                    const std::vector<std::string>& args, Kind kind,
                                    std::size_t limit) {
    Result result;
    JNIEnv* env = environment();
    if (!env) return result;

    // A local reference either way, released at the end.
    jclass cls =
        class_ ? static_cast<jclass>(env->NewLocalRef(class_)) : env->FindClass(className_.c_str());
    if (!cls) {
        clearException(env);
        return result;
    }
    jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
    if (!id) {
        clearException(env);
        env->DeleteLocalRef(cls);
        return result;
    }

    // Every argument of the host's methods is a string.
    std::vector<jvalue> values(args.size());
    std::vector<jstring> strings;
    strings.reserve(args.size());
    bool converted = true;
    for (size_t i = 0; i < args.size(); ++i) {
        jstring s = newString(env, args[i]);
        converted = converted && s;
        strings.push_back(s);
        values[i].l = s;
    }

    if (converted) {
        result.found = true;
        const jvalue* argv = values.empty() ? nullptr : values.data();
        switch (kind) {
            case Kind::Void:
                env->CallStaticVoidMethodA(cls, id, argv);
                clearException(env);
                break;
            case Kind::Boolean: {
                jboolean b = env->CallStaticBooleanMethodA(cls, id, argv);
                result.boolean = !clearException(env) && b == JNI_TRUE;
                break;
            }
            case Kind::String: {
                auto s = static_cast<jstring>(env->CallStaticObjectMethodA(cls, id, argv));
                if (!clearException(env)) result.text = stringText(env, s);
                if (s) env->DeleteLocalRef(s);
                break;
            }
            case Kind::Bytes: {
                auto a = static_cast<jbyteArray>(env->CallStaticObjectMethodA(cls, id, argv));
                if (!clearException(env) && a) {
                    const jsize length = env->GetArrayLength(a);
                    if (length >= 0 && static_cast<std::size_t>(length) <= limit) {
                        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
                        env->GetByteArrayRegion(a, 0, length,
                                                reinterpret_cast<jbyte*>(bytes.data()));
                        if (!clearException(env)) result.bytes = std::move(bytes);
                    }
                }
                if (a) env->DeleteLocalRef(a);
                break;
            }
        }
    }

    for (jstring s : strings)
        if (s) env->DeleteLocalRef(s);
    env->DeleteLocalRef(cls);
    return result;
}

bool JniChannel::callVoid(const std::string& method, const std::string& signature,
                          const std::vector<std::string>& args) {
    return call(method, signature, args, Kind::Void).found;
}

std::optional<bool> JniChannel::callBoolean(const std::string& method, const std::string& signature,
                                            const std::vector<std::string>& args) {
    Result r = call(method, signature, args, Kind::Boolean);
    if (!r.found) return std::nullopt;
    return r.boolean;
}

std::optional<std::string> JniChannel::callString(const std::string& method,
                                                  const std::string& signature,
                                                  const std::vector<std::string>& args) {
    Result r = call(method, signature, args, Kind::String);
    if (!r.found) return std::nullopt;
    return r.text;
}

std::optional<std::vector<std::uint8_t>> JniChannel::callBytes(const std::string& method,
                                                               const std::string& signature,
                                                               const std::vector<std::string>& args,
                                                               std::size_t limit) {
    return call(method, signature, args, Kind::Bytes, limit).bytes;
}

void* JniChannel::jniEnvironment() const { return environment(); }

void forwardLogTo(std::shared_ptr<HostChannel> channel) {
    base::setLogSink([channel = std::move(channel)](base::LogLevel level, std::string_view tag,
                                                    std::string_view message) {
        static const char* const kLevels[] = {"debug", "info", "warning", "error"};
        const char* name = kLevels[static_cast<int>(level)];
        if (!channel->callVoid("logMessage",
                               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                               {name, std::string(tag), std::string(message)}))
            base::standardLogSink(level, tag, message);
    });
}

}  // namespace quorb::jni
