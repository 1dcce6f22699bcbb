#pragma once

#include "engine/render/AssetSource.h"
#include "host/jni/JniChannel.h"

#include <memory>

namespace quorb::jni {

// The assets packed into the host's app (on a phone, what its asset manager opens), read through
// the host class's static methods "hasAsset(String) -> boolean" and "readAsset(String) -> byte[]"
// (null when there is no such asset). Any thread may read: the channel attaches it.
class JniAssetSource : public engine::AssetSource {
public:
    explicit JniAssetSource(std::shared_ptr<JniChannel> channel);

    bool contains(const std::string& path) const override;
    bool read(const std::string& path, std::vector<std::uint8_t>& out,
              std::size_t limit) const override;
    std::string describe() const override;

private:
    std::shared_ptr<JniChannel> _channel;
};

}  // namespace quorb::jni
