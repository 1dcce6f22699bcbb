#pragma once

#include <cstdint>
#include <string>

namespace quorb::backend {

// What the file storage knows of one stored object.
struct StorageMetadata {
    std::string path;         // "tags/K.png"
    std::string name;         // "K.png"
    std::string contentType;  // may be empty
    int64_t sizeBytes = 0;
    int64_t updatedMillis = 0;
    // The https address of the object on the bucket host; Storage::getReferenceFromUrl accepts it.
    std::string downloadUrl;
};

}  // namespace quorb::backend
