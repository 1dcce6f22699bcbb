#include "engine/core/KeyValueStore.h"

#include "base/AtomicFile.h"
#include "base/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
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

// An exclusive flock on "<store file>.lock", held for its lifetime. The store file itself cannot
// carry the lock: every flush renames a new file over it. Without a lock file (a folder that
// cannot be written) the holder goes on unlocked; writing fails there anyway.
class KeyValueStore::FileLock {
public:
    explicit FileLock(const std::string& storePath) {
        const std::string path = storePath + ".lock";
        _fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (_fd < 0) return;
        while (::flock(_fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            ::close(_fd);
            _fd = -1;
            return;
        }
    }
    ~FileLock() {
        if (_fd >= 0) ::close(_fd);  // closing lets the lock go
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int _fd = -1;
};

KeyValueStore::LoadState KeyValueStore::readFile(Values& values) const {
    values.clear();
    // Only a file that does not exist is a new store; any other failure leaves the file alone.
    int fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return LoadState::Missing;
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
        return LoadState::Unreadable;
    }

    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return LoadState::Corrupt;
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
    return LoadState::Loaded;
}

void KeyValueStore::load() {
    _changed.clear();
    _cleared = false;
    if (_path.empty()) {
        _loadState = LoadState::NoFile;
        return;
    }
    _loadState = readFile(_values);
    if (_loadState == LoadState::Corrupt) {
        // Not a store: keep the file for inspection and start afresh.
        std::string aside = _path + ".corrupt";
        std::rename(_path.c_str(), aside.c_str());
    }
}

bool KeyValueStore::mergeFromFileLocked() {
    Values file;
    switch (readFile(file)) {
        case LoadState::Unreadable:
            return false;
        case LoadState::Corrupt:
            // Not written by a store (every flush is atomic): this store's values replace it.
            file.clear();
            break;
        default:
            break;
    }
    if (_cleared) file.clear();
    for (const std::string& key : _changed) {
        auto own = _values.find(key);
        if (own == _values.end())
            file.erase(key);
        else
            file[key] = own->second;
    }
    _values = std::move(file);
    return true;
}

bool KeyValueStore::writeLocked() {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& entry : _values)
        std::visit([&](const auto& v) { doc[entry.first] = v; }, entry.second);
    // Texts are stored as given; invalid UTF-8 is replaced rather than failing the whole flush.
    std::string data = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    data.push_back('\n');
    if (!base::tryWriteFileAtomically(_path, data)) return false;
    _changed.clear();
    _cleared = false;
    return true;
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
    changed(key);
}

void KeyValueStore::setInteger(const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = int64_t(value);
    changed(key);
}

void KeyValueStore::setInteger64(const std::string& key, int64_t value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = value;
    changed(key);
}

bool KeyValueStore::setDouble(const std::string& key, double value) {
    // JSON has no form for these: stored, they would read back as null.
    if (!std::isfinite(value)) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = value;
    changed(key);
    return true;
}

void KeyValueStore::setString(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = value;
    changed(key);
}

bool KeyValueStore::has(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _values.count(key) != 0;
}

void KeyValueStore::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values.erase(key);
    changed(key);
}

void KeyValueStore::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _values.clear();
    _changed.clear();
    _cleared = true;
}

bool KeyValueStore::flush() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_path.empty() || _loadState == LoadState::Unreadable) return false;
    FileLock fileLock(_path);
    return mergeFromFileLocked() && writeLocked();
}

int64_t KeyValueStore::raiseInteger(const std::string& key, int64_t by, int64_t defaultValue,
                                    int64_t min, int64_t max) {
    std::lock_guard<std::mutex> lock(_mutex);
    const bool stored = !_path.empty() && _loadState != LoadState::Unreadable;
    std::optional<FileLock> fileLock;
    if (stored) {
        fileLock.emplace(_path);
        mergeFromFileLocked();
    }
    int64_t value = defaultValue;
    if (auto it = _values.find(key); it != _values.end()) {
        if (auto* i = std::get_if<int64_t>(&it->second)) value = *i;
    }
    // Saturates rather than overflowing.
    int64_t raised = 0;
    if (__builtin_add_overflow(value, by, &raised))
        raised = by > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    raised = std::clamp(raised, std::min(min, max), max);
    _values[key] = raised;
    changed(key);
    if (stored) writeLocked();
    return raised;
}

std::string KeyValueStore::updateString(
    const std::string& key, const std::function<std::string(const std::string&)>& change,
    const std::string& defaultValue) {
    std::lock_guard<std::mutex> lock(_mutex);
    const bool stored = !_path.empty() && _loadState != LoadState::Unreadable;
    std::optional<FileLock> fileLock;
    if (stored) {
        fileLock.emplace(_path);
        mergeFromFileLocked();
    }
    std::string current = defaultValue;
    if (auto it = _values.find(key); it != _values.end()) {
        if (auto* text = std::get_if<std::string>(&it->second)) current = *text;
    }
    std::string updated = change(current);
    _values[key] = updated;
    changed(key);
    if (stored) writeLocked();
    return updated;
}

}  // namespace engine
