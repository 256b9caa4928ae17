import java.awt.AWTError;
import java.awt.BorderLayout;
import java.awt.CheckboxMenuItem;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.GridBagConstraints;
import java.awt.GridBagLayout;
import java.awt.HeadlessException;
import java.awt.KeyEventDispatcher;
import java.awt.KeyboardFocusManager;
import java.awt.Menu;
import java.awt.MenuBar;
import java.awt.MenuItem;
import java.awt.MenuShortcut;
import java.awt.Panel;
import java.awt.event.FocusAdapter;
import java.awt.event.FocusEvent;
import java.awt.event.KeyAdapter;
import java.awt.event.KeyEvent;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.io.File;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.atomic.AtomicBoolean;
import javax.swing.JFileChooser;
import javax.swing.filechooser.FileNameExtensionFilter;

/**
 * A small window around the engine: opens the model named on the command line, lit by the
 * environment package named after it, or by the studio package beside the viewer's jar. The
 * control panel at the foot of the view is shown (View menu or P hides it); the mouse and keys
 * are listed in HELP. Each load's result has its own status line, also written to standard
 * output.
 *
 * Usage: Viewer [model] [environment package]
 *
 * Without a display it prints one line saying why and exits with NO_WINDOW; a launcher that
 * then does something else names it in the system property "quenbridge.noWindow". Without the
 * engine library (beside the jar, else on java.library.path) it prints one line and exits with
 * NO_ENGINE.
 */
public class Viewer {
    static final int NO_WINDOW = 3;
    static final int NO_ENGINE = 4;
    static final String HELP = "Left drag: turn · right drag: turn the lighting · middle drag (or shift+left): pan"
            + " · ctrl+left drag: closer/farther";
    static final String HELP_KEYS = "Wheel: zoom · double-click or R: reset · O: open model · E: environment"
            + " · P: control panel (its buttons: reset, navigation modes, zoom)";
    static final String STUDIO_PACKAGE = "studio.env";
    static final String PACKAGE_EXTENSION = "env";

    private final Frame mFrame;
    private final ViewEngineCanvas mCanvas;
    private final StatusLine mHelp = new StatusLine();
    private final StatusLine mHelpKeys = new StatusLine();
    private final StatusLine mModelStatus = new StatusLine();
    private final StatusLine mEnvironmentStatus = new StatusLine();
    private final CheckboxMenuItem mPanelItem = new CheckboxMenuItem("Control panel", true);
    // The package that lit the model last (a failed load falls back to it), null before any.
    private volatile String mLighting;
    // The model shown (the last that loaded), null before any; the open dialog starts in its folder.
    private volatile String mModel;
    // The folder the open dialog was last left in, null before it was used.
    private File mLastFolder;
    // The key (O or E) pressed on the canvas whose release opens its dialog; VK_UNDEFINED when none.
    private int mOpeningKey = KeyEvent.VK_UNDEFINED;

    public static void main(String[] args) {
        Viewer viewer;
        try {
            viewer = new Viewer();
        } catch (HeadlessException | AWTError e) {
            String reason = e.getMessage() == null || e.getMessage().isEmpty() || e instanceof HeadlessException
                    ? "no display: DISPLAY is not set" : e.getMessage().trim();
            // The toolkit's sentence ends in a full stop; here it sits inside a sentence.
            if (reason.endsWith("."))
                reason = reason.substring(0, reason.length() - 1);
            String instead = System.getProperty("quenbridge.noWindow", "");
            System.err.println("quenbridge viewer: cannot open a window (" + reason + ")"
                    + (instead.isEmpty() ? "" : ", so " + instead));
            System.exit(NO_WINDOW);
            return;
        } catch (UnsatisfiedLinkError e) {
            System.err.println("quenbridge viewer: cannot load the engine library: " + e.getMessage());
            System.exit(NO_ENGINE);
            return;
        }
        viewer.open();
        viewer.load(args.length > 0 ? args[0] : null, args.length > 1 ? args[1] : null);
    }

    /** Builds the window (not shown yet); throws when no display can be reached. */
    Viewer() {
        mFrame = new Frame("Quenbridge viewer");
        mCanvas = new ViewEngineCanvas(4);
        mHelp.setText(HELP);
        mHelpKeys.setText(HELP_KEYS);
    }

    ViewEngineCanvas canvas() {
        return mCanvas;
    }

    Frame frame() {
        return mFrame;
    }

    String modelStatus() {
        return mModelStatus.getText();
    }

    String environmentStatus() {
        return mEnvironmentStatus.getText();
    }

