#include "engine/core/KeyValueStore.h"

#include "base/AtomicFile.h"
#include "base/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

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
    // Only a file that does not exist is a new store; any other failure leaves the file alone.
    int fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        _loadState = LoadState::Missing;
        return;
    }
    std::string text;
    bool readOk = fd >= 0;
    while (readOk) {
        char chunk[65536];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readOk = false;
        if (n <= 0) break;
        text.append(chunk, size_t(n));
    }
    int readErrno = errno;
    if (fd >= 0) ::close(fd);
    if (!readOk) {
        base::logf(base::LogLevel::Warning, "KeyValueStore",
                   "cannot read %s (%s); it is left as it is", _path.c_str(),
                   std::strerror(readErrno));
        _loadState = LoadState::Unreadable;
        return;
    }

    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) {
        // Not a store: keep the file for inspection and start afresh.
        std::string aside = _path + ".corrupt";
        std::rename(_path.c_str(), aside.c_str());
        _loadState = LoadState::Corrupt;
        return;
    }
    std::map<std::string, Value> values;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        if (v.is_boolean()) {
            values[it.key()] = v.get<bool>();
        } else if (v.is_number_integer() &&
                   !(v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX))) {
            values[it.key()] = v.get<int64_t>();
        } else if (v.is_number_float() && std::isfinite(v.get<double>())) {
            values[it.key()] = v.get<double>();
        } else if (v.is_string()) {
            values[it.key()] = v.get<std::string>();
        } else {
            base::logf(base::LogLevel::Warning, "KeyValueStore",
                       "%s: \"%s\" holds no value the store keeps; dropped", _path.c_str(),
                       it.key().c_str());
        }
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
    if (auto* i = std::get_if<int64_t>(&it->second)) {
        return int(std::clamp<int64_t>(*i, std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max()));
    }
    return defaultValue;
}

int64_t KeyValueStore::getInteger64(const std::string& key, int64_t defaultValue) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (auto* i = std::get_if<int64_t>(&it->second)) return *i;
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

void KeyValueStore::setInteger64(const std::string& key, int64_t value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = value;
}

bool KeyValueStore::setDouble(const std::string& key, double value) {
    // JSON has no form for these: stored, they would read back as null.
    if (!std::isfinite(value)) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = value;
    return true;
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
    std::lock_guard<std::mutex> lock(_mutex);
    if (_path.empty() || _loadState == LoadState::Unreadable) return false;

    nlohmann::json doc = nlohmann::json::object();
    for (const auto& entry : _values)
        std::visit([&](const auto& v) { doc[entry.first] = v; }, entry.second);
    // Texts are stored as given; invalid UTF-8 is replaced rather than failing the whole flush.
    std::string data = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    data.push_back('\n');

    return base::tryWriteFileAtomically(_path, data);
}

}  // namespace engine
