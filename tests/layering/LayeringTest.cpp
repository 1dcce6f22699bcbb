// Which folder may include which: every quoted include line of the source tree checked against the
// layering table below, and the folders that must stay engine-free checked through everything they
// reach. A failure names the file, the line and the include.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layering table. A source file follows the row with the longest `from` that starts its path;
// it may include files of that row's own folder (`from` up to its last "/") and of the bottom
// layer (base/). `allow` lists path prefixes it may include besides, "" meaning anything; `deny`
// takes prefixes back out of both (a folder with an inner rule: records and the local store),
// and `headerDeny` does so for the row's headers only.
struct Row {
    std::string from;
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    std::vector<std::string> headerDeny = {};
};

// What the services may use of the engine: the main-thread queue and the clock.
constexpr const char* kMainThreadQueue = "engine/core/Director.h";
constexpr const char* kClock = "engine/core/Clock.h";

const std::vector<Row>& table() {
    // The app's layers over the ports, from the top down.
    static const std::vector<Row> rows = {
        // The app wires the adapters (services/, host/) into the app.
        {"app/", {""}, {}},
        {"scenes/", {"dialogs/", "widgets/", "backend/", "model/", "platform/", "engine/"}, {}},
        {"dialogs/", {"widgets/", "backend/", "model/", "platform/", "engine/"}, {}},
        {"widgets/", {"backend/", "model/", "platform/", "engine/"}, {}},
        // The services use the main-thread queue and the clock of the engine's core. Their headers
        // do not include the local store's: only .cpp files of the two reach each other.
        {"backend/", {"model/", "platform/", kMainThreadQueue, kClock, "engine/core/Ref"}, {},
         {"model/DataManager.h"}},
        // Records: helpers and the contract's snapshots and values; no engine, no bridge to the
        // host, no service.
        {"model/",
         {"platform/", "backend/contract/"},
         {"platform/host/", "platform/QuorbHelper.h", "platform/NativeLaunchersHelper.h",
          "platform/CallbackSlot.h", "model/DataManager.h"}},
        // The local store and the services call each other, from their .cpp files.
        {"model/DataManager.cpp",
         {"platform/", "backend/", "engine/core/KeyValueStore.h", kMainThreadQueue, kClock},
         {}},
        {"platform/", {"engine/"}, {}},
        // The host port and the share address, which the hosts build too: nothing but themselves.
        {"platform/host/", {}, {}},
        // The host callbacks write the local store.
        {"platform/QuorbHelper.cpp", {"engine/", "model/DataManager.h"}, {}},
        // The ports and their adapters.
        {"backend/contract/", {}, {}},
        {"services/", {"backend/contract/"}, {"services/remote/"}},
        // The remote adapter shares a few of the embedded one's helpers.
        {"services/remote/",
         {"backend/contract/", "services/SerialExecutor.h", "services/PushKeyGenerator.h",
          "services/Json.h", "services/Random.h", "services/EmbeddedStorage.h",
          "services/EmbeddedRemoteConfig.h", "services/LocalAccountSource.h"},
         {}},
        // The desktop host's identity provider stands in for the social networks' sign-in.
        {"host/desktop/", {"platform/host/", "engine/", "services/LocalIdentityProvider.h"}, {}},
        {"host/jni/", {"platform/host/", "engine/"}, {}},
        // The server stores the same JSON tree and issues the same keys, names and tokens; it
        // reads a local identity provider's accounts from its SQLite file once.
        {"server/",
         {"backend/contract/", "services/Json.h", "services/TreeStore.h", "services/Seeder.h",
          "services/Random.h", "services/PushKeyGenerator.h", "services/Sqlite.h",
          "services/EmbeddedStorage.h"},
         {}},
        {"engine/", {}, {}},
        // The bottom layer depends on nothing of the project; every other row may include it.
        {"base/", {}, {}},
        {"tools/", {""}, {}},
    };
    return rows;
}

// Folders and files that may not reach the engine, not even through what they include.
const std::vector<std::string> kEngineFree = {
    "backend/contract/", "services/",       "server/",      "model/Category",
    "model/Discover",    "model/Faved",     "model/Group",  "model/History",
    "model/Link",        "model/LocalJson", "model/Reward", "model/SnapshotFields",
    "model/Tag",         "model/Type",      "model/User",   "base/",
};

