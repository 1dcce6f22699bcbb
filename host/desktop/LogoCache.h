#pragma once

#include "engine/render/Image.h"

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorb {

// The product logo in a tag's colours, drawn on a thread of its own and kept by its colours and
// scale: the last few in memory, and as PNG files in a folder across launches, so that a tag seen
// before costs no drawing at all. Only the latest request matters (the app answers only its
// latest caller): one made while another waits replaces it.
class LogoCache {
public:
    using Done = std::function<void(std::shared_ptr<const engine::Image>)>;
    static constexpr size_t kMemoryEntries = 16;
    static constexpr size_t kFolderEntries = 256;

    // `folder` empty keeps the logos in memory only.
    LogoCache(std::filesystem::path source, std::filesystem::path folder);
    // Waits for a drawing under way; a waiting request is dropped unanswered.
    ~LogoCache();
    LogoCache(const LogoCache&) = delete;
    LogoCache& operator=(const LogoCache&) = delete;

    // `done` runs on the cache's thread with the logo, or an empty picture when it cannot be drawn.
    void request(const std::vector<std::string>& colours, double scale, Done done);

    // The name a logo is kept under: its four colours as drawn and its scale.
    static std::string keyOf(const std::vector<std::string>& colours, double scale);

private:
    struct Request {
        std::vector<std::string> colours;
        double scale = 1;
        Done done;
    };
    void run();
    // The logo from memory, from the folder, or drawn; a drawn one is to be kept in the folder
    // (toKeep set) once it has been handed over.
    std::shared_ptr<const engine::Image> find(const Request& request,
                                              std::filesystem::path& toKeep);
    void remember(const std::string& key, std::shared_ptr<const engine::Image> picture);
    void keep(const std::filesystem::path& file, const engine::Image& picture);

    const std::filesystem::path _source, _folder;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::optional<Request> _pending;
    bool _stopping = false;
    // The cache's thread only:
    std::list<std::pair<std::string, std::shared_ptr<const engine::Image>>> _memory;
    std::thread _thread;
};

}  // namespace quorb