    /** The studio package shipped beside the viewer's jar (or classes folder), or null. */
    static String studioPackage() {
        File studio = EngineLibrary.besideCode(STUDIO_PACKAGE);
        return studio != null && studio.isFile() ? studio.getPath() : null;
    }

    void open() {
        MenuBar bar = new MenuBar();
        Menu file = new Menu("File");
        MenuItem open = new MenuItem("Open model...", new MenuShortcut(KeyEvent.VK_O));
        open.addActionListener(e -> chooseAndLoad(false, e.getWhen()));
        MenuItem environment = new MenuItem("Load environment package...", new MenuShortcut(KeyEvent.VK_E));
        environment.addActionListener(e -> chooseAndLoad(true, e.getWhen()));
        MenuItem quit = new MenuItem("Quit", new MenuShortcut(KeyEvent.VK_Q));
        quit.addActionListener(e -> close());
        file.add(open);
        file.add(environment);
        file.addSeparator();
        file.add(quit);
        bar.add(file);
        Menu view = new Menu("View");
        mPanelItem.setShortcut(new MenuShortcut(KeyEvent.VK_P));
        mPanelItem.addItemListener(e -> showPanel(mPanelItem.getState()));
        MenuItem reset = new MenuItem("Reset view", new MenuShortcut(KeyEvent.VK_R));
        reset.addActionListener(e -> mCanvas.resetView());
        view.add(mPanelItem);
        view.add(reset);
        bar.add(view);
        mFrame.setMenuBar(bar);

        mCanvas.addKeyListener(new KeyAdapter() {
            @Override
            public void keyPressed(KeyEvent e) {
                int key = e.getKeyCode();
                // With ctrl, alt or meta the menu's shortcut has the key.
                boolean plain = (e.getModifiersEx() & (KeyEvent.CTRL_DOWN_MASK | KeyEvent.ALT_DOWN_MASK
                        | KeyEvent.META_DOWN_MASK | KeyEvent.ALT_GRAPH_DOWN_MASK)) == 0;
                if ((key == KeyEvent.VK_E || key == KeyEvent.VK_O) && plain)
                    mOpeningKey = key;
                else if (key == KeyEvent.VK_R)
                    mCanvas.resetView();
                else if (key == KeyEvent.VK_P)
                    showPanel(!mPanelItem.getState());
            }

            // O and E open their dialog once the key is up. The toolkit queues a key's typed
            // letter before its release, so by then the letter has gone to the canvas; opened
            // at the press, the dialog could take focus first on a busy machine and the letter
            // would land in its name field.
            @Override
            public void keyReleased(KeyEvent e) {
                int key = e.getKeyCode();
                if (key == KeyEvent.VK_UNDEFINED || key != mOpeningKey)
                    return;
                mOpeningKey = KeyEvent.VK_UNDEFINED;
                long released = e.getWhen();
                EventQueue.invokeLater(() -> chooseAndLoad(key == KeyEvent.VK_E, released));
            }
        });
        // A key let go elsewhere opens nothing here.
        mCanvas.addFocusListener(new FocusAdapter() {
            @Override
            public void focusLost(FocusEvent e) {
                mOpeningKey = KeyEvent.VK_UNDEFINED;
            }
        });
        mCanvas.addMouseListener(new MouseAdapter() {
            @Override
            public void mouseClicked(MouseEvent e) {
                if (e.getClickCount() == 2 && !mCanvas.panelTakesDoubleClick(e))
                    mCanvas.resetView();
            }
        });
        mFrame.addWindowListener(new WindowAdapter() {
            @Override
            public void windowClosing(WindowEvent e) {
                close();
            }
        });
        // Lines as high as their wrapped text: a long reason or warning is shown whole.
        Panel status = new Panel(new GridBagLayout());
        GridBagConstraints row = new GridBagConstraints();
        row.gridx = 0;
        row.weightx = 1.0;
        row.fill = GridBagConstraints.HORIZONTAL;
        for (StatusLine line : new StatusLine[] {mHelp, mHelpKeys, mModelStatus, mEnvironmentStatus})
            status.add(line, row);
        mFrame.setLayout(new BorderLayout());
        mFrame.add(mCanvas, BorderLayout.CENTER);
        mFrame.add(status, BorderLayout.SOUTH);
        java.awt.Dimension screen = java.awt.Toolkit.getDefaultToolkit().getScreenSize();
        mFrame.setSize(Math.min(900, screen.width), Math.min(700, screen.height));
        mFrame.setVisible(true);
        mCanvas.requestFocus();
        if (!mCanvas.attach())
            setStatus(mModelStatus, "The engine could not start OpenGL on this display: nothing can be shown");
        mCanvas.NativeSetColouredBackdrop(true, 0.32f, 0.36f, 0.42f);
        showPanel(true);
    }

