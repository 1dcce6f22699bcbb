#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <variant>

namespace engine {

// A persistent store of booleans, integers, numbers and texts by key, kept in one JSON file.
//
// Values live in memory; flush() writes them all to a temporary file of its own beside the store
// file, fsyncs it and renames it over the store file, so a crash or kill at any moment leaves either
// the old or the new content, also with several processes flushing the same file. A store file that
// does not parse is renamed to "<file>.corrupt" (the last such copy is kept) and the store starts
// empty; a key whose value is of a kind the store does not hold is dropped alone. A store file that
// exists but cannot be read (permissions, an I/O error) is reported and left alone: the store then
// keeps its values in memory only and flush() returns false.
//
// Integers are 64-bit throughout; getInteger clamps them to the range of int. Numbers that are not
// finite are refused. A getter returns the default when the key is absent or holds another type.
// Thread-safe.
//
// The process-wide instance (getInstance) has no file until the app names one with setFilePath;
// until then it keeps values in memory only and flush() returns false.
class KeyValueStore {
public:
    enum class LoadState { NoFile, Missing, Loaded, Corrupt, Unreadable };

    static KeyValueStore* getInstance();

    KeyValueStore() = default;
    explicit KeyValueStore(const std::string& filePath);
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Switches to another file: drops the values in memory and loads that file. The folder must
    // exist.
    void setFilePath(const std::string& filePath);
    std::string getFilePath() const;
    LoadState getLoadState() const;

    bool getBool(const std::string& key, bool defaultValue = false) const;
    int getInteger(const std::string& key, int defaultValue = 0) const;
    int64_t getInteger64(const std::string& key, int64_t defaultValue = 0) const;
    double getDouble(const std::string& key, double defaultValue = 0.0) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, int value);
    void setInteger64(const std::string& key, int64_t value);
    // False, and the key left as it was, for a number that is not finite (NaN, an infinity).
    bool setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);

    bool has(const std::string& key) const;
    void remove(const std::string& key);
    void clear();

    // Writes every value to the file atomically. False when there is no file, the file could not
    // be read at load, or writing failed (the previous file content then stays).
    bool flush();

private:
    using Value = std::variant<bool, int64_t, double, std::string>;
    void load();

    mutable std::mutex _mutex;
    std::string _path;
    LoadState _loadState = LoadState::NoFile;
    std::map<std::string, Value> _values;
};

}  // namespace engine
