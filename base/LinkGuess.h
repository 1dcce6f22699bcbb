#pragma once

#include <string>

namespace quorb {

// What the edit link dialog makes of a typed or pasted link: the text to store and the kind of
// link it names, from the forms people paste ("  hello@luna.fr. ", "Luna <hello@luna.fr>",
// "mailto:...", "tel:+33 6 12 34 56 78", "(555) 123-4567", "sms:..."). Plain texts, no state.
struct LinkGuess {
    // The text to store: white space (no-break and other Unicode spaces included) and trailing
    // dots trimmed; "Name <address>" as the address; "mailto:" dropped in front of a plain mail
    // address (kept with its query); "tel:" dropped; a phone number as "+" and digits, with its
    // extension written " ext. N"; "sms:" kept in front of the number it now holds.
    std::string text;
    // The connection filter for the type picker: "mail", "phone", "profile", or "" for a web
    // address.
    std::string filter;
    // Whether the catalogue is asked for the network (detectType on the lower-cased text): for
    // a web or app address (with a scheme, one the web-address check knows, which takes most mail
    // addresses, or a host and a path), and for a text whose scheme names its kind.
    bool detect = false;

    static LinkGuess of(const std::string& typed);

    // A phone number as written: an optional "+", digits, and as separators blanks (no-break ones
    // too), dots, dashes, slashes and brackets, a "(0)" beside a country code being dropped; then
    // at most an extension ("ext. 12", "x12", "#12", ",12", ";ext=12"). `number` is "+" and
    // digits, empty when the text is no phone number (fewer than 3 digits, or anything else in
    // it).
    struct Phone {
        std::string number;
        std::string extension;
    };
    static Phone phone(const std::string& text);
    // A phone number as written, of at least 4 digits (3 are a short number, or the start of one).
    static bool isPhoneNumber(const std::string& text);

    // The text without the white space around it (ASCII, no-break, narrow no-break, figure and
    // zero-width spaces, the byte-order mark).
    static std::string trim(const std::string& text);
};

}  // namespace quorb
