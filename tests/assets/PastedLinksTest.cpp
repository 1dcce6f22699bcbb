// Addresses as people paste them from apps and browsers, one table for the whole catalogue: the
// network the edit link dialog guesses for each, the address its bubble opens and the address
// handed to the network's own app.

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "SeedFiles.h"
#include "platform/DeploymentSettings.h"
#include "base/LinkGuess.h"
#include "base/LinkAddress.h"
#include "platform/NativeLaunchersHelper.h"
#include "base/Regex.h"
#include "platform/StringHelper.h"

using namespace quorb_test;
using nlohmann::json;

namespace {

#define NBSP "\xC2\xA0"
#define TW "twitter://user?screen_name="
#define IG "instagram://user?username="
#define WA(number) "whatsapp://send?text=Hello From Quorb!&phone=" number "&abid=" number

// One pasted address: the type it belongs to, the address the bubble opens (without a
// dynamic-link service) and the native address. "=" stands for the pasted text itself, "+" for
// "http://" followed by it.
struct Pasted {
    const char* text;
    int type;
    const char* opened;
    const char* native;
};

// clang-format off
const Pasted kPasted[] = {
    // facebook
    {"https://www.facebook.com/LunaBakery", 1, "=", "="},
    {"Https://www.facebook.com/LunaBakery", 1, "=", "="},
    {"facebook.com/profile.php?id=100064123456789", 1, "+", "="},
    {"m.facebook.com/lunabakery", 1, "+", "="},
    {"https://mobile.facebook.com/lunabakery?ref=bookmarks", 1, "=", "="},
    {"https://de-de.facebook.com/lunabakery/", 1, "=", "="},
    {"fr-fr.facebook.com/lunabakery", 1, "+", "="},
    {"https://web.facebook.com/lunabakery", 1, "=", "="},
    {"https://touch.facebook.com/lunabakery", 1, "=", "="},
    {"https://www.facebook.com/share/1AbCdEfGh/", 1, "=", "="},
    {"https://www.facebook.com/groups/123456789012345/", 1, "=", "="},
    {"https://www.facebook.com/people/Luna-Bakery/100064123456789/", 1, "=", "="},
    {"https://fb.watch/abC1dEfGhI/", 1, "=", "="},
    {"fb.me/lunabakery", 1, "+", "="},
    {"https://fb.com/lunabakery", 1, "=", "="},
    {"FACEBOOK.COM/LunaBakery", 1, "+", "="},
    // twitter
    {"https://twitter.com/LunaBakery", 2, "=", TW "lunabakery"},
    {"https://x.com/LunaBakery", 2, "=", TW "lunabakery"},
    {"x.com/lunabakery", 2, "+", TW "lunabakery"},
    {"https://x.com/LunaBakery/status/1789012345678901234?s=20", 2, "=", TW "lunabakery"},
    {"https://mobile.twitter.com/LunaBakery", 2, "=", TW "lunabakery"},
    {"www.twitter.com/lunabakery", 2, "+", TW "lunabakery"},
    {"twitter.com/LunaBakery/", 2, "+", TW "lunabakery"},
    {"Https://X.com/LunaBakery", 2, "=", TW "lunabakery"},
    {"https://www.x.com/lunabakery?lang=fr", 2, "=", TW "lunabakery"},
    {"https://m.twitter.com/lunabakery#top", 2, "=", TW "lunabakery"},
    {"https://twitter.com/intent/user?screen_name=LunaBakery", 2, "=", "="},
    {"https://x.com/i/lists/1234567890", 2, "=", "="},
    {"https://twitter.com/hashtag/bakery?src=hashtag_click", 2, "=", "="},
    // instagram
    {"https://www.instagram.com/lunabakery/", 3, "=", IG "lunabakery"},
    {"https://www.instagram.com/lunabakery?igsh=MWx2a2V4NnBvZGR4Zg==", 3, "=", IG "lunabakery"},
    {"instagram.com/luna.bakery", 3, "+", IG "luna.bakery"},
    {"www.instagram.com/luna_bakery/?hl=en", 3, "+", IG "luna_bakery"},
    {"https://m.instagram.com/lunabakery", 3, "=", IG "lunabakery"},
    {"https://instagr.am/lunabakery", 3, "=", IG "lunabakery"},
    {"Https://Instagram.com/LunaBakery", 3, "=", IG "lunabakery"},
    {"instagram.com/lunabakery#", 3, "+", IG "lunabakery"},
    {"https://www.instagram.com/p/C1a2B3c4D5e/", 3, "=", "="},
    {"https://www.instagram.com/reel/C1a2B3c4D5e/?utm_source=ig_web_copy_link", 3, "=", "="},
    {"https://www.instagram.com/stories/lunabakery/3212345678901234567/", 3, "=", "="},
    {"https://ig.me/m/lunabakery", 3, "=", "="},
    // youtube
    {"https://www.youtube.com/@LunaBakery", 4, "=", "="},
    {"youtube.com/@lunabakery", 4, "+", "="},
    {"https://youtube.com/channel/UCabcdefghijklmnopqrstuv", 4, "=", "="},
    {"https://www.youtube.com/c/LunaBakery", 4, "=", "="},
    {"https://www.youtube.com/user/lunabakery", 4, "=", "="},
    {"https://youtu.be/dQw4w9WgXcQ?si=AbCdEfGh", 4, "=", "="},
    {"youtu.be/dQw4w9WgXcQ", 4, "+", "="},
    {"https://m.youtube.com/@lunabakery", 4, "=", "="},
    {"https://music.youtube.com/channel/UCabcdefghijklmnopqrstuv", 4, "=", "="},
    {"https://youtube.com/shorts/AbCdEfGhIjK?feature=share", 4, "=", "="},
    {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s", 4, "=", "="},
    {"https://www.youtube.com/live/AbCdEfGhIjK", 4, "=", "="},
    {"https://youtube.com/playlist?list=PLabcdefghijkl", 4, "=", "="},
    // linkedin
    {"https://www.linkedin.com/in/luna-baker-123456/", 5, "=", "="},
    {"linkedin.com/in/lunabaker", 5, "+", "="},
    {"https://fr.linkedin.com/in/lunabaker", 5, "=", "="},
    {"https://uk.linkedin.com/in/lunabaker", 5, "=", "="},
    {"https://m.linkedin.com/in/lunabaker", 5, "=", "="},
    {"https://www.linkedin.com/company/luna-bakery/", 5, "=", "="},
    {"https://lnkd.in/eAbCdEf", 5, "=", "="},
    {"lnkd.in/eAbCdEf", 5, "+", "="},
    {"https://www.linkedin.com/posts/lunabaker_bread-activity-7123456789012345678-AbCd", 5, "=", "="},
    {"https://www.linkedin.com/pub/luna-baker/12/345/678", 5, "=", "="},
    {"https://www.linkedin.com/school/luna-school/", 5, "=", "="},
    {"Https://www.LinkedIn.com/in/LunaBaker", 5, "=", "="},
    // snapchat
    {"https://www.snapchat.com/add/lunabakery", 6, "=", "="},
    {"snapchat.com/add/lunabakery", 6, "+", "="},
    {"www.snapchat.com/add/lunabakery", 6, "+", "="},
    {"https://snapchat.com/t/AbCdEfGh", 6, "=", "="},
    {"https://t.snapchat.com/AbCdEfGh", 6, "=", "="},
    {"https://story.snapchat.com/s/lunabakery", 6, "=", "="},
    {"https://story.snapchat.com/p/abc-def", 6, "=", "="},
    {"https://www.snapchat.com/add/luna.bakery?share_id=AbC&locale=fr-FR", 6, "=", "="},
    {"https://www.snapchat.com/@lunabakery", 6, "=", "="},
    {"https://www.snapchat.com/discover/Luna_Bakery/1234567890", 6, "=", "="},
    {"https://www.snapchat.com/spotlight/AbCdEf", 6, "=", "="},
    {"Https://Snapchat.com/add/LunaBakery", 6, "=", "="},
    // tiktok
    {"https://www.tiktok.com/@lunabakery", 7, "=", "="},
    {"tiktok.com/@lunabakery", 7, "+", "="},
    {"https://www.tiktok.com/@lunabakery?_t=8abc&_r=1", 7, "=", "="},
    {"https://www.tiktok.com/@lunabakery?lang=fr", 7, "=", "="},
    {"https://vm.tiktok.com/ZMabcdEf/", 7, "=", "="},
    {"vm.tiktok.com/ZMabcdEf", 7, "+", "="},
    {"https://vt.tiktok.com/ZSabcdEf/", 7, "=", "="},
    {"https://www.tiktok.com/t/ZTabcdEf/", 7, "=", "="},
    {"https://m.tiktok.com/@lunabakery", 7, "=", "="},
    {"https://www.tiktok.com/@lunabakery/video/7312345678901234567", 7, "=", "="},
    {"Https://www.TikTok.com/@LunaBakery", 7, "=", "="},
    // pinterest
    {"https://www.pinterest.com/lunabakery/", 8, "=", "="},
    {"pinterest.com/lunabakery", 8, "+", "="},
    {"https://www.pinterest.fr/lunabakery/", 8, "=", "="},
    {"pinterest.fr/lunabakery", 8, "+", "="},
    {"https://pinterest.co.uk/lunabakery", 8, "=", "="},
    {"https://uk.pinterest.com/lunabakery/", 8, "=", "="},
    {"https://br.pinterest.com/lunabakery", 8, "=", "="},
    {"https://fr.pinterest.com/pin/123456789012345678/", 8, "=", "="},
    {"https://pin.it/AbCdEfGh", 8, "=", "="},
    {"https://www.pinterest.de/lunabakery/brot/", 8, "=", "="},
    {"https://www.pinterest.com.au/lunabakery/", 8, "=", "="},
    {"https://www.pinterest.ca/lunabakery", 8, "=", "="},
    // whatsapp
    {"https://wa.me/33612345678", 9, "=", WA("33612345678")},
    {"wa.me/15551234567", 9, "+", WA("15551234567")},
    {"https://wa.me/33612345678?text=Bonjour", 9, "=", WA("33612345678")},
    {"Https://Wa.me/33612345678", 9, "=", WA("33612345678")},
    {"https://api.whatsapp.com/send?phone=33612345678", 9, "=", WA("33612345678")},
    {"https://api.whatsapp.com/send/?phone=%2B33612345678&text&type=phone_number&app_absent=0", 9, "=", WA("33612345678")},
    {"https://web.whatsapp.com/send?phone=15551234567", 9, "=", WA("15551234567")},
    {"https://chat.whatsapp.com/AbCdEfGhIjKlMnOpQrStUv", 9, "=", "="},
    {"https://whatsapp.com/channel/0029VaAbCdEfGhIjKlMnOp12", 9, "=", "="},
    {"https://www.whatsapp.com/channel/0029VaAbCdEfGhIjKlMnOp12", 9, "=", "="},
    {"https://wa.me/message/ABCDEFGHIJKLM1", 9, "=", "="},
    {"https://wa.me/c/33612345678", 9, "=", "="},
    // telegram
    {"https://t.me/lunabakery", 10, "=", "="},
    {"t.me/lunabakery", 10, "+", "="},
    {"https://telegram.me/lunabakery", 10, "=", "="},
    {"https://telegram.dog/lunabakery", 10, "=", "="},
    {"https://t.me/+AbCdEfGhIjK1MmZk", 10, "=", "="},
    {"https://t.me/joinchat/AbCdEfGh", 10, "=", "="},
    {"https://t.me/s/lunabakery", 10, "=", "="},
    {"https://t.me/lunabakery/123", 10, "=", "="},
    {"https://t.me/lunabakery?start=promo", 10, "=", "="},
    {"tg://resolve?domain=lunabakery", 10, "=", "="},
    {"Https://T.me/LunaBakery", 10, "=", "="},
    // messenger
    {"https://m.me/lunabakery", 11, "=", "="},
    {"m.me/lunabakery", 11, "+", "="},
    {"http://m.me/luna.bakery", 11, "=", "="},
    {"https://m.me/lunabakery?ref=website", 11, "=", "="},
    {"https://m.me/j/AbCdEfGhIjKl/", 11, "=", "="},
    {"https://m.me/ch/AbCdEfGh/", 11, "=", "="},
    {"https://www.messenger.com/t/lunabakery", 11, "=", "="},
    {"messenger.com/t/100064123456789", 11, "+", "="},
    {"https://www.messenger.com/t/100064123456789/", 11, "=", "="},
    {"https://messenger.com/channel/lunabakery", 11, "=", "="},
    {"Https://M.me/LunaBakery", 11, "=", "="},
    // spotify
    {"https://open.spotify.com/artist/0OdUWJ0sBjDrqHygGUXeCF", 12, "=", "="},
    {"https://open.spotify.com/artist/0OdUWJ0sBjDrqHygGUXeCF?si=AbCdEf", 12, "=", "="},
    {"open.spotify.com/user/lunabakery", 12, "+", "="},
    {"https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M?si=abc", 12, "=", "="},
    {"https://open.spotify.com/intl-fr/artist/0OdUWJ0sBjDrqHygGUXeCF", 12, "=", "="},
    {"https://open.spotify.com/show/AbCdEfGhIjKl", 12, "=", "="},
    {"https://spotify.link/AbCdEfGhIjK", 12, "=", "="},
    {"https://spoti.fi/3AbCdEf", 12, "=", "="},
    {"https://podcasters.spotify.com/pod/show/lunabakery", 12, "=", "="},
    {"https://creators.spotify.com/pod/show/lunabakery", 12, "=", "="},
    {"https://artists.spotify.com/c/artist/0OdUWJ0sBjDrqHygGUXeCF", 12, "=", "="},
    {"spotify:artist:0OdUWJ0sBjDrqHygGUXeCF", 12, "=", "="},
    {"Https://Open.Spotify.com/artist/0OdUWJ0sBjDrqHygGUXeCF", 12, "=", "="},
    // soundcloud
    {"https://soundcloud.com/lunabakery", 13, "=", "="},
    {"soundcloud.com/lunabakery", 13, "+", "="},
    {"https://www.soundcloud.com/lunabakery", 13, "=", "="},
    {"https://m.soundcloud.com/lunabakery", 13, "=", "="},
    {"https://on.soundcloud.com/AbCdEfGh", 13, "=", "="},
    {"on.soundcloud.com/AbCdEfGh", 13, "+", "="},
    {"https://soundcloud.app.goo.gl/AbCdEfGh", 13, "=", "="},
    {"https://snd.sc/AbCdEf", 13, "=", "="},
    {"https://soundcloud.com/lunabakery/sets/morning", 13, "=", "="},
    {"https://soundcloud.com/lunabakery/track-one?si=abc&utm_source=clipboard", 13, "=", "="},
    {"Https://SoundCloud.com/LunaBakery", 13, "=", "="},
    // twitch
    {"https://www.twitch.tv/lunabakery", 14, "=", "="},
    {"twitch.tv/lunabakery", 14, "+", "="},
    {"www.twitch.tv/lunabakery/videos", 14, "+", "="},
    {"https://m.twitch.tv/lunabakery", 14, "=", "="},
    {"https://clips.twitch.tv/FunnyClipName-AbCdEf", 14, "=", "="},
    {"https://www.twitch.tv/videos/1234567890", 14, "=", "="},
    {"https://www.twitch.tv/lunabakery/clip/FunnyClip-AbCd", 14, "=", "="},
    {"https://twitch.tv/lunabakery?sr=a", 14, "=", "="},
    {"https://www.twitch.tv/lunabakery/about", 14, "=", "="},
    {"https://go.twitch.tv/lunabakery", 14, "=", "="},
    {"Https://Twitch.tv/LunaBakery", 14, "=", "="},
    // github
    {"https://github.com/lunabaker", 15, "=", "="},
    {"github.com/lunabaker", 15, "+", "="},
    {"github.com/httpie", 15, "+", "="},
    {"https://www.github.com/lunabaker", 15, "=", "="},
    {"https://github.com/lunabaker/recipes", 15, "=", "="},
    {"https://github.com/lunabaker/recipes/blob/main/README.md#bread", 15, "=", "="},
    {"https://github.com/lunabaker?tab=repositories", 15, "=", "="},
    {"https://github.com/orgs/luna-bakery/repositories", 15, "=", "="},
    {"https://gist.github.com/lunabaker/0123456789abcdef", 15, "=", "="},
    {"gist.github.com/lunabaker", 15, "+", "="},
    {"Https://GitHub.com/LunaBaker", 15, "=", "="},
    // reddit
    {"https://www.reddit.com/user/lunabaker", 16, "=", "="},
    {"reddit.com/u/lunabaker", 16, "+", "="},
    {"https://www.reddit.com/r/Breadit/", 16, "=", "="},
    {"https://old.reddit.com/r/Breadit", 16, "=", "="},
    {"https://new.reddit.com/user/lunabaker", 16, "=", "="},
    {"https://np.reddit.com/r/Breadit", 16, "=", "="},
    {"https://m.reddit.com/user/lunabaker", 16, "=", "="},
    {"https://sh.reddit.com/user/lunabaker", 16, "=", "="},
    {"https://redd.it/1abcdef", 16, "=", "="},
    {"https://www.reddit.com/r/Breadit/comments/1abcdef/my_loaf/", 16, "=", "="},
    {"https://www.reddit.com/r/Breadit/s/AbCdEfGh", 16, "=", "="},
    {"Https://Reddit.com/u/LunaBaker", 16, "=", "="},
    // tumblr
    {"https://lunabakery.tumblr.com", 17, "=", "="},
    {"lunabakery.tumblr.com", 17, "+", "="},
    {"https://www.tumblr.com/lunabakery", 17, "=", "="},
    {"tumblr.com/lunabakery", 17, "+", "="},
    {"https://www.tumblr.com/lunabakery/712345678901234567/fresh-bread", 17, "=", "="},
    {"https://lunabakery.tumblr.com/post/712345678901234567", 17, "=", "="},
    {"https://lunabakery.tumblr.com/?source=share", 17, "=", "="},
    {"https://at.tumblr.com/lunabakery/abc", 17, "=", "="},
    {"https://www.tumblr.com/blog/view/lunabakery", 17, "=", "="},
    {"https://tmblr.co/ZAbCdEf", 17, "=", "="},
    {"Https://LunaBakery.Tumblr.com", 17, "=", "="},
    // vimeo
    {"https://vimeo.com/lunabakery", 18, "=", "="},
    {"vimeo.com/lunabakery", 18, "+", "="},
    {"https://www.vimeo.com/lunabakery", 18, "=", "="},
    {"https://vimeo.com/123456789", 18, "=", "="},
    {"https://vimeo.com/123456789?share=copy", 18, "=", "="},
    {"https://player.vimeo.com/video/123456789", 18, "=", "="},
    {"https://vimeo.com/channels/staffpicks/123456789", 18, "=", "="},
    {"https://vimeo.com/showcase/1234567", 18, "=", "="},
    {"https://vimeo.com/user12345678", 18, "=", "="},
    {"https://vimeo.com/lunabakery/videos", 18, "=", "="},
    {"Https://Vimeo.com/LunaBakery", 18, "=", "="},
    // medium
    {"https://medium.com/@lunabaker", 19, "=", "="},
    {"medium.com/@lunabaker", 19, "+", "="},
    {"https://www.medium.com/@lunabaker", 19, "=", "="},
    {"https://lunabaker.medium.com", 19, "=", "="},
    {"https://lunabaker.medium.com/fresh-bread-every-day-0123456789ab", 19, "=", "="},
    {"https://medium.com/@lunabaker/fresh-bread-0123456789ab?source=friends_link", 19, "=", "="},
    {"https://medium.com/@lunabaker?utm_source=x", 19, "=", "="},
    {"https://medium.com/luna-bakery-journal", 19, "=", "="},
    {"https://medium.com/p/0123456789ab", 19, "=", "="},
    {"https://link.medium.com/AbCdEfGh", 19, "=", "="},
    {"Https://Medium.com/@LunaBaker", 19, "=", "="},
    // dribbble
    {"https://dribbble.com/lunabaker", 20, "=", "="},
    {"dribbble.com/lunabaker", 20, "+", "="},
    {"www.dribbble.com/lunabaker", 20, "+", "="},
    {"https://www.dribbble.com/lunabaker", 20, "=", "="},
    {"https://dribbble.com/shots/12345678-Bakery-Logo", 20, "=", "="},
    {"https://dribbble.com/shots/12345678-Bakery-Logo?utm_medium=Social_Share", 20, "=", "="},
    {"https://dribbble.com/lunabaker/shots", 20, "=", "="},
    {"https://dribbble.com/lunabaker/about", 20, "=", "="},
    {"https://dribbble.com/lunabaker?utm_source=Clipboard_Shot", 20, "=", "="},
    {"https://drbl.in/AbCdEf", 20, "=", "="},
    {"Https://Dribbble.com/LunaBaker", 20, "=", "="},
    // behance
    {"https://www.behance.net/lunabaker", 21, "=", "="},
    {"behance.net/lunabaker", 21, "+", "="},
    {"www.behance.net/lunabaker", 21, "+", "="},
    {"https://behance.net/lunabaker/projects", 21, "=", "="},
    {"https://www.behance.net/gallery/123456789/Bakery-Branding", 21, "=", "="},
    {"https://www.behance.net/gallery/123456789/Bakery-Branding?tracking_source=search", 21, "=", "="},
    {"https://www.behance.net/lunabaker/moodboards", 21, "=", "="},
    {"https://www.behance.net/lunabaker/appreciated", 21, "=", "="},
    {"https://www.behance.net/lunabaker?locale=fr_FR", 21, "=", "="},
    {"https://be.net/lunabaker", 21, "=", "="},
    {"Https://Behance.net/LunaBaker", 21, "=", "="},
    // paypal
    {"https://paypal.me/lunabakery", 22, "=", "="},
    {"paypal.me/lunabakery", 22, "+", "="},
    {"https://www.paypal.me/lunabakery/10", 22, "=", "="},
    {"https://paypal.me/lunabakery?country.x=FR&locale.x=fr_FR", 22, "=", "="},
    {"https://www.paypal.com/paypalme/lunabakery", 22, "=", "="},
    {"https://paypal.com/paypalme/lunabakery/5EUR", 22, "=", "="},
    {"https://www.paypal.com/donate/?hosted_button_id=ABCDEFGHIJKLM", 22, "=", "="},
    {"https://www.paypal.com/donate?hosted_button_id=ABCDEFGHIJKLM", 22, "=", "="},
    {"https://www.paypal.com/pools/c/8abcdEfGh", 22, "=", "="},
    {"https://www.paypal.com/ncp/payment/ABCDEFGHIJ", 22, "=", "="},
    {"https://py.pl/AbCdEf", 22, "=", "="},
    {"Https://PayPal.me/LunaBakery", 22, "=", "="},
    // etsy
    {"https://www.etsy.com/shop/LunaBakery", 23, "=", "="},
    {"etsy.com/shop/lunabakery", 23, "+", "="},
    {"https://lunabakery.etsy.com", 23, "=", "="},
    {"lunabakery.etsy.com", 23, "+", "="},
    {"https://www.etsy.com/listing/1234567890/sourdough-starter", 23, "=", "="},
    {"https://www.etsy.com/fr/shop/LunaBakery", 23, "=", "="},
    {"https://www.etsy.com/uk/listing/1234567890/sourdough", 23, "=", "="},
    {"https://www.etsy.com/shop/LunaBakery?ref=profile_header", 23, "=", "="},
    {"https://www.etsy.com/people/lunabaker", 23, "=", "="},
    {"https://etsy.me/3AbCdEf", 23, "=", "="},
    {"Https://www.Etsy.com/shop/LunaBakery", 23, "=", "="},
    // discord
    {"https://discord.gg/AbCdEf", 24, "=", "="},
    {"discord.gg/abcdef", 24, "+", "="},
    {"https://discord.gg/AbCdEf?event=123456789012345678", 24, "=", "="},
    {"https://discord.com/invite/AbCdEf", 24, "=", "="},
    {"https://discordapp.com/invite/AbCdEf", 24, "=", "="},
    {"https://ptb.discord.com/invite/AbCdEf", 24, "=", "="},
    {"https://discord.com/users/123456789012345678", 24, "=", "="},
    {"https://discordapp.com/users/123456789012345678", 24, "=", "="},
    {"https://discord.com/channels/123456789012345678/234567890123456789", 24, "=", "="},
    {"https://canary.discord.com/channels/123456789012345678/234567890123456789", 24, "=", "="},
    {"https://discord.com/servers/luna-bakery-123456789012345678", 24, "=", "="},
    {"Https://Discord.gg/AbCdEf", 24, "=", "="},
    // mail
    {"hello@lunabakery.fr", 25, "=", "mailto:hello@lunabakery.fr"},
    {"Hello@LunaBakery.fr", 25, "=", "mailto:Hello@LunaBakery.fr"},
    {"first.last@mail.lunabakery.co.uk", 25, "=", "mailto:first.last@mail.lunabakery.co.uk"},
    {"luna_baker-1@example.org", 25, "=", "mailto:luna_baker-1@example.org"},
    {"hello@lunabakery.bakery", 25, "=", "mailto:hello@lunabakery.bakery"},
    {"luna+orders@lunabakery.fr", 25, "=", "mailto:luna+orders@lunabakery.fr"},
    {"o'brien@lunabakery.ie", 25, "=", "mailto:o'brien@lunabakery.ie"},
    {"mailto:hello@lunabakery.fr", 25, "=", "="},
    {"MAILTO:hello@lunabakery.fr", 25, "=", "="},
    {"mailto:hello@lunabakery.fr?subject=Order", 25, "=", "="},
    {"mailto:hello@lunabakery.fr?subject=Cake%20order&body=Hi", 25, "=", "="},
    {"mailto:o'brien+news@lunabakery.ie?subject=Hi", 25, "=", "="},
    // gmail
    {"luna.baker@gmail.com", 26, "=", "mailto:luna.baker@gmail.com"},
    {"Luna.Baker@Gmail.com", 26, "=", "mailto:Luna.Baker@Gmail.com"},
    {"LUNABAKER@GMAIL.COM", 26, "=", "mailto:LUNABAKER@GMAIL.COM"},
    {"luna_baker99@gmail.com", 26, "=", "mailto:luna_baker99@gmail.com"},
    {"lunabaker@googlemail.com", 26, "=", "mailto:lunabaker@googlemail.com"},
    {"luna.baker+shop@gmail.com", 26, "=", "mailto:luna.baker+shop@gmail.com"},
    {"o'neil.baker@gmail.com", 26, "=", "mailto:o'neil.baker@gmail.com"},
    {"mailto:luna.baker@gmail.com", 26, "=", "="},
    {"MailTo:luna.baker@gmail.com", 26, "=", "="},
    {"mailto:luna.baker@gmail.com?subject=Hello", 26, "=", "="},
    {"mailto:lunabaker@googlemail.com?subject=Order&body=Hi", 26, "=", "="},
    // phone
    {"+33 6 12 34 56 78", 27, "=", "tel:+33612345678"},
    {"+33" NBSP "6" NBSP "12" NBSP "34" NBSP "56" NBSP "78", 27, "=", "tel:+33612345678"},
    {"0612345678", 27, "=", "tel:0612345678"},
    {"06.12.34.56.78", 27, "=", "tel:0612345678"},
    {"(555) 123-4567", 27, "=", "tel:5551234567"},
    {"+1 (555) 123-4567", 27, "=", "tel:+15551234567"},
    {"+1-555-123-4567", 27, "=", "tel:+15551234567"},
    {"020 7946 0958", 27, "=", "tel:02079460958"},
    {"+49 (0)30 1234567", 27, "=", "tel:+49301234567"},
    {"+44 20 7946 0958 ext. 123", 27, "=", "tel:+442079460958,123"},
    {"+1 555 123 4567 x89", 27, "=", "tel:+15551234567,89"},
    {"+1 555 123 4567;ext=89", 27, "=", "tel:+15551234567,89"},
    {"tel:+33612345678", 27, "=", "="},
    {"TEL:+1-555-123-4567", 27, "=", "="},
    // sms
    {"sms:+15551234567", 28, "=", "="},
    {"SMS:+15551234567", 28, "=", "="},
    {"smsto:0612345678", 28, "=", "="},
    {"smsto:+33 6 12 34 56 78", 28, "=", "="},
    {"sms:+33" NBSP "612345678", 28, "=", "="},
    {"sms:+1-555-123-4567", 28, "=", "="},
    {"sms:(555) 123-4567", 28, "=", "="},
    {"sms://+15551234567", 28, "=", "="},
    {"sms:+33612345678?body=Bonjour", 28, "=", "="},
    {"sms:+15551234567;?&body=Hi", 28, "=", "="},
    {"sms:0612345678&body=Hi", 28, "=", "="},
    // signal
    {"https://signal.me/#p/+15551234567", 29, "=", "="},
    {"http://signal.me/#p/+15551234567", 29, "=", "="},
    {"signal.me/#p/+15551234567", 29, "+", "="},
    {"https://signal.me/#p/+33612345678", 29, "=", "="},
    {"https://signal.me/#eu/AbCdEfGhIjKl", 29, "=", "="},
    {"https://signal.me/#u/AbCdEf", 29, "=", "="},
    {"https://signal.group/#CjQKIAbCdEf", 29, "=", "="},
    {"signal.group/#CjQKIAbCdEf", 29, "+", "="},
    {"sgnl://signal.me/#p/+15551234567", 29, "=", "="},
    {"sgnl://signal.group/#CjQKIAbCdEf", 29, "=", "="},
    {"Https://Signal.me/#p/+15551234567", 29, "=", "="},
    // maps
    {"https://maps.google.com/?q=Luna+Bakery+Paris", 30, "=", "="},
    {"https://maps.google.fr/maps?q=luna", 30, "=", "="},
    {"https://www.google.com/maps/place/Luna+Bakery/@48.85,2.35,17z", 30, "=", "="},
    {"https://www.google.com/maps?q=48.8566,2.3522", 30, "=", "="},
    {"https://www.google.com/maps/dir/?api=1&destination=Luna+Bakery", 30, "=", "="},
    {"https://www.google.com/maps/search/?api=1&query=Luna+Bakery", 30, "=", "="},
    {"https://www.google.fr/maps/@48.8566,2.3522,12z", 30, "=", "="},
    {"https://www.google.co.uk/maps/place/Luna+Bakery", 30, "=", "="},
    {"https://maps.app.goo.gl/AbCdEfGhIjKlMnOp9", 30, "=", "="},
    {"maps.app.goo.gl/AbCdEfGh", 30, "+", "="},
    {"https://goo.gl/maps/AbCdEfGh", 30, "=", "="},
    {"https://g.page/lunabakery?share", 30, "=", "="},
    {"Https://Maps.Google.com/?q=Luna", 30, "=", "="},
    // strava
    {"https://www.strava.com/athletes/12345678", 31, "=", "="},
    {"strava.com/athletes/12345678", 31, "+", "="},
    {"https://strava.com/athletes/12345678/", 31, "=", "="},
    {"https://www.strava.com/athletes/12345678?utm_source=share", 31, "=", "="},
    {"https://www.strava.com/athletes/12345678#interval", 31, "=", "="},
    {"https://www.strava.com/clubs/luna-runners", 31, "=", "="},
    {"https://www.strava.com/activities/9876543210", 31, "=", "="},
    {"https://www.strava.com/routes/1234567", 31, "=", "="},
    {"https://www.strava.com/segments/123456", 31, "=", "="},
    {"https://strava.app.link/AbCdEfGh", 31, "=", "="},
    {"strava.app.link/AbCdEfGh", 31, "+", "="},
    {"Https://www.Strava.com/athletes/12345678", 31, "=", "="},
    // bandcamp
    {"https://lunaband.bandcamp.com", 32, "=", "="},
    {"lunaband.bandcamp.com", 32, "+", "="},
    {"https://lunaband.bandcamp.com/album/first-loaf", 32, "=", "="},
    {"https://lunaband.bandcamp.com/track/sourdough", 32, "=", "="},
    {"https://lunaband.bandcamp.com/music", 32, "=", "="},
    {"https://lunaband.bandcamp.com/merch", 32, "=", "="},
    {"https://lunaband.bandcamp.com/?from=fanpub", 32, "=", "="},
    {"https://bandcamp.com/lunafan", 32, "=", "="},
    {"bandcamp.com/lunafan", 32, "+", "="},
    {"https://daily.bandcamp.com/features/bakery-beats", 32, "=", "="},
    {"Https://LunaBand.Bandcamp.com", 32, "=", "="},
    // patreon
    {"https://www.patreon.com/lunabakery", 34, "=", "="},
    {"patreon.com/lunabakery", 34, "+", "="},
    {"www.patreon.com/lunabakery", 34, "+", "="},
    {"https://www.patreon.com/c/lunabakery", 34, "=", "="},
    {"https://www.patreon.com/lunabakery/posts", 34, "=", "="},
    {"https://www.patreon.com/lunabakery/membership", 34, "=", "="},
    {"https://www.patreon.com/posts/fresh-bread-12345678", 34, "=", "="},
    {"https://www.patreon.com/join/lunabakery", 34, "=", "="},
    {"https://www.patreon.com/user?u=12345678", 34, "=", "="},
    {"https://patreon.com/lunabakery?utm_medium=clipboard_copy", 34, "=", "="},
    {"Https://www.Patreon.com/LunaBakery", 34, "=", "="},
};
// clang-format on

// Addresses of no network, many of them built to look like one.
const char* const kLookAlikes[] = {
    "notfacebook.com/lunabakery",
    "https://facebook.com.evil.example/lunabakery",
    "facebook.company.com/x",
    "https://x.company.com/lunabakery",
    "https://x.com.evil.example/lunabakery",
    "https://instagram.com.evil.example/lunabakery",
    "https://www.myinstagram.com/lunabakery",
    "youtube.com.evil.example/watch?v=1",
    "https://linkedin.company.com/in/x",
    "https://pinterest.com.evil.example/x",
    "https://pinterest.company.com/x",
    "wa.me.evil.example/33612345678",
    "https://whatsapp.company.com/channel/x",
    "https://t.me.evil.example/x",
    "https://tiktok.company.com/@x",
    "https://be.network/lunabaker",
    "https://redd.it.example/abc",
    "https://github.io/lunabaker",
    "https://www.spotify.com/fr/premium/",
    "https://www.paypal.com/signin",
    "https://discord.company.com/invite/x",
    "https://signal.org/download/",
    "https://www.google.com/search?q=maps",
    "https://strava.company.com/athletes/1",
    "https://www.lunabakery.fr",
    "lunabakery.fr/menu",
    "https://linktr.ee/lunabakery",
    "hello@lunabakery.fr.",
    "Luna Bakery",
    "lunabakery",
};

class PastedLinksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        json seed = loadSeed();
        for (auto& [key, type] : seed["types"].items()) {
            int id = type.value("id", 0);
            types()[id] = type;
            if (!type.value("detection", "").empty() && type.value("enabled", false))
                patterns().emplace_back(id, type.value("detection", ""));
        }
    }
    static std::map<int, json>& types() {
        static std::map<int, json> t;
        return t;
    }
    static std::vector<std::pair<int, std::string>>& patterns() {
        static std::vector<std::pair<int, std::string>> p;
        return p;
    }

