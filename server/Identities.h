#pragma once

#include "server/Pg.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorb::server {

// The profile a sign-in fills: what the provider says of the person.
struct Profile {
    std::string account;  // the person's id at the provider (the subject)
    std::string displayName;
    std::string email;
    std::string photoUrl;
    std::string phoneNumber;

    std::string toJson() const;
    static Profile fromJson(const std::string& text);
};

struct LinkedAccount {
    std::string uid;
    std::string provider;
    Profile profile;
};

// Who signs in as whom (the tables quorb_account, quorb_identity, quorb_local_token and
// quorb_identity_import, and the function quorb_link: Schema.cpp), kept in the database so that every server over it gives one person the
// same uid: an account per person (its uid), and the links from a provider's subject to it. A
// link's key is the provider id for the real providers and "local:" + provider id for the
// local identity provider, whose accounts are nobody's at the provider itself.
//
// The local identity provider (a stand-in for the providers where there are none: the desktop
// app over a local server, the tests) issues random tokens for the accounts it is asked for,
// kept here as SHA-256 hashes; it is open to anyone who reaches the server, so a deployment
// leaves it off.
class Identities {
public:
    // The uid linked to (linkKey, subject), made at the first sign-in; the profile kept is
    // replaced by this one. Two servers linking one subject at once give the same uid.
    static std::string link(pg::Connection& db, const std::string& linkKey,
                            const std::string& provider, const Profile& profile);

    static std::string localKey(const std::string& provider) { return "local:" + provider; }
    struct IssuedToken {
        std::string token;
        std::string secret;  // for Twitter, as its sign-in gives a token and a secret
    };
    static IssuedToken issueLocalToken(pg::Connection& db, const std::string& provider,
                                       const Profile& profile, std::chrono::seconds lifetime);
    enum class LocalCheck { Accepted, Unknown, Expired };
    static LocalCheck verifyLocalToken(pg::Connection& db, const std::string& provider,
                                       const std::string& token, const std::string& secret,
                                       LinkedAccount& out);
    static std::vector<Profile> localAccounts(pg::Connection& db, const std::string& provider);

    // Brings the accounts of a local identity provider's folder (its auth.sqlite, where the
    // server kept them before) into the database with their uids, once per folder; nothing
    // when the folder has none. Gives how many accounts came in.
    static int importLocalStore(pg::Connection& db, const std::filesystem::path& folder);
};

}  // namespace quorb::server
