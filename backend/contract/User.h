#pragma once

#include <string>
#include <vector>

namespace quorb::backend {

// A profile as one provider knows it.
struct UserInfo {
    std::string uid;
    std::string providerId;  // "facebook.com", "google.com", "twitter.com"
    std::string displayName;
    std::string email;
    std::string photoUrl;
    std::string phoneNumber;

    friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

// The signed-in user: the sign-in service's own identifier and profile, and one entry per
// provider the user signed in with (the first is the one used last).
class User {
public:
    User() = default;
    User(UserInfo profile, std::vector<UserInfo> providerData)
        : profile_(std::move(profile)), providerData_(std::move(providerData)) {}

    const std::string& uid() const { return profile_.uid; }
    const std::string& displayName() const { return profile_.displayName; }
    const std::string& email() const { return profile_.email; }
    const std::string& photoUrl() const { return profile_.photoUrl; }
    const std::string& phoneNumber() const { return profile_.phoneNumber; }
    const std::string& providerId() const { return profile_.providerId; }
    const std::vector<UserInfo>& providerData() const { return providerData_; }

    friend bool operator==(const User&, const User&) = default;

private:
    UserInfo profile_;
    std::vector<UserInfo> providerData_;
};

}  // namespace quorb::backend
