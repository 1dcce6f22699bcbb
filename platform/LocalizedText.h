#pragma once

#include "platform/LocaleRules.h"

#include <cstdint>
#include <map>
#include <string>

namespace engine {
class Node;
}

namespace quorb {

// The texts a person reads, in the language the host answers in: plain texts by key, messages
// with their {placeholders} filled, counted messages in the plural form of their number, and the
// short counters and calendar dates written the way that language writes them.
//
// A counted message has one text per plural category of its language, under its key followed by
// "_one", "_many" or "_other" (dialog_stats_label1_one is "Viewed {count} time"). Main thread.
class LocalizedText {
public:
    LocalizedText() = delete;

    // The language the host's texts are in; "en" when the host does not say or answers in a
    // language the app does not ship.
    static std::string language();

    static std::string text(const std::string& key);
    // The text of `key`, or `fallback` when the strings have none (a catalogue entry added after
    // this build, say).
    static std::string textOr(const std::string& key, const std::string& fallback);
    static std::string format(const std::string& key, const locale::Arguments& arguments);
    // The message for `count` things: the form of its plural category, {count} written out, and
    // any further arguments filled too.
    static std::string count(const std::string& key, int64_t count,
                             const locale::Arguments& more = {});

    // A counter's short form (1.2K, 1,2K in French).
    static std::string shortNumber(int32_t n);
    // Seconds since 1970 as a calendar date in the device's time zone, in the language's own
    // order and month names ("Jan 4, 2027", "4 janv. 2027").
    static std::string date(int64_t secondsSince1970);
    // A picture with words in it ("res/intro/tagline1.png") as drawn for the language in use
    // (the same path under res/fr/) when the build rendered one; else the path as it is.
    static std::string picture(const std::string& path);

    // Switching the language while screens are open. Every text handed out since the last
    // switch is remembered (the key's text, or the message with its arguments); switchLanguage
    // asks the host for `language` ("" for the device's) and gives, for each remembered text, the
    // same text in the new language. relabel then rewrites every label, button title, text widget
    // and placeholder under `root` that shows one of the old texts (what a person typed stays).
    using Translation = std::map<std::string, std::string>;
    static Translation switchLanguage(const std::string& language);
    static void relabel(engine::Node* root, const Translation& translation);
    // Called by the bridge for every text the host gives out.
    static void remember(const std::string& key, const std::string& text);
};

}  // namespace quorb
