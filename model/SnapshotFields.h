#pragma once

#include "backend/contract/DataSnapshot.h"

#include <string>
#include <vector>

namespace quorb {

// Reading one field of a record from a child of a database snapshot. A child that is missing, or
// that holds a value of another type than the field's, leaves the field as it was.
namespace SnapshotFields {

// Integers arrive as 64-bit integers and are kept in 32 bits.
void readInt(const backend::DataSnapshot& snapshot, const char* key, int& field);
void readBool(const backend::DataSnapshot& snapshot, const char* key, bool& field);
void readText(const backend::DataSnapshot& snapshot, const char* key, std::string& field);

}  // namespace SnapshotFields

// Every child of a snapshot read as a record (`R::fromFirebase`), in the snapshot's order.
template <class R>
std::vector<R> readChildren(const backend::DataSnapshot& snapshot) {
    std::vector<R> records;
    for (const backend::DataSnapshot& child : snapshot.children()) {
        R record;
        record.fromFirebase(child);
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace quorb