// The folders scanned.
const std::vector<std::string> kFolders = {"app",    "scenes",   "dialogs",  "widgets", "backend",
                                           "model",  "platform", "services", "host",    "engine",
                                           "server", "tools",    "base"};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

const Row* rowOf(const std::string& file) {
    const Row* best = nullptr;
    for (const Row& row : table())
        if (startsWith(file, row.from) && (!best || row.from.size() > best->from.size()))
            best = &row;
    return best;
}

// Whether `file` (a path from the repository root) may include `included` (the same).
bool allowed(const std::string& file, const std::string& included) {
    const Row* row = rowOf(file);
    if (!row) return false;
    for (const std::string& no : row->deny)
        if (startsWith(included, no)) return false;
    const std::string own = row->from.substr(0, row->from.rfind('/') + 1);
    if (startsWith(included, own) || startsWith(included, "base/")) return true;
    if (file.ends_with(".h") || file.ends_with(".hpp"))
        for (const std::string& no : row->headerDeny)
            if (startsWith(included, no)) return false;
    for (const std::string& yes : row->allow)
        if (startsWith(included, yes)) return true;
    return false;
}

struct Include {
    int line;
    std::string path;  // from the repository root
};

const fs::path kRoot = QUORB_SOURCE_DIR;

// The quoted includes of a file. An include written relative to the file's own folder (it exists
// there and not from the root) is given from the root.
std::vector<Include> includesOf(const std::string& file) {
    static const std::regex pattern(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> found;
    std::ifstream in(kRoot / file);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        std::smatch match;
        if (!std::regex_search(text, match, pattern)) continue;
        std::string path = match[1];
        const fs::path local = fs::path(file).parent_path() / path;
        if (!fs::exists(kRoot / path) && fs::exists(kRoot / local))
            path = local.lexically_normal().generic_string();
        found.push_back({number, path});
    }
    return found;
}

