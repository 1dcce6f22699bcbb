#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Finds pictures and fonts by the relative paths the app names them with ("res/bubblebg.png",
// "fonts/avenir-bold.ttf") and owns the writable data folder.
//
// A relative path is looked up in every search path, in order; in each, first under the
// resource-size folder chosen at launch ("small", "medium" or "large", holding the pictures
// rendered for that frame size), then directly. The default search path is the build's asset
// folder. Absolute paths are taken as they are.
class Resources {
public:
    static Resources& instance();

    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(const std::string& path);
    std::vector<std::string> searchPaths() const;

    // "small", "medium" or "large"; empty looks only at the search paths themselves.
    void setResourceFolder(const std::string& folder);
    std::string resourceFolder() const;

    // The file a relative path names, or "" when none exists.
    std::string fullPath(const std::string& path) const;
    bool exists(const std::string& path) const { return !fullPath(path).empty(); }

    // Reads a whole file found through fullPath; false when it is missing, unreadable or larger
    // than limit (checked before reading).
    bool readFile(const std::string& path, std::vector<std::uint8_t>& out,
                  std::size_t limit = 64u * 1024u * 1024u) const;

    // The folder where the app keeps its data (created when first asked for), with a trailing
    // slash. Defaults to $XDG_DATA_HOME/quorb, else ~/.local/share/quorb.
    std::string writablePath() const;
    void setWritablePath(const std::string& path);

    // Drops remembered look-ups (after files appear or move).
    void purgeCache();

private:
    Resources();

    mutable std::mutex mutex_;
    std::vector<std::string> searchPaths_;
    std::string resourceFolder_;
    std::string writablePath_;
    mutable std::unordered_map<std::string, std::string> found_;
};

}  // namespace engine
