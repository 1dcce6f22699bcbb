/*
 * Gives the records' fromFirebase methods typed reads that check the value's type before copying
 * it, so a field's default survives an absent or mistyped child.
 */
#include "model/SnapshotFields.h"

namespace quorb::SnapshotFields {

void readInt(const backend::DataSnapshot& snapshot, const char* key, int& field) {
    // NOTE: the child snapshot owns what value() refers to: keep it alive while reading.
    const backend::DataSnapshot child = snapshot.child(key);
    const backend::Variant& value = child.value();
    // The cast keeps the low 32 bits: 5 stays 5, while 4294967297 becomes 1.
    if (value.isInt64()) field = static_cast<int>(value.int64Value());
}

void readBool(const backend::DataSnapshot& snapshot, const char* key, bool& field) {
    const backend::DataSnapshot child = snapshot.child(key);
    const backend::Variant& value = child.value();
    if (value.isBool()) field = value.boolValue();
}

void readText(const backend::DataSnapshot& snapshot, const char* key, std::string& field) {
    const backend::DataSnapshot child = snapshot.child(key);
    const backend::Variant& value = child.value();
    // The text is copied into the field before child, which owns it, goes out of scope.
    if (value.isString()) field = value.stringValue();
}

}  // namespace quorb::SnapshotFields
