#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorb {

// What differs between the languages the app ships beyond their texts: the plural category of a
// number, the decimal mark, and how a message's {placeholders} are filled. Pure functions of the
// language code ("en", "fr", "es", "de"); an unknown code follows English.
//
// The plural rules are the CLDR cardinal rules of the four languages, restricted to the whole
// numbers the app counts with:
//   en, de: one for 1; other for everything else (0 included).
//   fr:     one for 0 and 1; many for a non-zero multiple of a million ("1 000 000 de vues");
//           other for the rest.
//   es:     one for 1; many for a non-zero multiple of a million ("1 000 000 de visitas");
//           other for the rest.
namespace locale {

enum class Plural { One, Many, Other };

// The languages the app ships texts for, in the order the settings list them.
const std::vector<std::string>& shippedLanguages();
bool isShipped(const std::string& language);

Plural pluralOf(const std::string& language, int64_t n);
// The suffix of a plural message's key for a category: "one", "many", "other".
const char* pluralSuffix(Plural category);
// The categories whose message a language needs, in a stable order.
std::vector<Plural> pluralsOf(const std::string& language);

// "." in English, "," in French, Spanish and German.
char decimalMark(const std::string& language);

// A counter's short form (1.23K) with the language's decimal mark (1,23K in French).
std::string shortNumber(const std::string& language, int32_t n);

using Arguments = std::vector<std::pair<std::string, std::string>>;

// `pattern` with every "{name}" of `arguments` replaced by its value; braces that name nothing in
// `arguments` stay as they are, and a value is never scanned again.
std::string fill(const std::string& pattern, const Arguments& arguments);

// The names of the "{name}" placeholders a pattern holds, in order of first appearance.
std::vector<std::string> placeholdersOf(const std::string& pattern);

}  // namespace locale
}  // namespace quorb
