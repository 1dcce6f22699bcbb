#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

// The app's entries that a host calls to answer (the native methods of the host activity). Each
// host calls them on the app's main thread; the JNI ones are thin exported wrappers around these.
// A null string or byte array from the host is an empty optional.
//
// They are defined by the app (platform/QuorbHelper.cpp); a host only declares and calls them.

namespace engine {
class Image;
}

namespace quorb {

using HostBytes = std::optional<std::span<const unsigned char>>;
using HostText = std::optional<std::string>;

// The button the person chose in an alert; 1 is the confirm button.
void nativeAlertDialogCallback(int button);
// 1 when the device is online.
void nativeInternetConnection(int online);
// The logo drawn in the four requested colours, as an encoded picture.
void nativeQuorbIconSVGCallback(const HostBytes& picture);
// The same answer as pixels, from a host in the app's own process (nothing to encode or decode on
// the way); null when the logo could not be drawn.
void nativeQuorbIconPicture(std::unique_ptr<engine::Image> picture);
// The picked and cropped picture, encoded; none when the person cancelled.
void nativeCroppedTagImageCallback(const HostBytes& picture);
// The height of the on-screen keyboard, in pixels.
void nativeKeyboardHeight(int height);
// The text on the clipboard.
void nativeGetClipboardCallback(const HostText& text);
// A tag name to search for (from a shared address, for one).
void nativePerformSearch(const HostText& name);
// The colour the person chose, as #RRGGBB.
void nativeTagImageColorCallback(const HostText& colour);

// The answers of the three sign-in screens: the provider's token(s), or the token "failed" when the
// sign-in failed or was cancelled. A null token does nothing.
void authFacebookCallback(const HostText& accessToken);
void authTwitterCallback(const HostText& token, const HostText& secret);
void authGoogleCallback(const HostText& idToken);

}  // namespace quorb
