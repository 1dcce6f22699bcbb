#include "platform/DeploymentSettings.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <utility>
#include <mutex>

namespace quorb {

namespace {

struct Installed {
    std::mutex mutex;
    DeploymentSettings settings;
};

Installed& installed() {
    static Installed i;
    return i;
}

}  // namespace

DeploymentSettings DeploymentSettings::current() {
    std::lock_guard lock(installed().mutex);
    return installed().settings;
}

void DeploymentSettings::install(DeploymentSettings settings) {
    std::lock_guard lock(installed().mutex);
    installed().settings = std::move(settings);
}

DeploymentSettings DeploymentSettings::fromFile(const std::filesystem::path& path,
                                                DeploymentSettings defaults, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path.string() + ": " + why;
        return defaults;
    };
    std::error_code ec;
    // A folder opens as a stream and then fails at the first read.
    if (std::filesystem::is_directory(path, ec)) return fail("is a folder, not a settings file");
    std::ifstream in(path);
    if (!in) return fail("cannot be read");
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    } catch (const std::exception&) {
        return fail("cannot be read");
    }
    if (json.is_discarded() || !json.is_object()) return fail("not a JSON object");
    DeploymentSettings read = defaults;
    const std::pair<const char*, std::string DeploymentSettings::*> fields[] = {
        {"dynamicLinkAddress", &DeploymentSettings::dynamicLinkAddress},
        {"shareBaseAddress", &DeploymentSettings::shareBaseAddress},
        {"storageBucketHost", &DeploymentSettings::storageBucketHost},
        {"twitterDomain", &DeploymentSettings::twitterDomain},
        {"instagramDomain", &DeploymentSettings::instagramDomain},
    };
    for (const auto& [key, field] : fields) {
        auto it = json.find(key);
        if (it == json.end()) continue;
        if (!it->is_string()) return fail(std::string("\"") + key + "\" is not a text");
        read.*field = it->get<std::string>();
    }
    return read;
}

DeploymentSettings DeploymentSettings::fromArguments(const std::vector<std::string>& arguments,
                                                     DeploymentSettings defaults) {
    const std::string dynamicLink = "--dynamic-link=";
    for (const std::string& argument : arguments) {
        if (argument.rfind(dynamicLink, 0) == 0)
            defaults.dynamicLinkAddress = argument.substr(dynamicLink.size());
    }
    return defaults;
}

}  // namespace quorb