    void showPanel(boolean show) {
        mPanelItem.setState(show);
        mCanvas.NativeSetShowHUD(show);
        mCanvas.repaint();
    }

    private void close() {
        mFrame.dispose(); // the canvas detaches its engine as it leaves the window
        System.exit(0);
    }

    // Swing's chooser in its own look: the toolkit's native dialog (GTK) fills the terminal with
    // its warnings as the user types a name, and offers no choice of file kinds.
    //
    // asked is the time of the event that asked for the dialog: letters typed up to then were
    // meant for the view, and are kept out of the dialog however late the toolkit delivers them.
    private void chooseAndLoad(boolean environment, long asked) {
        JFileChooser chooser = new JFileChooser(startFolder());
        chooser.setDialogTitle(environment ? "Load environment package" : "Open model");
        FileNameExtensionFilter kinds = environment
                ? new FileNameExtensionFilter("Environment packages (*." + PACKAGE_EXTENSION + ")", PACKAGE_EXTENSION)
                : modelFilter(modelExtensions());
        if (kinds != null) {
            chooser.addChoosableFileFilter(kinds);
            chooser.setFileFilter(kinds);
        }
        KeyEventDispatcher earlier = e -> e.getID() == KeyEvent.KEY_TYPED && e.getWhen() <= asked;
        KeyboardFocusManager keys = KeyboardFocusManager.getCurrentKeyboardFocusManager();
        keys.addKeyEventDispatcher(earlier);
        int answer;
        try {
            answer = chooser.showOpenDialog(mFrame);
        } finally {
            keys.removeKeyEventDispatcher(earlier);
        }
        mLastFolder = chooser.getCurrentDirectory();
        if (answer != JFileChooser.APPROVE_OPTION || chooser.getSelectedFile() == null)
            return;
        String path = chooser.getSelectedFile().getPath();
        if (environment)
            load(null, path);
        else
            load(path, null);
    }

    /** Where the open dialog starts: the shown model's folder, else the last folder used, else the working folder. */
    File startFolder() {
        String model = mModel;
        File folder = model == null ? null : new File(model).getAbsoluteFile().getParentFile();
        if (folder != null && folder.isDirectory())
            return folder;
        if (mLastFolder != null && mLastFolder.isDirectory())
            return mLastFolder;
        return new File(System.getProperty("user.dir"));
    }

    /** The extensions of the model files the engine reads, as it lists them (lower case, no dot). */
    List<String> modelExtensions() {
        List<String> extensions = new ArrayList<>();
        int count = mCanvas.NativeNumSupportedFormats();
        for (int i = 0; i < count; ++i) {
            String extension = mCanvas.NativeGetSupportedFormat(i);
            if (extension == null)
                continue;
            extension = extension.trim().toLowerCase(Locale.ROOT);
            if (extension.startsWith("."))
                extension = extension.substring(1);
            if (!extension.isEmpty() && !extensions.contains(extension))
                extensions.add(extension);
        }
        return extensions;
    }

    /** The dialog's choice for model files, named after their kinds; null without any. */
    static FileNameExtensionFilter modelFilter(List<String> extensions) {
        if (extensions.isEmpty())
            return null;
        StringBuilder patterns = new StringBuilder();
        for (String extension : extensions)
            patterns.append(patterns.length() == 0 ? "" : " ").append("*.").append(extension);
        return new FileNameExtensionFilter("Models (" + patterns + ")", extensions.toArray(new String[0]));
    }

    /**
     * Loads the model (when given), then the environment: the package named, or before any
     * package has lit the model the studio package. Each result goes to its own status line.
     * Runs on a thread of its own, returned (the engine is busy for a load's length, and the
     * window stays responsive meanwhile).
     */
    Thread load(String model, String environment) {
        Thread loads = new Thread(() -> {
            if (model != null)
                loadModel(model);
            if (environment != null)
                loadEnvironment(environment);
            else if (mLighting == null)
                loadStudio(null);
        }, "loads");
        loads.setDaemon(true);
        loads.start();
        return loads;
    }

