#include "platform/LocalizedText.h"

#include "platform/QuorbHelper.h"
#include "platform/StringHelper.h"

#include "engine/render/Label.h"
#include "engine/render/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

#include <ctime>
#include <deque>
#include <functional>
#include <mutex>

namespace quorb {

namespace {

// A text made from a message, a number or a date, and how to make it again in another language.
struct Shown {
    std::string text;
    std::function<std::string()> again;
};

// Tag names and numbers make the messages many; only the latest are kept.
constexpr size_t kShownMessages = 256;

struct Memory {
    std::mutex mutex;
    std::map<std::string, std::string> texts;  // key to the text given out
    std::deque<Shown> messages;
};

Memory& memory() {
    static Memory instance;
    return instance;
}

void rememberMessage(Shown shown) {
    Memory& m = memory();
    std::lock_guard lock(m.mutex);
    m.messages.push_back(std::move(shown));
    if (m.messages.size() > kShownMessages) m.messages.pop_front();
}

}  // namespace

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
    std::string text = locale::fill(QuorbHelper::getLocalizedString(key), arguments);
    rememberMessage({text, [key, arguments] { return format(key, arguments); }});
    return text;
}

std::string LocalizedText::count(const std::string& key, int64_t count,
                                 const locale::Arguments& more) {
    const locale::Plural category = locale::pluralOf(language(), count);
    std::string pattern =
        QuorbHelper::getLocalizedString(key + "_" + locale::pluralSuffix(category));
    if (pattern.empty()) pattern = QuorbHelper::getLocalizedString(key + "_other");
    locale::Arguments arguments = more;
    arguments.emplace_back("count", std::to_string(count));
    std::string text = locale::fill(pattern, arguments);
    rememberMessage({text, [key, count, more] { return LocalizedText::count(key, count, more); }});
    return text;
}

std::string LocalizedText::shortNumber(int32_t n) {
    std::string text = locale::shortNumber(language(), n);
    // Only a number with a decimal mark reads differently in another language.
    if (text.find_first_of(".,") != std::string::npos)
        rememberMessage({text, [n] { return shortNumber(n); }});
    return text;
}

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
    std::string text = locale::fill(pattern, {{"day", std::to_string(local.tm_mday)},
                                              {"month", monthName},
                                              {"year", std::to_string(local.tm_year + 1900)}});
    rememberMessage({text, [secondsSince1970] { return date(secondsSince1970); }});
    return text;
}

std::string LocalizedText::picture(const std::string& path) {
    const std::string language = LocalizedText::language();
    if (language == "en" || path.rfind("res/", 0) != 0) return path;
    const std::string drawn = "res/" + language + "/" + path.substr(4);
    return engine::Resources::instance().exists(drawn) ? drawn : path;
}

void LocalizedText::remember(const std::string& key, const std::string& text) {
    if (text.empty()) return;
    Memory& m = memory();
    std::lock_guard lock(m.mutex);
    m.texts[key] = text;
}

LocalizedText::Translation LocalizedText::switchLanguage(const std::string& language) {
    std::map<std::string, std::string> texts;
    std::deque<Shown> messages;
    {
        Memory& m = memory();
        std::lock_guard lock(m.mutex);
        texts.swap(m.texts);
        messages.swap(m.messages);
    }
    QuorbHelper::setAppLanguage(language);
    // The same old text may have come from two keys; the first one's new text is taken.
    Translation translation;
    for (const auto& [key, old] : texts) translation.emplace(old, text(key));
    for (const Shown& shown : messages) translation.emplace(shown.text, shown.again());
    return translation;
}

void LocalizedText::relabel(engine::Node* root, const Translation& translation) {
    if (!root || translation.empty()) return;
    auto translated = [&](const std::string& old) -> const std::string* {
        auto it = translation.find(old);
        return it == translation.end() || it->second.empty() ? nullptr : &it->second;
    };
    // What a person typed is not a text of the app: fields give only their placeholders.
    if (auto* field = dynamic_cast<engine::ui::TextField*>(root)) {
        if (const std::string* now = translated(field->getPlaceHolder()))
            field->setPlaceHolder(*now);
        return;
    }
    if (auto* box = dynamic_cast<engine::ui::EditBox*>(root)) {
        if (const std::string* now = translated(box->getPlaceHolder())) box->setPlaceHolder(*now);
        return;
    }
    engine::Node* skip = nullptr;
    if (auto* button = dynamic_cast<engine::ui::Button*>(root)) {
        if (!button->getTitleText().empty()) {
            if (const std::string* now = translated(button->getTitleText()))
                button->setTitleText(*now);
            skip = button->getTitleRenderer();
        }
    } else if (auto* label = dynamic_cast<engine::Label*>(root)) {
        if (const std::string* now = translated(label->getString())) label->setString(*now);
    } else if (auto* widget = dynamic_cast<engine::ui::Text*>(root)) {
        if (const std::string* now = translated(widget->getString())) widget->setString(*now);
        return;
    }
    const auto children = root->getChildren();
    for (engine::Node* child : children)
        if (child != skip) relabel(child, translation);
}

}  // namespace quorb
