#pragma once

#include <filesystem>
#include <string>

namespace quorb::services {

// Replaces the file's content all at once: a temporary file beside it (".tmp-" and 16 random hex
// digits, readable by the owner only), synced, then renamed over it, and the folder synced. Throws
// std::runtime_error on failure (the old content is kept).
void writeFileAtomically(const std::filesystem::path& file, const void* data, size_t size);
inline void writeFileAtomically(const std::filesystem::path& file, const std::string& text) {
    writeFileAtomically(file, text.data(), text.size());
}
// Creates the folder (and any missing parents) for this user only (0700); an existing folder is
// left as it is. Throws std::filesystem::filesystem_error on failure.
void createPrivateFolder(const std::filesystem::path& folder);
// The whole file; throws std::runtime_error when it cannot be read.
std::string readWholeFile(const std::filesystem::path& file);

}  // namespace quorb::services
