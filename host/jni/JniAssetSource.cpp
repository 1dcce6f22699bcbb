#include "host/jni/JniAssetSource.h"

namespace quorb::jni {

JniAssetSource::JniAssetSource(std::shared_ptr<JniChannel> channel)
    : _channel(std::move(channel)) {}

bool JniAssetSource::contains(const std::string& path) const {
    return _channel->callBoolean("hasAsset", "(Ljava/lang/String;)Z", {path}).value_or(false);
}

bool JniAssetSource::read(const std::string& path, std::vector<std::uint8_t>& out,
                          std::size_t limit) const {
    auto bytes = _channel->callBytes("readAsset", "(Ljava/lang/String;)[B", {path}, limit);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

std::string JniAssetSource::describe() const { return "the host app's packed assets"; }

}  // namespace quorb::jni
