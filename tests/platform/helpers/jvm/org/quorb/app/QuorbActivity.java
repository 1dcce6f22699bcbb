package org.quorb.app;

import java.util.ArrayList;
import java.util.List;

// A host activity for the bridge test: it implements some of the host methods, lacks others
// ("isTablet", "hasInternetConnection"), has one under the wrong signature ("saveClipboardText")
// and one that throws ("vibratePhone"). What the app asks is recorded in `calls`.
public class QuorbActivity {
    public static final List<String> calls = new ArrayList<>();

    public static void showAlertDialog(String title, String message, String confirm) {
        calls.add("alert|" + title + "|" + message + "|" + confirm);
    }

    public static void showToast(String text) {
        calls.add("toast|" + text);
    }

    public static void launchNativeUrl(String link, String nativeLink) {
        calls.add("launch|" + link + "|" + nativeLink);
    }

    public static void selectColorNative(String colour) {
        calls.add("colour|" + colour);
    }

    public static void getTagImageCropped() {
        calls.add("crop");
    }

    public static void authWithGoogle() {
        calls.add("google");
    }

    public static String getLocalizedString(String key) {
        if (key.equals("home_title"))
            return "Accueil \u00e9\u20ac \ud83d\ude00";
        return null;
    }

    public static String getUserCountry() {
        calls.add("country|" + Thread.currentThread().getName());
        return "FR";
    }

    public static void vibratePhone() {
        throw new IllegalStateException("no vibrator here");
    }

    public static void saveClipboardText(int notAString) {
        calls.add("wrong clipboard method");
    }

    public static native void nativeAlertDialogCallback(int button);
    public static native void nativeInternetConnection(int online);
    public static native void nativeQuorbIconSVGCallback(byte[] picture);
    public static native void nativeCroppedTagImageCallback(byte[] picture);
    public static native void nativeKeyboardHeight(int height);
    public static native void nativeGetClipboardCallback(String text);
    public static native void nativePerformSearch(String name);
    public static native void nativeTagImageColorCallback(String colour);
    public static native void authFacebookCallback(String token);
    public static native void authTwitterCallback(String token, String secret);
    public static native void authGoogleCallback(String token);
}
