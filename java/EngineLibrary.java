import java.io.File;

/**
 * Finds the engine's native library for the host classes: the one beside the jar (or classes
 * folder) they came from, built with them, else the one java.library.path names. Files shipped
 * beside the jar (the viewer's studio package) are found the same way.
 */
final class EngineLibrary {
    static final String NAME = "Quenbridge";

    private EngineLibrary() {
    }

    /**
     * Loads the library once; a second call does nothing. Throws UnsatisfiedLinkError with one
     * line saying where it looked when no copy loads.
     */
    static synchronized void load() {
        File beside = besideCode(System.mapLibraryName(NAME));
        if (beside != null && beside.isFile()) {
            System.load(beside.getAbsolutePath());
            return;
        }
        try {
            System.loadLibrary(NAME);
        } catch (UnsatisfiedLinkError e) {
            File folder = besideCode("");
            throw new UnsatisfiedLinkError(System.mapLibraryName(NAME) + " is neither in "
                    + (folder == null ? "the folder of the viewer's jar" : folder.getPath())
                    + " nor on java.library.path (" + System.getProperty("java.library.path", "") + ")");
        }
    }

    /** The file of that name in the folder of the jar (or classes folder) of these classes, or null. */
    static File besideCode(String name) {
        try {
            File code = new File(EngineLibrary.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            File folder = code.isDirectory() ? code : code.getParentFile();
            return folder == null ? null : new File(folder, name);
        } catch (Exception e) {
            return null;
        }
    }
}
