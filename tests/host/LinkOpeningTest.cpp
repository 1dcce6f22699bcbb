// Opening a link when the system's opener cannot: the person sees the host's toast, the terminal
// gets one line, and the opener's process is reaped.

#include "support/AppHarness.h"

#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopOverlay.h"
#include "platform/QuorbHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorb::testing {
namespace {

namespace fs = std::filesystem;

// A PATH holding only an "xdg-open" that writes its process id to a file, complains on both
// output streams as a real one does, and exits with the given status (none: no opener at all).
class FakeOpener {
public:
    FakeOpener(const fs::path& dir, int exitStatus, bool installed) : _dir(dir) {
        fs::create_directories(dir);
        if (installed) {
            const fs::path script = dir / "xdg-open";
            std::ofstream(script) << "#!/bin/sh\necho $$ > '" << pidFile().string() << "'\n"
                                  << "echo 'xdg-open: no method available for opening' >&2\n"
                                  << "echo 'gio: not supported' >&2\necho out\nexit " << exitStatus
                                  << "\n";
            fs::permissions(script, fs::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        _oldPath = path ? path : "";
        ::setenv("PATH", dir.c_str(), 1);
    }
    ~FakeOpener() { ::setenv("PATH", _oldPath.c_str(), 1); }

    fs::path pidFile() const { return _dir / "pid"; }
    // The opener's process id once it has run, else 0.
    int pid() const {
        std::ifstream in(pidFile());
        int pid = 0;
        in >> pid;
        return pid;
    }

private:
    fs::path _dir;
    std::string _oldPath;
};

// Whether the process still exists, as a zombie included.
bool processExists(int pid) { return pid > 0 && fs::exists("/proc/" + std::to_string(pid)); }

TEST(LinkOpening, AnOpenerThatFailsShowsTheToastAndIsReaped) {
    struct Case {
        const char* what;
        int exitStatus;
        bool installed;
        bool toast;
    } cases[] = {
        {"opener exits 1", 1, true, true},
        {"no opener installed", 0, false, true},
        {"opener opens it", 0, true, false},
    };
    AppHarness app;
    ASSERT_TRUE(app.waitPastSplash());
    const std::string failed = QuorbHelper::getLocalizedString("dialog_edit_link_test_failed");
    ASSERT_EQ(failed, "This link cannot be opened");
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeOpener opener(app.dataDir() / ("opener" + std::to_string(run++)), c.exitStatus,
                          c.installed);
        ::testing::internal::CaptureStderr();
        QuorbHelper::launchNativeURL("tel:+442012345678", "");
        const bool ended = app.advanceUntil(
            [&] {
                return !app.host().overlay().toastText().empty() ||
                       (c.installed && opener.pid() > 0 && !processExists(opener.pid()));
            },
            10.0);
        app.advanceSeconds(0.3);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);

        EXPECT_EQ(app.host().overlay().toastText(), c.toast ? failed : "");
        if (c.installed) {
            EXPECT_GT(opener.pid(), 0) << "the opener ran";
            EXPECT_FALSE(processExists(opener.pid())) << "reaped, not left a zombie";
        }
        // One line that names the scheme, not the number; nothing of the opener's own output.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.toast ? 1 : 0) << errors;
        EXPECT_EQ(errors.find("2012345678"), std::string::npos) << errors;
        if (c.toast) {
            EXPECT_NE(errors.find("cannot open the tel: address"), std::string::npos);
        }
        app.advanceSeconds(DesktopOverlay::kToastTotalSeconds + 0.5);
    }
}

}  // namespace
}  // namespace quorb::testing
