#pragma once

#include "backend/contract/Database.h"
#include "backend/contract/ValueListener.h"
#include "model/Category.h"
#include "model/Group.h"
#include "model/Type.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorb {

class FirebaseData;

// The listeners of the five catalogue nodes: one template, one instance per node (`Node` only
// names it). Each is told on a service thread, builds the new content aside and hands the
// replacement to the main thread. A node without children (empty or deleted) and a cancelled
// listener leave the last known content in place.
template <class Node>
class CatalogueListener : public backend::ValueListener {
public:
    explicit CatalogueListener(FirebaseData* data) : data_(data) {}
    void OnValueChanged(const backend::DataSnapshot& snapshot) override;
    void OnCancelled(int error, const std::string& message) override {}

private:
    FirebaseData* data_;
};

using SettingsValueListener = CatalogueListener<struct SettingsNode>;
using GroupsValueListener = CatalogueListener<struct GroupsNode>;
using TypesValueListener = CatalogueListener<struct TypesNode>;
using CategoryValueListener = CatalogueListener<struct CategoriesNode>;
using DiscoverCountriesListener = CatalogueListener<struct DiscoverCountriesNode>;

template <>
void SettingsValueListener::OnValueChanged(const backend::DataSnapshot& snapshot);
template <>
void GroupsValueListener::OnValueChanged(const backend::DataSnapshot& snapshot);
template <>
void TypesValueListener::OnValueChanged(const backend::DataSnapshot& snapshot);
template <>
void CategoryValueListener::OnValueChanged(const backend::DataSnapshot& snapshot);
template <>
void DiscoverCountriesListener::OnValueChanged(const backend::DataSnapshot& snapshot);

// The catalogue in memory for the whole run: link types, groups, categories, the banned and
// premium names and the discover countries, kept up to date by listeners on the database; plus
// the discover bookkeeping of the tag service.
//
// Threads: the catalogue members are replaced on the main thread only, so the main thread reads
// them (and the lookups below) without a lock. The three discover bookkeeping members are shared
// with the tag service's completions on service threads: touch them only while holding
// discoverMutex.
class FirebaseData : public std::enable_shared_from_this<FirebaseData> {
public:
    static FirebaseData* getInstance();
    // Drops the instance (its listeners are removed); the next getInstance builds a new one bound
    // to the app instance current then. For tests and shutdown, on the main thread.
    static void resetInstance();

    ~FirebaseData();
    FirebaseData(const FirebaseData&) = delete;
    FirebaseData& operator=(const FirebaseData&) = delete;

    // Attaches the listeners of "/settings", "/groups", "/types", "/categories" and
    // "/discover/countries", in that order (once; later calls do nothing).
    void loadRealTimeData();

    // One text field of the first type with that id, or "".
    std::string getTypeIcon(int typeId) const;
    std::string getTypeColor(int typeId) const;
    std::string getTypeNetwork(int typeId) const;
    std::string getTypeDomain(int typeId) const;
    std::string getTypeExtension(int typeId) const;
    std::string getTypeConnection(int typeId) const;
    std::string getTypePlaceholder(int typeId) const;
    std::string getTypeAPN(int typeId) const;
    std::string getTypeIBI(int typeId) const;
    std::string getPlatformAppName(int typeId) const;

    // The id of the last enabled type, in list order, whose detection pattern matches somewhere
    // in the text; 0 when none does. A pattern that does not compile, or whose match runs past
    // the regular-expression limits, counts as no match.
    int detectType(const std::string& text) const;

    bool isInBanned(const std::string& name) const;
    bool isInPremium(const std::string& name) const;

    bool groupHasCustomColors(int groupId) const;
    int groupLinkLimit(int groupId) const;

    backend::Database* database = nullptr;
    std::vector<std::string> bannedList;
    std::vector<std::string> premiumList;
    std::vector<std::string> discoverCountries;
    std::map<std::string, int> discoverCounts;
    std::vector<Group> groups;
    std::vector<Type> types;
    std::vector<Category> categories;
    std::vector<std::string> discoverSeenGlobal;
    std::vector<std::string> discoverSeenCountry;
    int discoverCycle = 0;

    // Guards discoverSeenGlobal, discoverSeenCountry and discoverCycle.
    std::mutex discoverMutex;

    // Only getInstance makes one.
    struct Token {};
    explicit FirebaseData(Token);

private:
    template <class>
    friend class CatalogueListener;

    // Runs fn with this instance on the main thread, unless the instance is gone by then.
    void replaceOnMainThread(std::function<void(FirebaseData&)> fn);
    const Type* findType(int typeId) const;
    const Group* findGroup(int groupId) const;

    std::unique_ptr<SettingsValueListener> settingsListener_;
    std::unique_ptr<GroupsValueListener> groupsListener_;
    std::unique_ptr<TypesValueListener> typesListener_;
    std::unique_ptr<CategoryValueListener> categoryListener_;
    std::unique_ptr<DiscoverCountriesListener> discoverCountriesListener_;
    // The references the listeners are attached to; they keep the database alive for the removal.
    std::vector<std::pair<backend::DatabaseReference, backend::ValueListener*>> attached_;
};

}  // namespace quorb
