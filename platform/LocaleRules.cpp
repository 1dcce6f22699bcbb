#include "platform/LocaleRules.h"

#include "platform/StringHelper.h"

#include <algorithm>

namespace quorb::locale {

const std::vector<std::string>& shippedLanguages() {
    static const std::vector<std::string> languages = {"en", "fr", "es", "de"};
    return languages;
}

bool isShipped(const std::string& language) {
    const auto& all = shippedLanguages();
    return std::find(all.begin(), all.end(), language) != all.end();
}

Plural pluralOf(const std::string& language, int64_t n) {
    const int64_t i = n < 0 ? -n : n;
    if (language == "fr") {
        if (i == 0 || i == 1) return Plural::One;
        if (i % 1000000 == 0) return Plural::Many;
        return Plural::Other;
    }
    if (language == "es") {
        if (i == 1) return Plural::One;
        if (i % 1000000 == 0 && i != 0) return Plural::Many;
        return Plural::Other;
    }
    return i == 1 ? Plural::One : Plural::Other;
}

const char* pluralSuffix(Plural category) {
    switch (category) {
        case Plural::One:
            return "one";
        case Plural::Many:
            return "many";
        case Plural::Other:
            break;
    }
    return "other";
}

std::vector<Plural> pluralsOf(const std::string& language) {
    if (language == "fr" || language == "es") return {Plural::One, Plural::Many, Plural::Other};
    return {Plural::One, Plural::Other};
}

char decimalMark(const std::string& language) {
    return language == "fr" || language == "es" || language == "de" ? ',' : '.';
}

std::string shortNumber(const std::string& language, int32_t n) {
    std::string text = StringHelper::formatNumber(n);
    const char mark = decimalMark(language);
    std::replace(text.begin(), text.end(), '.', mark);
    return text;
}

std::string fill(const std::string& pattern, const Arguments& arguments) {
    std::string out;
    out.reserve(pattern.size());
    size_t at = 0;
    while (at < pattern.size()) {
        const size_t open = pattern.find('{', at);
        if (open == std::string::npos) break;
        const size_t close = pattern.find('}', open + 1);
        if (close == std::string::npos) break;
        out.append(pattern, at, open - at);
        const std::string name = pattern.substr(open + 1, close - open - 1);
        auto it = std::find_if(arguments.begin(), arguments.end(),
                               [&](const auto& a) { return a.first == name; });
        if (it != arguments.end()) {
            out += it->second;
            at = close + 1;
        } else {
            // Not a placeholder of this message: keep the brace and look on after it.
            out += '{';
            at = open + 1;
        }
    }
    out.append(pattern, at, std::string::npos);
    return out;
}

std::vector<std::string> placeholdersOf(const std::string& pattern) {
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = pattern.find('{', at)) != std::string::npos) {
        const size_t close = pattern.find('}', at + 1);
        if (close == std::string::npos) break;
        std::string name = pattern.substr(at + 1, close - at - 1);
        const bool word = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == '_';
        });
        if (word && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
        at = word ? close + 1 : at + 1;
    }
    return names;
}

}  // namespace quorb::locale
