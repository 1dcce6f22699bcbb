#include "engine/core/KeyValueStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

namespace {

bool writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

KeyValueStore* KeyValueStore::getInstance() {
    static KeyValueStore* instance = new KeyValueStore();
    return instance;
}

KeyValueStore::KeyValueStore(const std::string& filePath) { setFilePath(filePath); }

void KeyValueStore::setFilePath(const std::string& filePath) {
    std::lock_guard<std::mutex> lock(_mutex);
    _path = filePath;
    _values.clear();
    load();
}

std::string KeyValueStore::getFilePath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _path;
}

KeyValueStore::LoadState KeyValueStore::getLoadState() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _loadState;
}

void KeyValueStore::load() {
    if (_path.empty()) {
        _loadState = LoadState::NoFile;
        return;
    }
    std::ifstream in(_path, std::ios::binary);
    if (!in) {
        _loadState = LoadState::Missing;
        return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    in.close();

    nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
    bool ok = doc.is_object();
    std::map<std::string, Value> values;
    if (ok) {
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const auto& v = it.value();
            if (v.is_boolean())
                values[it.key()] = v.get<bool>();
            else if (v.is_number_integer())
                values[it.key()] = v.get<int64_t>();
            else if (v.is_number_float())
                values[it.key()] = v.get<double>();
            else if (v.is_string())
                values[it.key()] = v.get<std::string>();
            else {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        // Keep the unreadable file for inspection and start afresh.
        std::string aside = _path + ".corrupt";
        std::rename(_path.c_str(), aside.c_str());
        _loadState = LoadState::Corrupt;
        return;
    }
    _values = std::move(values);
    _loadState = LoadState::Loaded;
}

bool KeyValueStore::getBool(const std::string& key, bool defaultValue) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (auto* b = std::get_if<bool>(&it->second)) return *b;
    return defaultValue;
}

int KeyValueStore::getInteger(const std::string& key, int defaultValue) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (auto* i = std::get_if<int64_t>(&it->second)) return static_cast<int>(*i);
    return defaultValue;
}

double KeyValueStore::getDouble(const std::string& key, double defaultValue) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (auto* d = std::get_if<double>(&it->second)) return *d;
    if (auto* i = std::get_if<int64_t>(&it->second)) return double(*i);
    return defaultValue;
}

std::string KeyValueStore::getString(const std::string& key,
                                     const std::string& defaultValue) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return defaultValue;
}

void KeyValueStore::setBool(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = value;
}

void KeyValueStore::setInteger(const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = int64_t(value);
}

void KeyValueStore::setDouble(const std::string& key, double value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = value;
}

void KeyValueStore::setString(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = value;
}

bool KeyValueStore::has(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _values.count(key) != 0;
}

void KeyValueStore::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values.erase(key);
}

void KeyValueStore::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _values.clear();
}

bool KeyValueStore::flush() {
    // One flush at a time in the process: two stores on the same file would share the temp file.
    static std::mutex flushMutex;
    std::lock_guard<std::mutex> flushing(flushMutex);
    std::lock_guard<std::mutex> lock(_mutex);
    if (_path.empty()) return false;

    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : _values)
        std::visit([&](const auto& v) { doc[key] = v; }, value);
    // Texts are stored as given; invalid UTF-8 is replaced rather than failing the whole flush.
    std::string data = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    data.push_back('\n');

    std::string tmp = _path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), _path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dir = ::open(folderOf(_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace engine
