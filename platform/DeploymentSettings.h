#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorb {

// The values that differ between deployments of the app and are nobody's to build in: the
// address of the dynamic-link service that wraps a link before the host opens it, the address
// under which tags are shared, the host name of the file storage bucket, and the web domains in
// which Twitter and Instagram account names are looked for.
//
// One process-wide copy, installed by the process's start (the desktop main from a config file
// and its flags, a test) and read where it is used. Until something is installed every value is
// empty, which means "no such service": links are opened as they are.
struct DeploymentSettings {
    // The dynamic-link host's https address followed by "/?efr=1&link=", for example
    // "https://links.example/?efr=1&link="; the wrapped address is appended to it as it is.
    std::string dynamicLinkAddress;
    // The https address of the site under which tags are published, ending in "/"; a tag's share
    // address is this followed by its name.
    std::string shareBaseAddress;
    // The host name in every download address of the file storage bucket; empty takes the
    // services' own.
    std::string storageBucketHost;
    // Empty keeps NativeLaunchersHelper's defaults.
    std::string twitterDomain;
    std::string instagramDomain;

    // The installed settings (a copy). Thread-safe.
    static DeploymentSettings current();
    // Replaces the installed settings. Thread-safe.
    static void install(DeploymentSettings settings);

    // `defaults` with the values of a JSON object file: {"dynamicLinkAddress": "...",
    // "shareBaseAddress": "...", "storageBucketHost": "...", "twitterDomain": "...",
    // "instagramDomain": "..."}. Keys that are absent keep their default; a file that cannot be
    // read or parsed, or a key whose value is not a text, leaves `defaults` unchanged and sets `error` (when given) to why.
    static DeploymentSettings fromFile(const std::filesystem::path& path,
                                       DeploymentSettings defaults, std::string* error = nullptr);
    // `defaults` with the values of the flags among `arguments`: --dynamic-link=ADDRESS. Other
    // arguments are left to their readers.
    static DeploymentSettings fromArguments(const std::vector<std::string>& arguments,
                                            DeploymentSettings defaults);
};

}  // namespace quorb