std::vector<std::string> sourceFiles() {
    static const std::set<std::string> extensions = {".h", ".hpp", ".c", ".cc", ".cpp", ".inl"};
    std::vector<std::string> files;
    for (const std::string& folder : kFolders) {
        if (!fs::exists(kRoot / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder))
            if (entry.is_regular_file() && extensions.count(entry.path().extension().string()))
                files.push_back(fs::relative(entry.path(), kRoot).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Layering, TheTableSaysWhatItMeans) {
    struct Case {
        const char* file;
        const char* included;
        bool ok;
    };
    const Case cases[] = {
        {"widgets/Bubble.cpp", "backend/FirebaseData.h", true},
        {"widgets/Bubble.cpp", "dialogs/BaseDialog.h", false},
        {"scenes/HomeScene.cpp", "dialogs/BaseDialog.h", true},
        {"scenes/HomeScene.cpp", "services/EmbeddedServices.h", false},
        {"scenes/HomeScene.cpp", "host/desktop/DesktopHost.h", false},
        {"app/main.cpp", "host/desktop/DesktopHost.h", true},
        {"backend/FirebaseTags.cpp", "model/DataManager.h", true},
        {"backend/FirebaseTags.h", "model/DataManager.h", false},
        {"backend/FirebaseTags.cpp", "engine/core/Director.h", true},
        {"backend/FirebaseTags.cpp", "engine/core/Node.h", false},
        {"backend/FirebaseTags.cpp", "engine/render/Sprite.h", false},
        {"backend/FirebaseTags.cpp", "widgets/Bubble.h", false},
        {"model/User.cpp", "engine/core/Clock.h", false},
        {"model/User.cpp", "backend/BackendAccess.h", false},
        {"model/Tag.cpp", "platform/StringHelper.h", true},
        {"model/Tag.cpp", "platform/QuorbHelper.h", false},
        {"model/Tag.h", "backend/contract/Variant.h", true},
        {"model/Tag.cpp", "model/Link.h", true},
        {"model/Tag.cpp", "model/DataManager.h", false},
        {"model/DataManager.cpp", "engine/render/Image.h", false},
        {"model/DataManager.cpp", "backend/FirebaseTags.h", true},
        {"model/DataManager.cpp", "engine/core/KeyValueStore.h", true},
        {"model/DataManager.h", "backend/FirebaseTags.h", false},
        {"platform/QuorbHelper.cpp", "model/DataManager.h", true},
        {"platform/QuorbHelper.h", "model/DataManager.h", false},
        {"base/ValidationHelper.cpp", "model/Tag.h", false},
        {"base/LinkAddress.cpp", "platform/StringHelper.h", false},
        {"server/TagPage.cpp", "base/LinkAddress.h", true},
        {"engine/core/Node.cpp", "base/Utf8.h", true},
        {"platform/NativeLaunchersHelper.cpp", "engine/platform/HttpClient.h", true},
        {"backend/contract/Database.h", "backend/contract/Variant.h", true},
        {"backend/contract/Database.h", "engine/core/Ref.h", false},
        {"services/EmbeddedAuth.cpp", "backend/contract/Auth.h", true},
        {"services/EmbeddedAuth.cpp", "backend/FirebaseAuth.h", false},
        {"services/EmbeddedServices.cpp", "services/Json.h", true},
        {"services/EmbeddedServices.cpp", "services/remote/Http.h", false},
        {"services/remote/RemoteDatabase.cpp", "services/remote/Http.h", true},
        {"services/remote/RemoteDatabase.cpp", "services/Json.h", true},
        {"services/remote/RemoteDatabase.cpp", "services/EmbeddedDatabase.h", false},
        {"platform/host/ShareAddress.cpp", "platform/host/HostChannel.h", true},
        {"platform/host/ShareAddress.cpp", "engine/core/Node.h", false},
        {"platform/host/ShareAddress.cpp", "platform/StringHelper.h", false},
        {"host/desktop/DesktopHost.cpp", "services/LocalIdentityProvider.h", true},
        {"host/desktop/DesktopHost.cpp", "platform/QuorbHelper.h", false},
        {"host/desktop/DesktopHost.cpp", "services/EmbeddedDatabase.h", false},
        {"host/jni/JniChannel.cpp", "platform/host/HostChannel.h", true},
        {"host/jni/JniChannel.cpp", "services/Sqlite.h", false},
        {"engine/core/Node.cpp", "platform/Constants.h", false},
        {"server/Main.cpp", "backend/contract/Variant.h", true},
        {"server/Main.cpp", "model/Tag.h", false},
        {"server/Service.cpp", "services/Json.h", true},
        {"server/Service.cpp", "services/EmbeddedAuth.h", false},
        {"tools/quorb-db/Main.cpp", "services/TreeStore.h", true},
        {"elsewhere/File.cpp", "engine/core/Node.h", false},
        {"engine/core/KeyValueStore.cpp", "base/AtomicFile.h", true},
        {"backend/contract/DatabasePath.cpp", "base/Utf8.h", true},
        {"server/Tokens.cpp", "base/Base64.h", true},
        {"base/Percent.cpp", "base/Hex.h", true},
        {"base/Utf8.cpp", "engine/core/Ref.h", false},
        {"base/Utf8.cpp", "platform/StringHelper.h", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allowed(c.file, c.included), c.ok) << c.file << " -> " << c.included;
}

TEST(Layering, EveryIncludeFollowsTheTable) {
    const std::vector<std::string> files = sourceFiles();
    ASSERT_GT(files.size(), 100u) << "the tree was not found under " << kRoot;
    for (const std::string& file : files) {
        for (const Include& include : includesOf(file)) {
            EXPECT_TRUE(allowed(file, include.path))
                << file << ":" << include.line << ": #include \"" << include.path
                << "\" is outside the layering table";
        }
    }
}

TEST(Layering, EngineFreeFilesReachNoEngine) {
    std::map<std::string, std::vector<Include>> graph;
    for (const std::string& file : sourceFiles()) graph[file] = includesOf(file);
    for (const auto& [file, _] : graph) {
        if (std::none_of(kEngineFree.begin(), kEngineFree.end(),
                         [&](const std::string& p) { return startsWith(file, p); }))
            continue;
        // Walk what the file reaches, remembering how each file was first reached.
        std::map<std::string, std::string> via = {{file, ""}};
        std::vector<std::string> todo = {file};
        while (!todo.empty()) {
            const std::string at = todo.back();
            todo.pop_back();
            for (const Include& include : graph[at]) {
                if (via.count(include.path)) continue;
                via[include.path] = at;
                if (startsWith(include.path, "engine/")) {
                    std::string chain = include.path;
                    for (std::string step = at; !step.empty(); step = via[step])
                        chain = step + " -> " + chain;
                    ADD_FAILURE() << file << " reaches the engine: " << chain;
                    continue;
                }
                todo.push_back(include.path);
            }
        }
    }
}

}  // namespace
