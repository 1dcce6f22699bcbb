#include "model/SnapshotFields.h"

namespace quorb::SnapshotFields {

void readInt(const backend::DataSnapshot& snapshot, const char* key, int& field)
{
    const backend::Variant& value = snapshot.child(key).value();
    if (value.isInt64()) field = static_cast<int>(value.int64Value());
}

void readBool(const backend::DataSnapshot& snapshot, const char* key, bool& field)
{
    const backend::Variant& value = snapshot.child(key).value();
    if (value.isBool()) field = value.boolValue();
}

void readText(const backend::DataSnapshot& snapshot, const char* key, std::string& field)
{
    const backend::Variant& value = snapshot.child(key).value();
    if (value.isString()) field = value.stringValue();
}

}  // namespace quorb::SnapshotFields
