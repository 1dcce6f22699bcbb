#pragma once

#include "backend/contract/Variant.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorb::services {

class TreeStore;

// Seed data: the JSON files of a folder, each giving the value of one node. A file's path in the
// folder names the node: "types.json" is "/types", "discover/items.json" is "/discover/items".
// A top-level "database.json" holds the whole tree (its keys are written one by one, before the
// other files). Files are read in path order.
struct SeedEntry {
    std::string path;
    backend::Variant value;
};

// Reads the folder; throws std::runtime_error naming the file that is not valid JSON or whose
// content cannot be written at its path.
std::vector<SeedEntry> readSeedFolder(const std::filesystem::path& dir);

// Writes the entries in one transaction; gives how many nodes were written.
size_t writeSeed(TreeStore& store, const std::vector<SeedEntry>& entries);

// Seeds a database that was never used (no data, never seeded), checked under the write lock so
// that two processes opening a new file seed it once. Without a seed folder it is only marked
// used. Gives whether it seeded; throws like readSeedFolder, leaving the database untouched.
bool seedIfFresh(TreeStore& store, const std::filesystem::path& seedDir);

}  // namespace quorb::services
