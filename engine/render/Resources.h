#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/AssetSource.h"

namespace engine {

// Finds pictures and fonts by the relative paths the app names them with ("res/bubblebg.png",
// "fonts/avenir-bold.ttf") and owns the writable data folder.
//
// Relative paths are read through the installed asset source: first under the resource-size
// folder chosen at launch ("small", "medium" or "large", holding the pictures rendered for that
// frame size), then directly. Until a source is installed, the build's own asset folder answers
// (what the tests run on); a program installs the source it found. Absolute paths are files taken
// as they are (pictures the app wrote into its data folder).
class Resources {
public:
    static Resources& instance();

    // Installs where assets come from (null: none at all).
    void setSource(std::shared_ptr<const AssetSource> source);
    std::shared_ptr<const AssetSource> source() const;

    // Installs folders on disk as the source, looked up in order.
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(const std::string& path);
    // The folders of a folder source, with trailing slashes; empty for another kind.
    std::vector<std::string> searchPaths() const;

    // "small", "medium" or "large"; empty looks only at the plain paths.
    void setResourceFolder(const std::string& folder);
    std::string resourceFolder() const;

    // What a path names: for a relative path, the asset's path in the source (with the
    // resource-size folder when that rendering exists); an absolute path as it is. "" when there is
    // no such asset or file.
    std::string resolve(const std::string& path) const;
    bool exists(const std::string& path) const { return !resolve(path).empty(); }

    // The ordinary file a path names, or "" when there is none (also for packed assets).
    std::string fullPath(const std::string& path) const;

    // Reads a whole asset or file; false when it is missing, unreadable or larger than limit
    // (checked before reading).
    bool readFile(const std::string& path, std::vector<std::uint8_t>& out,
                  std::size_t limit = 64u * 1024u * 1024u) const;

    // Told when a loader needs an asset (a relative path) that is missing or does not decode: the
    // path the app named and why ("is missing", "cannot be read as a picture"). A program that cannot run without its assets ends here; with
    // no handler the loaders only log. Called on the loader's thread.
    using MissingAssetHandler =
        std::function<void(const std::string& path, const std::string& why)>;
    void setMissingAssetHandler(MissingAssetHandler handler);
    // For loaders: reports a missing asset to the handler (absolute paths are data, not assets,
    // and are not reported). False when no handler took it, and the loader logs it itself.
    bool reportMissing(const std::string& path, const std::string& why) const;

    // The folder where the app keeps its data (created when first asked for), with a trailing
    // slash. Defaults to $XDG_DATA_HOME/quorb, else ~/.local/share/quorb.
    std::string writablePath() const;
    void setWritablePath(const std::string& path);

    // Drops remembered look-ups (after files appear or move).
    void purgeCache();

private:
    Resources();

    mutable std::mutex _mutex;
    std::shared_ptr<const AssetSource> _source;
    std::string _resourceFolder;
    std::string _writablePath;
    MissingAssetHandler _missingHandler;
    mutable std::unordered_map<std::string, std::string> _found;
};

}  // namespace engine
