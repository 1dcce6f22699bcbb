/*
 * Turns command-line arguments into host settings by walking them in order over a given set of
 * defaults, so a later option overrides an earlier one and an unknown argument changes nothing.
 */
#include "host/desktop/DesktopHostSettings.h"

#include <charconv>

namespace quorb {

namespace {

// Matches only the "--name=value" form and leaves value alone otherwise. "--country=" does match
// and gives an empty value, which replaces the default.
bool optionValue(const std::string& argument, const std::string& name, std::string& value) {
    const std::string prefix = "--" + name + "=";
    if (argument.rfind(prefix, 0) != 0) return false;
    value = argument.substr(prefix.size());
    return true;
}

}  // namespace

DesktopHostSettings DesktopHostSettings::fromArguments(const std::vector<std::string>& arguments) {
    return fromArguments(arguments, DesktopHostSettings());
}

DesktopHostSettings DesktopHostSettings::fromArguments(const std::vector<std::string>& arguments,
                                                       DesktopHostSettings settings) {
    for (const auto& argument : arguments) {
        std::string value;
        if (argument == "--offline") {
            settings.offline = true;
        } else if (argument == "--tablet") {
            settings.tablet = true;
        } else if (optionValue(argument, "language", value)) {
            settings.language = value;
        } else if (optionValue(argument, "country", value)) {
            settings.country = value;
        } else if (optionValue(argument, "pick-picture", value)) {
            settings.pickedPicture = value;
        } else if (optionValue(argument, "share-base", value)) {
            settings.shareBaseAddress = value;
        } else if (optionValue(argument, "keyboard-height", value)) {
            int height = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), height);
            // The whole text must be a number: "12px" stops before the end, "-5" is below zero and
            // a number too big for an int sets error, so each of them keeps the earlier height.
            if (error == std::errc() && end == value.data() + value.size() && height >= 0)
                settings.keyboardHeight = height;
        }
    }
    return settings;
}

}  // namespace quorb
