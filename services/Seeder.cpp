#include "services/Seeder.h"

#include "backend/contract/DatabasePath.h"
#include "services/Json.h"
#include "services/TreeStore.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorb::services {

namespace fs = std::filesystem;

namespace {
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

std::vector<SeedEntry> readSeedFolder(const fs::path& dir) {
    if (!fs::is_directory(dir)) throw std::runtime_error("no seed folder at " + dir.string());
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            files.push_back(fs::relative(entry.path(), dir));
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<SeedEntry> whole, parts;
    for (const auto& rel : files) {
        backend::Variant value;
        try {
            value = parseJson(readFile(dir / rel));
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error("seed file " + rel.string() +
                                     " is not valid JSON: " + e.what());
        }
        if (rel == "database.json") {
            for (const auto& [key, child] : value.mapValue()) whole.push_back({"/" + key, child});
            continue;
        }
        fs::path node = rel;
        node.replace_extension();
        parts.push_back({backend::path::normalize(node.generic_string()), std::move(value)});
    }
    whole.insert(whole.end(), std::make_move_iterator(parts.begin()),
                 std::make_move_iterator(parts.end()));
    for (const auto& e : whole) {
        if (auto why = TreeStore::validateWrite(e.path, e.value); !why.empty()) {
            throw std::runtime_error("seed node " + e.path + " cannot be written: " + why);
        }
    }
    return whole;
}

size_t writeSeed(TreeStore& store, const std::vector<SeedEntry>& entries) {
    store.begin();
    try {
        for (const auto& e : entries) store.write(e.path, e.value);
        store.markUsed();
        store.commit();
    } catch (...) {
        store.rollback();
        throw;
    }
    return entries.size();
}

bool seedIfFresh(TreeStore& store, const fs::path& seedDir) {
    if (!store.isFresh()) return false;
    std::vector<SeedEntry> entries;
    bool haveSeed = !seedDir.empty() && fs::is_directory(seedDir);
    if (haveSeed) entries = readSeedFolder(seedDir);
    store.begin();
    try {
        if (!store.isFresh()) {
            store.rollback();
            return false;
        }
        for (const auto& e : entries) store.write(e.path, e.value);
        store.markUsed();
        store.commit();
    } catch (...) {
        store.rollback();
        throw;
    }
    return haveSeed;
}

}  // namespace quorb::services
