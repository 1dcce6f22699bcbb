#include "host/desktop/LogoCache.h"

#include "base/AtomicFile.h"
#include "host/desktop/LogoPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace quorb {

namespace fs = std::filesystem;

LogoCache::LogoCache(fs::path source, fs::path folder)
    : _source(std::move(source)), _folder(std::move(folder)), _thread([this] { run(); }) {}

LogoCache::~LogoCache() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _pending.reset();
    }
    _wake.notify_one();
    _thread.join();
}

void LogoCache::request(const std::vector<std::string>& colours, double scale, Done done) {
    {
        std::lock_guard lock(_mutex);
        _pending = Request{colours, scale, std::move(done)};
    }
    _wake.notify_one();
}

std::string LogoCache::keyOf(const std::vector<std::string>& colours, double scale) {
    // Only hexadecimal digits, "-" and "x" and a number: safe as a file name.
    std::string key;
    for (const std::string& colour : LogoPainter::effectiveColours(colours)) {
        key += colour.substr(1) + "-";
    }
    char scaleText[32];
    std::snprintf(scaleText, sizeof scaleText, "x%.3f", scale);
    return key + scaleText;
}

void LogoCache::run() {
    while (true) {
        Request request;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || _pending; });
            if (_stopping) return;
            request = std::move(*_pending);
            _pending.reset();
        }
        std::filesystem::path toKeep;
        auto picture = find(request, toKeep);
        request.done(picture);
        if (!toKeep.empty()) keep(toKeep, *picture);
    }
}

std::shared_ptr<const engine::Image> LogoCache::find(const Request& request, fs::path& toKeep) {
    const std::string key = keyOf(request.colours, request.scale);
    for (auto it = _memory.begin(); it != _memory.end(); ++it) {
        if (it->first == key) {
            _memory.splice(_memory.begin(), _memory, it);
            return it->second;
        }
    }
    std::error_code ec;
    const fs::path file = _folder.empty() ? fs::path() : _folder / (key + ".png");
    if (!file.empty() && fs::exists(file, ec)) {
        engine::Image kept = engine::Image::load(file.string());
        if (!kept.empty()) {
            // Touched, so that the folder keeps the logos used last.
            fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
            auto picture = std::make_shared<const engine::Image>(std::move(kept));
            remember(key, picture);
            return picture;
        }
    }
    auto picture = std::make_shared<const engine::Image>(
        LogoPainter::paint(_source, request.colours, request.scale));
    if (!picture->empty()) {
        remember(key, picture);
        toKeep = file;
    }
    return picture;
}

void LogoCache::remember(const std::string& key, std::shared_ptr<const engine::Image> picture) {
    _memory.emplace_front(key, std::move(picture));
    if (_memory.size() > kMemoryEntries) _memory.pop_back();
}

void LogoCache::keep(const fs::path& file, const engine::Image& picture) {
    // The folder is a cache: any failure here only costs a drawing at a later launch.
    try {
        base::createPrivateFolder(_folder);
        const std::vector<std::uint8_t> png = picture.encodePng();
        if (png.empty()) return;
        base::writeFileAtomically(
            file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        std::vector<std::pair<fs::file_time_type, fs::path>> kept;
        for (const auto& entry : fs::directory_iterator(_folder)) {
            if (entry.path().extension() == ".png") {
                kept.emplace_back(entry.last_write_time(), entry.path());
            }
        }
        if (kept.size() <= kFolderEntries) return;
        std::sort(kept.begin(), kept.end());
        for (size_t i = 0; i + kFolderEntries < kept.size(); ++i) fs::remove(kept[i].second);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorb: logo not kept: %s\n", e.what());
    }
}

}  // namespace quorb
