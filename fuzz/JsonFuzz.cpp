// libFuzzer over the JSON paths: database values as the database tool and the seed files give
// them, the remote configuration's stored files, the key-value store's file, and paths typed at
// the tool. Bad input is refused with an exception of its own kind, never a crash; what is
// accepted survives a round trip.
#include "backend/contract/DatabasePath.h"
#include "engine/core/KeyValueStore.h"
#include "services/Json.h"
#include "services/TreeStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace quorb;

namespace {

services::TreeStore& store() {
    static auto* s = new services::TreeStore("/dev/shm/quorb-fuzz-json-" +
                                             std::to_string(::getpid()) + ".sqlite");
    return *s;
}

void databaseValue(const std::string& text) {
    backend::Variant value;
    try {
        value = services::parseJson(text);
    } catch (const nlohmann::json::exception&) {
        return;
    }
    const std::string dumped = services::dumpJson(value);
    if (services::dumpJson(services::parseJson(dumped)) != dumped) std::abort();
    if (services::TreeStore::validateWrite("/fuzz/v", value).empty()) {
        store().write("/fuzz/v", value);
        services::dumpJson(store().read("/fuzz/v"));
    }
    services::TreeStore::validateWrite("/", value);
}

void toolPath(const std::string& text) {
    const std::string normalized = backend::path::normalize(text);
    if (backend::path::validatePath(normalized).empty()) {
        if (backend::path::normalize(normalized) != normalized) std::abort();
        store().read(normalized);
    }
    backend::path::isValidKey(text);
}

// The key-value store reads its file by path: an in-memory file gives it one without the disk.
void keyValueFile(const std::uint8_t* data, std::size_t size) {
    int fd = ::memfd_create("kvs", MFD_CLOEXEC);
    if (fd < 0) return;
    if (::write(fd, data, size) == ssize_t(size)) {
        engine::KeyValueStore kvs("/proc/self/fd/" + std::to_string(fd));
        kvs.getInteger("sessions");
        kvs.getString("user");
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    databaseValue(text);
    toolPath(text);
    keyValueFile(data, size);
    return 0;
}
