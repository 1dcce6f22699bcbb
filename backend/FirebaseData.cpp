#include "backend/FirebaseData.h"

#include "backend/BackendAccess.h"
#include "backend/contract/App.h"
#include "model/SnapshotFields.h"
#include "base/Regex.h"
#include "platform/StringHelper.h"

#include <algorithm>
#include <optional>

namespace quorb {

namespace {

std::mutex instanceMutex;
std::shared_ptr<FirebaseData> instance;

}  // namespace

FirebaseData* FirebaseData::getInstance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) instance = std::make_shared<FirebaseData>(Token{});
    return instance.get();
}

void FirebaseData::resetInstance() {
    std::shared_ptr<FirebaseData> old;
    {
        std::lock_guard lock(instanceMutex);
        old.swap(instance);
    }
    // Destroyed here, outside the lock: removing a listener waits for a running notification.
}

FirebaseData::FirebaseData(Token)
    : database(backend::Database::getInstance(backend::App::getInstance())),
      settingsListener_(std::make_unique<SettingsValueListener>(this)),
      groupsListener_(std::make_unique<GroupsValueListener>(this)),
      typesListener_(std::make_unique<TypesValueListener>(this)),
      categoryListener_(std::make_unique<CategoryValueListener>(this)),
      discoverCountriesListener_(std::make_unique<DiscoverCountriesListener>(this)) {}

FirebaseData::~FirebaseData() {
    for (auto& [reference, listener] : attached_) reference.removeValueListener(listener);
}

void FirebaseData::loadRealTimeData() {
    if (!database || !attached_.empty()) return;
    const std::pair<const char*, backend::ValueListener*> nodes[] = {
        {"/settings", settingsListener_.get()},
        {"/groups", groupsListener_.get()},
        {"/types", typesListener_.get()},
        {"/categories", categoryListener_.get()},
        {"/discover/countries", discoverCountriesListener_.get()},
    };
    for (const auto& [path, listener] : nodes) {
        backend::DatabaseReference reference = database->getReference(path);
        attached_.emplace_back(reference, listener);
        reference.addValueListener(listener);
    }
}

void FirebaseData::replaceOnMainThread(std::function<void(FirebaseData&)> fn) {
    std::weak_ptr<FirebaseData> weak = weak_from_this();
    runOnMainThread([weak, fn = std::move(fn)] {
        if (auto self = weak.lock()) fn(*self);
    });
}

// --- listeners ---

template <>
void SettingsValueListener::OnValueChanged(const backend::DataSnapshot& snapshot) {
    if (!snapshot.hasChildren()) return;
    std::optional<std::vector<std::string>> banned;
    std::optional<std::vector<std::string>> premium;
    for (const backend::DataSnapshot& child : snapshot.children()) {
        std::string name;
        std::string value;
        SnapshotFields::readText(child, "name", name);
        SnapshotFields::readText(child, "value", value);
        if (name == "bannedList")
            banned = StringHelper::split(value, ",");
        else if (name == "premiumList")
            premium = StringHelper::split(value, ",");
    }
    if (!banned && !premium) return;
    data_->replaceOnMainThread(
        [banned = std::move(banned), premium = std::move(premium)](FirebaseData& data) {
            if (banned) data.bannedList = *banned;
            if (premium) data.premiumList = *premium;
        });
}

template <>
void GroupsValueListener::OnValueChanged(const backend::DataSnapshot& snapshot) {
    if (!snapshot.hasChildren()) return;
    std::vector<Group> groups = readChildren<Group>(snapshot);
    data_->replaceOnMainThread(
        [groups = std::move(groups)](FirebaseData& data) { data.groups = groups; });
}

template <>
void TypesValueListener::OnValueChanged(const backend::DataSnapshot& snapshot) {
    if (!snapshot.hasChildren()) return;
    std::vector<Type> types = readChildren<Type>(snapshot);
    data_->replaceOnMainThread(
        [types = std::move(types)](FirebaseData& data) { data.types = types; });
}

