package org.quorb.app;

/**
 * The host side of libquorb_jni.so's bridge: the static methods the library calls and the native
 * methods through which the host answers. The library looks this class up by its name,
 * {@code org/quorb/app/QuorbActivity}, and each method by its name and signature, so an app keeps
 * both exactly as they are here. What each method does is the app's: it hands the class a
 * {@link Host} (on a phone, its activity) with {@link #start}, which then loads the library.
 *
 * <p>Threads. The library calls {@link #getUserCountry}, {@link #hasAsset}, {@link #readAsset}
 * and {@link #logMessage} from any of its threads and everything else from its main (drawing) thread. Every native method must be called
 * on that drawing thread: a host that learns an answer on its own UI thread posts it there first.
 *
 * <p>A method the class lacked would give the library a neutral answer (false, an empty text, or
 * nothing done); this class has them all and leaves the choices to the {@link Host}.
 */
public final class QuorbActivity {
    /** Everything the library asks of the platform. */
    public interface Host {
        /** Whether the device counts as a tablet; the screens take larger sizes on one. */
        boolean isTablet();

        /** The text of {@code key} in the device's language, or null when there is none. */
        String getLocalizedString(String key);

        /**
         * The language whose texts {@link #getLocalizedString} gives ("fr"), or null; the library
         * writes plurals, numbers and dates the way that language does.
         */
        String getAppLanguage();

        /**
         * The language the person chose in the app's settings ("de"), or "" to follow the
         * device's again; from now on getLocalizedString answers in it (on Android 13 and later,
         * what LocaleManager.setApplicationLocales does). The library stores the choice itself and
         * hands it over at every start.
         */
        void setAppLanguage(String language);

        /** The device's country, as a two-letter code ("FR"), or null. */
        String getUserCountry();

        /** A short notice (on Android, a toast). */
        void showToast(String text);

        /**
         * A confirmation dialog with the texts already in the device's language; the choice comes
         * back through {@link QuorbActivity#nativeAlertDialogCallback} (1: confirmed).
         */
        void showAlertDialog(String title, String message, String confirm);

        /** Opens the system share sheet for the tag of that name. */
        void shareTag(String name);

        /** Puts the text on the clipboard. */
        void saveClipboardText(String text);

        /** Reads the clipboard; the text comes back through nativeGetClipboardCallback. */
        void getClipboardText();

        /**
         * Opens a link: {@code nativeLink}, when not empty, in the app it belongs to, else (or when
         * that app is missing) {@code link} in the browser.
         */
        void launchNativeUrl(String link, String nativeLink);

        /**
         * Draws the product logo in the four colours (#RRGGBB) and answers with its encoded
         * picture (PNG) through nativeQuorbIconSVGCallback, or null.
         */
        void generateQuorbSVG(String colour1, String colour2, String colour3, String colour4);

        /** Lets the person pick and crop a picture; its PNG bytes, or null, through nativeCroppedTagImageCallback. */
        void getTagImageCropped();

        /** Lets the person choose a colour; #RRGGBB through nativeTagImageColorCallback. */
        void selectColorNative(String colour);

        /** Tests the network; the answer (1: online) through nativeInternetConnection. */
        void hasInternetConnection();

        /**
         * The sign-in screens of the three networks; each answers through its callback with the
         * network's token, or "failed".
         */
        void authWithFacebook();

        void authWithTwitter();

        void authWithGoogle();

        /** Lets the person send feedback, rate the app, or write about offers. */
        void sendFeedback();

        void rateApp();

        void offersSendEmail();

        /** A short vibration, and the notice that pressing back again leaves the app. */
        void vibratePhone();

        void showExitToast();

        /**
         * Whether the app's packed assets hold a file at this path ("medium/res/bubblebg.png",
         * "fonts/avenir-bold.ttf"; on Android, what {@code getAssets().open(path)} finds).
         */
        boolean hasAsset(String path);

        /** The whole asset at this path, or null when there is none. */
        byte[] readAsset(String path);

        /**
         * One line of the library's log: level "debug", "info", "warning" or "error" (on Android,
         * {@code android.util.Log.println} with the matching priority and the tag).
         */
        void logMessage(String level, String tag, String message);
    }

    private static volatile Host host;

    private QuorbActivity() {}

    /**
     * Hands the class its host, then loads the library (its load hook starts the app, which may
     * call the host at once). Later calls only replace the host.
     */
    public static synchronized void start(Host newHost) {
        boolean first = host == null;
        host = newHost;
        if (first)
            System.loadLibrary("quorb_jni");
    }

    // Called by the library.

    public static boolean isTablet() { return host.isTablet(); }
    public static String getLocalizedString(String key) { return host.getLocalizedString(key); }
    public static String getAppLanguage() { return host.getAppLanguage(); }
    public static void setAppLanguage(String language) { host.setAppLanguage(language); }
    public static String getUserCountry() { return host.getUserCountry(); }
    public static void showToast(String text) { host.showToast(text); }
    public static void showAlertDialog(String title, String message, String confirm) {
        host.showAlertDialog(title, message, confirm);
    }
    public static void shareTag(String name) { host.shareTag(name); }
    public static void saveClipboardText(String text) { host.saveClipboardText(text); }
    public static void getClipboardText() { host.getClipboardText(); }
    public static void launchNativeUrl(String link, String nativeLink) {
        host.launchNativeUrl(link, nativeLink);
    }
    public static void generateQuorbSVG(String colour1, String colour2, String colour3, String colour4) {
        host.generateQuorbSVG(colour1, colour2, colour3, colour4);
    }
    public static void getTagImageCropped() { host.getTagImageCropped(); }
    public static void selectColorNative(String colour) { host.selectColorNative(colour); }
    public static void hasInternetConnection() { host.hasInternetConnection(); }
    public static void authWithFacebook() { host.authWithFacebook(); }
    public static void authWithTwitter() { host.authWithTwitter(); }
    public static void authWithGoogle() { host.authWithGoogle(); }
    public static void sendFeedback() { host.sendFeedback(); }
    public static void rateApp() { host.rateApp(); }
    public static void offersSendEmail() { host.offersSendEmail(); }
    public static void vibratePhone() { host.vibratePhone(); }
    public static void showExitToast() { host.showExitToast(); }
    public static boolean hasAsset(String path) { return host.hasAsset(path); }
    public static byte[] readAsset(String path) { return host.readAsset(path); }
    public static void logMessage(String level, String tag, String message) {
        host.logMessage(level, tag, message);
    }

    // The host's answers, on the library's drawing thread.

    /** The alert's choice: 1 when the person confirmed, anything else when not. */
    public static native void nativeAlertDialogCallback(int button);
    /** 1 when the device is online, else 0. */
    public static native void nativeInternetConnection(int online);
    /** The logo picture (PNG bytes), or null. */
    public static native void nativeQuorbIconSVGCallback(byte[] picture);
    /** The cropped picture (PNG bytes), or null when the pick was cancelled. */
    public static native void nativeCroppedTagImageCallback(byte[] picture);
    /** The on-screen keyboard's height, whenever it changes (0 when it is hidden). */
    public static native void nativeKeyboardHeight(int height);
    /** The clipboard's text, or null. */
    public static native void nativeGetClipboardCallback(String text);
    /** A tag name to look up, from a link that opened the app. */
    public static native void nativePerformSearch(String name);
    /** The chosen colour (#RRGGBB), or null. */
    public static native void nativeTagImageColorCallback(String colour);
    /** The sign-in tokens, or "failed". */
    public static native void authFacebookCallback(String token);
    public static native void authTwitterCallback(String token, String secret);
    public static native void authGoogleCallback(String token);
}