    // The catalogue's guess for a text as the edit link dialog hands it over (lower-cased): the
    // last type in list order whose pattern matches. Both readings of each pattern must agree.
    static int detect(const std::string& pasted) {
        const std::string text = quorb::StringHelper::asciiLower(pasted);
        int detected = 0;
        for (const auto& [id, pattern] : patterns()) {
            bool pcre = quorb::Regex::search(pattern, text);
            bool std = std::regex_search(text, std::regex(pattern, std::regex::ECMAScript));
            EXPECT_EQ(pcre, std) << "the readings of type " << id << " differ on " << pasted;
            if (pcre) detected = id;
        }
        return detected;
    }
};

TEST_F(PastedLinksTest, EveryPastedAddressIsGuessedAsItsOwnNetwork) {
    std::map<int, std::pair<int, int>> perType;  // found, total
    for (const Pasted& p : kPasted) {
        int detected = detect(p.text);
        auto& [found, total] = perType[p.type];
        ++total;
        found += detected == p.type;
        EXPECT_EQ(detected, p.type) << p.text;
    }
    int found = 0, total = 0;
    std::string summary;
    for (const auto& [type, counts] : perType) {
        found += counts.first;
        total += counts.second;
        summary += " " + types()[type].value("network", "?") + " " + std::to_string(counts.first) +
                   "/" + std::to_string(counts.second);
        EXPECT_GE(counts.second, 10) << types()[type].value("network", "?");
    }
    std::cout << "[ detection ] " << found << "/" << total << ":" << summary << "\n";
    for (auto& [id, type] : types()) {
        if (id != 33) {
            EXPECT_TRUE(perType.count(id)) << "type " << id << " has no pasted address";
        }
    }
}

