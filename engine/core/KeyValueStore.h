#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <variant>

namespace engine {

// A persistent store of booleans, integers, numbers and texts by key, kept in one JSON file.
//
// Values live in memory; flush() writes them to a temporary file of its own beside the store file,
// fsyncs it and renames it over the store file, so a crash or kill at any moment leaves either the
// old or the new content, also with several processes flushing the same file.
//
// Several processes may share one file. Every flush runs under an exclusive lock on "<file>.lock"
// (flock), reads the file as it is then, and writes it back with only the keys this store has set
// or removed since its last flush changed: a flush never takes back what another process wrote
// to other keys, and afterwards the store holds what the file holds. raiseInteger and
// updateString read, change and write one value under that same lock, so counts raised by two
// processes at once both count.
//
// A store file that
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

    // Writes the changed values to the file atomically, under the file lock (see above). False
    // when there is no file, the file could not be read at load, or writing failed (the previous
    // file content then stays, and the changes stay to be written by the next flush).
    bool flush();

    // Read-raise-write under the file lock: the key's integer as the file holds it now (or
    // `defaultValue` when absent or of another kind, or this store's own value when it has
    // changed it since its last flush) plus `by`, kept within [min, max], stored and flushed.
    // Returns the new value (kept in memory even when the flush fails).
    int64_t raiseInteger(const std::string& key, int64_t by, int64_t defaultValue = 0,
                         int64_t min = std::numeric_limits<int64_t>::min(),
                         int64_t max = std::numeric_limits<int64_t>::max());
    // The same for a text: `change` gets the key's text as it stands now (the default when absent)
    // and returns the new one, which is stored and flushed and returned.
    std::string updateString(const std::string& key,
                             const std::function<std::string(const std::string&)>& change,
                             const std::string& defaultValue = "");

private:
    using Value = std::variant<bool, int64_t, double, std::string>;
    using Values = std::map<std::string, Value>;
    class FileLock;
    void load();
    // Reads the file's values; Missing (and no values) when it does not exist.
    LoadState readFile(Values& values) const;
    // Under the file lock: the file's values with this store's changes over them, in memory.
    // False when the file could not be read.
    bool mergeFromFileLocked();
    bool writeLocked();
    void changed(const std::string& key) { _changed.insert(key); }

    mutable std::mutex _mutex;
    std::string _path;
    LoadState _loadState = LoadState::NoFile;
    Values _values;
    // Keys set or removed since the last load or successful flush; a clear() drops every key the
    // file holds.
    std::set<std::string> _changed;
    bool _cleared = false;
};

}  // namespace engine
