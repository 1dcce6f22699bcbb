import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;

// Starts the bridge driver from a class loader of its own, as a phone's runtime loads an app's
// classes: the system class loader, which is all a thread that native code attached can see,
// does not know the host class.
public class Launcher {
    public static void main(String[] args) throws Exception {
        URL[] classes = {new File(args[0]).toURI().toURL()};
        ClassLoader app = new URLClassLoader(classes, ClassLoader.getPlatformClassLoader());
        Class<?> driver = Class.forName("org.quorb.test.BridgeDriver", true, app);
        driver.getMethod("main", String[].class).invoke(null, (Object) new String[0]);
    }
}