template <>
void CategoryValueListener::OnValueChanged(const backend::DataSnapshot& snapshot) {
    if (!snapshot.hasChildren()) return;
    std::vector<Category> categories = readChildren<Category>(snapshot);
    std::erase_if(categories, [](const Category& category) { return !category.enabled; });
    std::stable_sort(categories.begin(), categories.end(),
                     [](const Category& a, const Category& b) { return a.order < b.order; });
    data_->replaceOnMainThread(
        [categories = std::move(categories)](FirebaseData& data) { data.categories = categories; });
}

template <>
void DiscoverCountriesListener::OnValueChanged(const backend::DataSnapshot& snapshot) {
    if (!snapshot.hasChildren()) return;
    std::vector<std::pair<std::string, int>> enabled;
    for (const backend::DataSnapshot& child : snapshot.children()) {
        bool on = false;
        SnapshotFields::readBool(child, "enabled", on);
        if (!on) continue;
        std::string name;
        int count = 0;
        SnapshotFields::readText(child, "name", name);
        SnapshotFields::readInt(child, "count", count);
        enabled.emplace_back(std::move(name), count);
    }
    data_->replaceOnMainThread([enabled = std::move(enabled)](FirebaseData& data) {
        data.discoverCountries.clear();
        for (const auto& [name, count] : enabled) {
            data.discoverCountries.push_back(name);
            data.discoverCounts[name] = count;
        }
    });
}

// --- lookups ---

const Type* FirebaseData::findType(int typeId) const {
    auto it = std::find_if(types.begin(), types.end(),
                           [&](const Type& type) { return type.id == typeId; });
    return it == types.end() ? nullptr : &*it;
}

const Group* FirebaseData::findGroup(int groupId) const {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& group) { return group.id == groupId; });
    return it == groups.end() ? nullptr : &*it;
}

#define QUORB_TYPE_LOOKUP(NAME, FIELD)                 \
    std::string FirebaseData::NAME(int typeId) const { \
        const Type* type = findType(typeId);           \
        return type ? type->FIELD : std::string();     \
    }

QUORB_TYPE_LOOKUP(getTypeIcon, icon)
QUORB_TYPE_LOOKUP(getTypeColor, color)
QUORB_TYPE_LOOKUP(getTypeNetwork, network)
QUORB_TYPE_LOOKUP(getTypeDomain, domain)
QUORB_TYPE_LOOKUP(getTypeExtension, extension)
QUORB_TYPE_LOOKUP(getTypeConnection, connection)
QUORB_TYPE_LOOKUP(getTypePlaceholder, placeholder)
QUORB_TYPE_LOOKUP(getTypeAPN, android)
QUORB_TYPE_LOOKUP(getTypeIBI, ios)
QUORB_TYPE_LOOKUP(getPlatformAppName, android)

#undef QUORB_TYPE_LOOKUP

int FirebaseData::detectType(const std::string& text) const {
    int result = 0;
    for (const Type& type : types) {
        if (!type.enabled || type.detection.empty()) continue;
        // Each pattern is compiled once for the process and shared; a changed catalogue brings
        // new pattern texts, compiled at their first use. Regex::search gives false for a
        // pattern that does not compile and for a search stopped by its limits.
        if (Regex::search(type.detection, text)) result = type.id;
    }
    return result;
}

bool FirebaseData::isInBanned(const std::string& name) const {
    return std::find(bannedList.begin(), bannedList.end(), name) != bannedList.end();
}

bool FirebaseData::isInPremium(const std::string& name) const {
    return std::find(premiumList.begin(), premiumList.end(), name) != premiumList.end();
}

bool FirebaseData::groupHasCustomColors(int groupId) const {
    const Group* group = findGroup(groupId);
    return group && group->colors;
}

int FirebaseData::groupLinkLimit(int groupId) const {
    const Group* group = findGroup(groupId);
    return group ? group->links : 0;
}

}  // namespace quorb