    private void loadModel(String path) {
        String name = new File(path).getName();
        boolean ok = runLoad(mModelStatus, "model " + name, false, () -> mCanvas.loadModel(path, new String[1]));
        if (ok) {
            mModel = path;
            mCanvas.NativeSetHUDFilenameLabel(name);
            setStatus(mModelStatus, "Loaded model " + name + warnings(path, mCanvas.NativeGetModelLoadReason()));
        } else {
            String reason = mCanvas.NativeGetModelLoadReason();
            setStatus(mModelStatus, "Could not load model " + name + (reason.isEmpty() ? "" : ": " + reason));
        }
    }

    private void loadEnvironment(String path) {
        String name = new File(path).getName();
        if (runLoad(mEnvironmentStatus, "environment " + name, true, () -> mCanvas.loadEnvironment(path))) {
            mLighting = path;
            setStatus(mEnvironmentStatus, "Loaded environment " + name);
            return;
        }
        String failed = "Could not load environment " + name + ": "
                + packageProblem(path, mCanvas.NativeGetEnvironmentLoadReason());
        if (mLighting != null) {
            // A failed load may have taken the lighting with it: the last good package again.
            if (mCanvas.loadEnvironment(mLighting)) {
                setStatus(mEnvironmentStatus, failed + "; still lit by " + new File(mLighting).getName());
                return;
            }
        }
        loadStudio(failed);
    }

    // The studio package the viewer ships, so no model is drawn black for want of light.
    private void loadStudio(String failed) {
        String studio = studioPackage();
        String prefix = failed == null ? "" : failed + "; ";
        if (studio != null && runLoad(mEnvironmentStatus, "environment " + STUDIO_PACKAGE, true,
                () -> mCanvas.loadEnvironment(studio))) {
            mLighting = studio;
            setStatus(mEnvironmentStatus, prefix + (failed == null ? "Lit by " : "lit by ") + "the viewer's studio package "
                    + STUDIO_PACKAGE);
        } else {
            setStatus(mEnvironmentStatus, prefix + (failed == null ? "The" : "the") + " viewer's studio package "
                    + STUDIO_PACKAGE + (studio == null ? " is missing" : " did not load")
                    + ": models show unlit (E loads a package)");
        }
    }

    /**
     * What a load that succeeded went on without (a texture that cannot be read, say), as the
     * engine words it, for the model's line: "" when nothing, else ", with warnings: " and the
     * warnings, each without the model's path it starts with (the line names the model).
     */
    static String warnings(String path, String reason) {
        if (reason == null || reason.isEmpty())
            return "";
        return ", with warnings: " + reason.replace(path + ": ", "");
    }

    // What the user can check about a package that did not load: the file's own problem, else
    // the engine's reason (the member or face that failed and why).
    static String packageProblem(String path, String reason) {
        File file = new File(path);
        if (!file.exists())
            return noFile(file);
        if (file.isDirectory())
            return "it is a folder, not a package";
        if (!file.isFile())
            return "it is not a regular file";
        if (!file.canRead())
            return "the file cannot be read";
        if (file.length() == 0)
            return "the file is empty";
        if (reason != null && !reason.isEmpty())
            return reason;
        return "the file is not an environment package the engine can read";
    }

    /**
     * A file that is not there, named by the path tried (absolute, so a relative path taken from an
     * unexpected working folder shows) and the first folder on the way that is missing, worded as
     * the engine words a model file that is not there.
     */
    static String noFile(File file) {
        Path tried = file.getAbsoluteFile().toPath().normalize();
        Path missing = null;
        for (Path folder = tried.getParent(); folder != null && folder.getParent() != null
                && !folder.toFile().exists(); folder = folder.getParent())
            missing = folder;
        return "there is no file " + tried + (missing == null ? "" : " (no folder " + missing + ")");
    }

    private interface Load {
        boolean run();
    }

    // Starts the load on a worker and polls its progress into the line until it ends; the
    // result is the caller's to show (after the last progress line).
    private boolean runLoad(StatusLine line, String what, boolean environment, Load load) {
        AtomicBoolean ok = new AtomicBoolean();
        Thread worker = new Thread(() -> ok.set(load.run()), "load");
        worker.start();
        while (worker.isAlive()) {
            double percent = environment ? mCanvas.NativeGetEnvironmentLoadProgress()
                                         : mCanvas.NativeGetModelLoadProgress();
            setStatus(line, String.format("Loading %s: %.0f%%", what, Math.max(0.0, percent)));
            try {
                worker.join(100);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                break;
            }
        }
        mCanvas.repaint();
        return ok.get();
    }

    private void setStatus(StatusLine line, String text) {
        if (!text.startsWith("Loading "))
            System.out.println(text);
        // Set at once (a label may be set from any thread), so the text is current when a load
        // returns; the window shows it on its next layout.
        line.setText(text);
    }
}
