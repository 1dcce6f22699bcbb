package org.quorb.test;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.quorb.app.QuorbActivity;

// The test's host: it records what the library asks, answers the texts and the country, serves
// the build's asset folder (the system property quorb.assets) as its packed assets, and throws
// from one method ("vibratePhone"). Log lines and asset reads are kept apart from the calls.
public class RecordingHost implements QuorbActivity.Host {
    public final List<String> calls = Collections.synchronizedList(new ArrayList<>());
    public final List<String> logLines = Collections.synchronizedList(new ArrayList<>());
    public final List<String> assetReads = Collections.synchronizedList(new ArrayList<>());
    private final Path assets = Paths.get(System.getProperty("quorb.assets", "."));

    private Path asset(String path) {
        Path file = assets.resolve(path).normalize();
        return file.startsWith(assets) && Files.isRegularFile(file) ? file : null;
    }
    public boolean hasAsset(String path) { return asset(path) != null; }
    public byte[] readAsset(String path) {
        assetReads.add(path);
        try {
            Path file = asset(path);
            return file == null ? null : Files.readAllBytes(file);
        } catch (IOException e) {
            return null;
        }
    }

    public boolean isTablet() { calls.add("isTablet"); return true; }
    public String getLocalizedString(String key) {
        if (key.equals("home_title"))
            return "Accueil \u00e9\u20ac \ud83d\ude00";
        return null;
    }
    public String getAppLanguage() { return "fr"; }
    public void setAppLanguage(String language) { calls.add("language|" + language); }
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
