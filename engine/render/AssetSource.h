#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Where the app's read-only files come from: pictures, fonts, texts. Paths are relative, with "/"
// between folders ("medium/res/bubblebg.png", "fonts/avenir-bold.ttf", "manifest.txt"). On the
// desktop a folder on disk answers (FolderAssetSource); a phone's host answers from the files
// packed into its app. Resources reads every asset through the source installed in it.
//
// Calls may come from any thread; an implementation keeps itself safe for that.
class AssetSource {
public:
    virtual ~AssetSource() = default;

    // Whether an asset exists at the path.
    virtual bool contains(const std::string& path) const = 0;

    // Reads the whole asset into out; false when it is missing, unreadable or larger than limit
    // (which an implementation checks before reading where it can).
    virtual bool read(const std::string& path, std::vector<std::uint8_t>& out,
                      std::size_t limit) const = 0;

    // The asset as an ordinary file, when it is one; "" otherwise (packed assets have none).
    virtual std::string filePath(const std::string& path) const { return {}; }

    // Where the assets come from, for messages ("/usr/share/quorb").
    virtual std::string describe() const = 0;
};

// The list of every asset a complete set holds, one relative path a line.
inline constexpr const char* kAssetManifest = "manifest.txt";

// Checks that the source holds its manifest and every file the manifest lists. On a failure,
// `missing` is the first path not found (the manifest's own name when it is the one missing).
bool verifyAssets(const AssetSource& source, std::string* missing = nullptr);

}  // namespace engine
