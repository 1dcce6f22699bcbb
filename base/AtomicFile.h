#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Files replaced all at once: a reader, or the next start after a crash or a kill at any moment,
// finds either the old content or the new one, never a mix.
namespace base {

struct AtomicWrite {
    // The new file's permissions (not narrowed by the process's umask).
    unsigned mode = 0600;
    // Whether the data and the rename reach the disk before the call returns; off for files that
    // are only looked at (screenshots), where losing the latest one to a power cut is harmless.
    bool durable = true;
};

// Writes `data` to a temporary file beside `file` (".tmp-" and six random characters), syncs it,
// renames it over `file` and syncs the folder. On failure the temporary file is removed, the old
// content is kept, false is returned and `error` (when given) says what failed.
bool tryWriteFileAtomically(const std::filesystem::path& file, std::string_view data,
                            std::string* error = nullptr, AtomicWrite how = {});
// The same, throwing std::runtime_error on failure.
void writeFileAtomically(const std::filesystem::path& file, std::string_view data,
                         AtomicWrite how = {});

// Creates the folder (and any missing parents) for this user only (0700); an existing folder is
// left as it is. Throws std::filesystem::filesystem_error on failure.
void createPrivateFolder(const std::filesystem::path& folder);
// The whole file; throws std::runtime_error when it cannot be read.
std::string readWholeFile(const std::filesystem::path& file);

}  // namespace base
