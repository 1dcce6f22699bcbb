package org.quorb.test;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.quorb.app.QuorbActivity;

// The test's host: it records what the library asks, answers the texts and the country, and
// throws from one method ("vibratePhone"). Log lines are kept apart from the calls.
public class RecordingHost implements QuorbActivity.Host {
    public final List<String> calls = Collections.synchronizedList(new ArrayList<>());
    public final List<String> logLines = Collections.synchronizedList(new ArrayList<>());

    public boolean isTablet() { calls.add("isTablet"); return true; }
    public String getLocalizedString(String key) {
        if (key.equals("home_title"))
            return "Accueil \u00e9\u20ac \ud83d\ude00";
        return null;
    }
    public String getUserCountry() {
        calls.add("country|" + Thread.currentThread().getName());
        return "FR";
    }
    public void showToast(String text) { calls.add("toast|" + text); }
    public void showAlertDialog(String title, String message, String confirm) {
        calls.add("alert|" + title + "|" + message + "|" + confirm);
    }
    public void shareTag(String name) { calls.add("share|" + name); }
    public void saveClipboardText(String text) { calls.add("clipboard|" + text); }
    public void getClipboardText() { calls.add("clipboard?"); }
    public void launchNativeUrl(String link, String nativeLink) {
        calls.add("launch|" + link + "|" + nativeLink);
    }
    public void generateQuorbSVG(String c1, String c2, String c3, String c4) {
        calls.add("logo|" + c1 + c2 + c3 + c4);
    }
    public void getTagImageCropped() { calls.add("crop"); }
    public void selectColorNative(String colour) { calls.add("colour|" + colour); }
    public void hasInternetConnection() { calls.add("internet?"); }
    public void authWithFacebook() { calls.add("facebook"); }
    public void authWithTwitter() { calls.add("twitter"); }
    public void authWithGoogle() { calls.add("google"); }
    public void sendFeedback() { calls.add("feedback"); }
    public void rateApp() { calls.add("rate"); }
    public void offersSendEmail() { calls.add("offers"); }
    public void vibratePhone() { throw new IllegalStateException("no vibrator here"); }
    public void showExitToast() { calls.add("exit toast"); }
    public void logMessage(String level, String tag, String message) {
        logLines.add(level + "|" + tag + "|" + message);
    }
}
