package org.quorb.test;

// A host class that lacks some methods ("isTablet", "authWithTwitter", "logMessage") and has one
// under the wrong signature ("saveClipboardText"): the library's calls of those must give their
// neutral answers.
public class IncompleteHost {
    public static int wrongClipboardCalls = 0;

    public static void saveClipboardText(int notAString) {
        wrongClipboardCalls++;
    }

    public static void authWithGoogle() {}
}