TEST_F(PastedLinksTest, BubblesOpenOneAddressWithOneSchemeAndTheAppsGetTheAccount) {
    for (const Pasted& p : kPasted) {
        SCOPED_TRACE(p.text);
        const json& type = types()[p.type];
        quorb::LinkTypeFields fields;
        fields.network = type.value("network", "");
        fields.connection = type.value("connection", "");
        fields.domain = type.value("domain", "");
        fields.extension = type.value("extension", "");
        fields.apn = type.value("android", "");
        fields.ibi = type.value("ios", "");
        fields.detection = type.value("detection", "");

        const std::string text = p.text;
        const std::string opened = quorb::LinkAddress::getLink(text, fields, "");
        std::string expected = p.opened;
        if (expected == "=") expected = text;
        if (expected == "+") expected = "http://" + text;
        EXPECT_EQ(opened, expected);
        // Whatever the table says: one scheme, and nothing glued behind the network's domain
        // that is an address of its own.
        EXPECT_FALSE(quorb::Regex::search(
            "^[a-z][a-z0-9+.-]*:(//)?([a-z][a-z0-9+.-]*://|(https?|mailto|tel|sms|smsto):)", opened,
            quorb::Regex::Flags::IgnoreCase))
            << opened;
        const std::string built = fields.extension + "://" + fields.domain + "/";
        if (!fields.domain.empty() && opened.rfind(built, 0) == 0 && text.rfind(built, 0) != 0) {
            EXPECT_FALSE(quorb::LinkAddress::hasScheme(text) ||
                         quorb::LinkAddress::isWebAddress(text, fields))
                << opened;
        }

        std::string native = "(not called)";
        quorb::NativeLaunchersHelper::getNativeLauncher(
            fields.network, text, [&](const std::string& address) { native = address; });
        EXPECT_EQ(native, std::string(p.native) == "=" ? text : std::string(p.native));
    }
}

TEST_F(PastedLinksTest, TheDialogsGuessKeepsTheNetworkOfEveryPaste) {
    for (const Pasted& p : kPasted) {
        SCOPED_TRACE(p.text);
        const std::string connection = types()[p.type].value("connection", "");
        quorb::LinkGuess guess = quorb::LinkGuess::of(p.text);
        if (guess.detect) {
            EXPECT_EQ(detect(guess.text), p.type) << guess.text;
        } else {
            // Only numbers and mail addresses the web-address check does not take go to the
            // picker unguessed, with the types of their kind offered.
            EXPECT_TRUE(connection == "phone" || connection == "mail") << connection;
            EXPECT_EQ(guess.filter, connection);
        }
        // Pasted with the white space and the full stop of a sentence around it.
        quorb::LinkGuess messy = quorb::LinkGuess::of(" " NBSP + std::string(p.text) + ". \n");
        EXPECT_EQ(messy.text, guess.text);
        EXPECT_EQ(messy.filter, guess.filter);
    }
}

TEST_F(PastedLinksTest, NoNetworkClaimsALookAlike) {
    for (const char* text : kLookAlikes) EXPECT_EQ(detect(text), 0) << text;
}

}  // namespace
