package org.quorb.test;

import org.quorb.app.QuorbActivity;

// Starts the host class (the documented sample, host/jni/sample) with a recording host, which
// loads the app's JNI library into this JVM; makes the app call the host through the probe's
// natives, answers through the host class's native callbacks, and checks what arrived on either
// side. Prints one line per check and exits with the number of failed checks.
public class BridgeDriver {
    // The app's side, reached through the probe library.
    static native boolean isTablet();
    static native String localized(String key);
    static native String country();
    static native String countryFromNativeThread();
    static native void alert(String title, String message, String confirm);
    static native int alertAnswer();
    static native void vibrate();
    static native void toast(String text);
    static native void launch(String link, String nativeLink);
    static native void saveClipboard(String text);
    static native void requestInternet();
    static native void pickImage();
    static native String pickResult();
    static native void requestColour(String colour);
    static native String colourResult();
    static native void listenForTokens();
    static native String tokens();
    static native boolean signInWith(String method);
    static native String pendingSearch();
    static native float keyboardHeight();
    // Points the app's host channel at another class (a host that lacks methods), or back.
    static native void useHostClass(String className);
    static native void useStartedHost();
    static native void logLine(String level, String message);
    static native int assetSize(String path);
    static native boolean assetHasFile(String path);
    static native boolean appFontOpens();

    static int failures = 0;

    static void check(String name, Object expected, Object actual) {
        boolean ok = expected == null ? actual == null : expected.equals(actual);
        if (!ok)
            failures++;
        System.out.println((ok ? "PASS " : "FAIL ") + name + (ok ? "" : ": expected <" + expected + "> got <" + actual + ">"));
    }

    static final RecordingHost host = new RecordingHost();

    static String lastCall() {
        synchronized (host.calls) {
            return host.calls.isEmpty() ? null : host.calls.get(host.calls.size() - 1);
        }
    }

    public static void main(String[] args) {
        QuorbActivity.start(host);
        System.loadLibrary("quorb_jni_probe");

        // The native entry's line reached the host's log when the library was loaded.
        check("the load's log line", true, host.logLines.contains("debug|main|native entry: creating the application object"));
        logLine("warning", "disk full ✓");
        check("a warning reaches the host's log", "warning|probe|disk full ✓", host.logLines.get(host.logLines.size() - 1));

        // Assets come from the host's packed files, fonts included: no file path on the way.
        check("an asset through the host", (int) new java.io.File(System.getProperty("quorb.assets"), "strings/en.json").length(), assetSize("strings/en.json"));
        check("a missing asset", -1, assetSize("strings/xx.json"));
        check("packed assets have no file", false, assetHasFile("strings/en.json"));
        check("the app's font opens from the host's assets", true, appFontOpens());
        check("the font was read through the host", true, host.assetReads.contains("fonts/AvenirNext-Regular.ttf"));

        // Boolean and string results, null string result.
        check("isTablet", true, isTablet());
        check("localized text crosses as UTF-16", "Accueil \u00e9\u20ac \ud83d\ude00", localized("home_title"));
        check("null localized text is empty", "", localized("no_such_key"));
        check("country", "FR", country());
        check("country from a thread the JVM did not start", "FR", countryFromNativeThread());
        check("that thread was attached", true, lastCall() != null && lastCall().startsWith("country|") && !lastCall().equals("country|main"));

        // Arguments reach the host as the app wrote them.
        toast("Saved \u2713 \ud83d\ude00");
        check("toast text", "toast|Saved \u2713 \ud83d\ude00", lastCall());
        toast("bad \u00ff\u00fe bytes");
        check("malformed UTF-8 is replaced, not passed on", "toast|bad \ufffd\ufffd\ufffd bytes", lastCall());
        launch("https://example.com/a", "");
        check("launch arguments", "launch|https://example.com/a|", lastCall());

        saveClipboard("text");
        check("clipboard text", "clipboard|text", lastCall());
        // A throwing method is survived.
        vibrate();
        check("call after a host exception still works", "FR", country());

        // Alerts: the answer 2 reaches the callback as 0, 1 as 1.
        alert("Delete", "Sure?", "Yes");
        check("alert texts", "alert|Delete|Sure?|Yes", lastCall());
        QuorbActivity.nativeAlertDialogCallback(2);
        check("alert answer 2 gives 0", 0, alertAnswer());
        QuorbActivity.nativeAlertDialogCallback(1);
        check("alert answer 1 gives 1", 1, alertAnswer());

        // Picture pick: bytes, then null as a cancelled pick.
        pickImage();
        check("crop request", "crop", lastCall());
        QuorbActivity.nativeCroppedTagImageCallback(new byte[] {1, 2, 3, (byte) 0xFF, 0});
        check("cropped bytes", "cancelled=false size=5 bytes=1,2,3,255,0", pickResult());
        QuorbActivity.nativeCroppedTagImageCallback(new byte[0]);
        check("empty array is not a cancel", "cancelled=false size=0 bytes=", pickResult());
        QuorbActivity.nativeCroppedTagImageCallback(null);
        check("null picture is a cancel", "cancelled=true size=0 bytes=", pickResult());

        // Colour, and null colours ignored.
        requestColour("#1FBB7E");
        check("colour request", "colour|#1FBB7E", lastCall());
        QuorbActivity.nativeTagImageColorCallback("#102030");
        QuorbActivity.nativeTagImageColorCallback(null);
        check("colour answer", "#102030", colourResult());

        // Sign-in answers with their tokens; a null token does nothing.
        check("sign-in request", true, signInWith("authWithGoogle"));
        check("sign-in request reached the host", "google", lastCall());
        listenForTokens();
        QuorbActivity.authFacebookCallback("fb-token");
        QuorbActivity.authTwitterCallback("tw-token", "tw-secret");
        QuorbActivity.authGoogleCallback(null);
        QuorbActivity.authGoogleCallback("failed");
        check("tokens", "fb-token/;tw-token/tw-secret;failed/;", tokens());

        // A host class that lacks methods: neutral answers, nothing called under the wrong
        // signature.
        useHostClass("org/quorb/test/IncompleteHost");
        check("missing isTablet is false", false, isTablet());
        saveClipboard("text");
        check("wrong signature is not called", 0, IncompleteHost.wrongClipboardCalls);
        check("missing sign-in method", false, signInWith("authWithTwitter"));
        check("present sign-in method", true, signInWith("authWithGoogle"));
        check("missing country is empty", "", country());
        useStartedHost();
        check("back to the started host", true, isTablet());

        // Answers that have nowhere to go, or null, are harmless.
        requestInternet();
        check("internet request", "internet?", lastCall());
        QuorbActivity.nativeInternetConnection(1);
        QuorbActivity.nativeGetClipboardCallback(null);
        QuorbActivity.nativeGetClipboardCallback("clip");
        QuorbActivity.nativeQuorbIconSVGCallback(null);

        // A search name and the keyboard height reach the local store.
        QuorbActivity.nativePerformSearch("caf\u00e9 \ud83d\ude00");
        QuorbActivity.nativePerformSearch(null);
        QuorbActivity.nativePerformSearch("");
        check("search name waits in the local store", "caf\u00e9 \ud83d\ude00", pendingSearch());
        QuorbActivity.nativeKeyboardHeight(300);
        check("keyboard height", 300.0f, keyboardHeight());

        System.out.println(failures == 0 ? "ALL PASSED" : failures + " FAILED");
        // Returning from main lets the launcher join this thread before the process exits, so
        // the library's static objects are destroyed after a join that ThreadSanitizer sees.
        if (failures != 0)
            System.exit(1);
    }
}
