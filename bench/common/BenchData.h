#pragma once

// Data folders the benchmarks share: the seed catalogue and demo tags plus 100,000 more tags, each
// with every field of a new tag, built once under build/bench/ and kept.

#include "backend/contract/Database.h"
#include "backend/contract/Variant.h"
#include "engine/core/KeyValueStore.h"
#include "model/Tag.h"
#include "services/EmbeddedServices.h"
#include "services/TreeStore.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline constexpr int kManyTags = 100000;

// build/bench/<name>: seeded, `count` more tags, `extra` tags with their links, and a device
// past its first launches (every launch goes from the splash to the home scene, with no sign-up
// offer or tutorial over it).
inline std::filesystem::path manyTagsFolder(const std::string& name,
                                            const std::vector<quorb::Tag>& extra = {},
                                            int count = kManyTags) {
    namespace fs = std::filesystem;
    using quorb::backend::Variant;
    const fs::path dir = fs::path(QUORB_ARTIFACT_DIR).parent_path() / "bench" / name;
    const fs::path done = dir / "complete";
    if (fs::exists(done)) return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The catalogue first, as the program seeds a new folder; then the extra tags through the
        // services, as the app writes them.
        quorb::services::EmbeddedOptions options(dir);
        options.seedDir = quorb::services::defaultSeedDir();
        auto app = quorb::services::createEmbeddedApp(options);
        for (const quorb::Tag& tag : extra) {
            Variant::Map map = tag.toMap();
            Variant::Map links;
            for (const quorb::Link& link : tag.links) links[link.key] = Variant(link.toMap());
            map["links"] = Variant(links);
            app->database()->getReference("/tags/" + tag.key).setValue(Variant(map)).wait();
        }
    }
    {
        quorb::services::TreeStore store(dir / "database.sqlite");
        store.begin();
        for (int i = 0; i < count; ++i) {
            quorb::Tag tag;
            tag.tag = "bench" + std::to_string(i);
            tag.ownerKey = "owner" + std::to_string(i % 5000);
            tag.enabled = true;
            char key[32];
            std::snprintf(key, sizeof key, "/tags/-Bench%010d", i);
            store.write(key, Variant(tag.toMap()));
            if (i % 20000 == 19999) {
                store.commit();
                store.begin();
            }
        }
        store.commit();
    }
    {
        ::engine::KeyValueStore store((dir / "settings.json").string());
        store.setBool("introVisited", true);
        // Past the first launches' sign-up offer and tutorials.
        store.setInteger("sessions", 5);
        store.flush();
    }
    std::ofstream(done) << "ok\n";
    return dir;
}

}  // namespace bench
