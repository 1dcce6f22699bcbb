#include "platform/LocalizedText.h"

#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"

#include <ctime>

namespace quorb {

std::string LocalizedText::language() {
    std::string language = QuorbHelper::getAppLanguage();
    return locale::isShipped(language) ? language : "en";
}

std::string LocalizedText::text(const std::string& key) {
    return QuorbHelper::getLocalizedString(key);
}

std::string LocalizedText::textOr(const std::string& key, const std::string& fallback) {
    std::string found = QuorbHelper::getLocalizedString(key);
    return found.empty() ? fallback : found;
}

std::string LocalizedText::format(const std::string& key, const locale::Arguments& arguments) {
    return locale::fill(QuorbHelper::getLocalizedString(key), arguments);
}

std::string LocalizedText::count(const std::string& key, int64_t count,
                                 const locale::Arguments& more) {
    const locale::Plural category = locale::pluralOf(language(), count);
    std::string pattern =
        QuorbHelper::getLocalizedString(key + "_" + locale::pluralSuffix(category));
    if (pattern.empty()) pattern = QuorbHelper::getLocalizedString(key + "_other");
    locale::Arguments arguments = more;
    arguments.emplace_back("count", std::to_string(count));
    return locale::fill(pattern, arguments);
}

std::string LocalizedText::shortNumber(int32_t n) { return locale::shortNumber(language(), n); }

std::string LocalizedText::date(int64_t secondsSince1970) {
    const std::time_t when = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    if (!localtime_r(&when, &local)) return "";
    const std::vector<std::string> months =
        StringHelper::split(QuorbHelper::getLocalizedString("date_months"), ",");
    const size_t month = static_cast<size_t>(local.tm_mon);
    const std::string monthName =
        month < months.size() ? months[month] : std::to_string(local.tm_mon + 1);
    std::string pattern = QuorbHelper::getLocalizedString("date_format");
    if (pattern.empty()) pattern = "{year}-{month}-{day}";
    return locale::fill(pattern, {{"day", std::to_string(local.tm_mday)},
                                  {"month", monthName},
                                  {"year", std::to_string(local.tm_year + 1900)}});
}

}  // namespace quorb
