import java.awt.Color;
import java.awt.Component;
import java.awt.Container;
import java.awt.EventQueue;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Window;
import java.awt.event.InputEvent;
import java.awt.event.KeyEvent;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.FileWriter;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.util.concurrent.atomic.AtomicReference;
import javax.swing.JDialog;
import javax.swing.JTextField;

/**
 * The viewer application as a user meets it, in a window of a private X server: what its status
 * lines say about loads that fail, the lighting it falls back to, its control panel (whose quick
 * double clicks stay its own), the fit that keeps the model clear of the panel, the pan that keeps
 * the model under the pointer, the middle button, a canvas uncovered by another window, and the
 * wheel's zoom on the model drawn in metres, and the O and E keys, whose dialogs open with an
 * empty name field however long the key is held. Prints one line per check; exits 0 when every check
 * held.
 *
 * Usage: ViewerCheck model scratch-folder
 */
public class ViewerCheck {
    private static int failures = 0;
    private static Robot robot;
    private static Viewer viewer;

    public static void main(String[] args) throws Exception {
        final String model = args[0];
        final File scratch = new File(args[1]);
        final String modelName = new File(model).getName();
        robot = new Robot();
        robot.setAutoDelay(10);

        File zero = new File(scratch, "zero.dae");
        zero.createNewFile();
        File textured = new File(scratch, "textured.obj");
        try (FileWriter out = new FileWriter(new File(scratch, "textured.mtl"))) {
            out.write("newmtl printed\nKd 1 1 1\nmap_Kd missing.png\n");
        }
        try (FileWriter out = new FileWriter(textured)) {
            out.write("mtllib textured.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                    + "usemtl printed\nf 1/1 2/2 3/3\n");
        }
        File notAPackage = new File(scratch, "notes.env");
        try (FileWriter out = new FileWriter(notAPackage)) {
            out.write("not an environment package\n");
        }

        EventQueue.invokeAndWait(() -> {
            viewer = new Viewer();
            viewer.open();
        });
        robot.waitForIdle();

        // An empty model file: the model's line says so and why, whatever the lighting does;
        // without a package named the viewer's studio package lights the view.
        viewer.load(zero.getPath(), null).join();
        String reason = viewer.canvas().NativeGetModelLoadReason();
        check("a failed model says why: " + viewer.modelStatus(), !reason.isEmpty()
                && viewer.modelStatus().equals("Could not load model zero.dae: " + reason));
        check("lit by the studio package: " + viewer.environmentStatus(),
                viewer.environmentStatus().startsWith("Lit by the viewer's studio package " + Viewer.STUDIO_PACKAGE));

        // A model whose texture is missing loads, and its line names the texture.
        viewer.load(textured.getPath(), null).join();
        check("a missing texture is named: " + viewer.modelStatus(), viewer.modelStatus().equals(
                "Loaded model textured.obj, with warnings: the texture file missing.png cannot be read"
                + " (there is no such file); drawn in its material's colour"));

        // A package that fails: its line says so and why, in the engine's words, and the model
        // stays lit by the package before.
        viewer.load(model, notAPackage.getPath()).join();
        check("the model loads: " + viewer.modelStatus(), viewer.modelStatus().equals("Loaded model " + modelName));
        check("a failed environment says why: " + viewer.environmentStatus(), viewer.environmentStatus().startsWith(
                "Could not load environment notes.env: the file is not an environment package enciphered with the"
                + " engine's archive key; still lit by"));
        viewer.canvas().resetView();
        check("the model shows lit, not black", waitFor(() -> litShare(capture()) > 0.2));

        // The control panel shows by default, and the menu's toggle hides it.
        Rectangle bar = toolBar();
        check("the control panel shows", waitFor(() -> panelShown(capture(), bar)));
        viewer.showPanel(false);
        check("the control panel hides", waitFor(() -> !panelShown(capture(), bar)));
        viewer.showPanel(true);
        check("the control panel shows again", waitFor(() -> panelShown(capture(), bar)));

        // Fitted while the panel shows, the whole model lies above it (seen with the panel hidden,
        // which does not refit); fitted without the panel, the model takes the whole view again.
        viewer.canvas().resetView();
        stableCapture();
        viewer.showPanel(false);
        int clear = lowestRow(stableCapture());
        Point canvasAt = viewer.canvas().getLocationOnScreen();
        check("the fitted model's lowest row " + clear + " lies above the panel's top " + (bar.y - canvasAt.y),
                clear >= 0 && clear < bar.y - canvasAt.y);
        viewer.canvas().resetView();
        int whole = lowestRow(stableCapture());
        check("without the panel the fit takes the whole view: lowest row " + whole, whole > clear + 20);
        viewer.showPanel(true);
        viewer.canvas().resetView();

        // Its zoom buttons move the model away and closer; its reset button puts the view back.
        robot.mouseMove(0, 0);
        BufferedImage start = stableCapture();
        final double startShare = foregroundShare(start);
        click(bar.x + 410 + 22, bar.y + 88 - 14 - 19);
        check("zoom-out button zooms out", waitFor(() -> foregroundShare(capture()) < startShare - 0.01));
        BufferedImage away = stableCapture();
        click(bar.x + 344 + 25, bar.y + 88 - 13 - 20);
        check("zoom-in button zooms in", waitFor(() -> foregroundShare(capture()) > foregroundShare(away) + 0.005));
        click(bar.x + 16 + 20, bar.y + 88 - 13 - 20);
        robot.mouseMove(0, 0);
        check("reset button resets", waitFor(() -> difference(capture(), start) < 0.002));

        // Two quick clicks on a panel button are two clicks of that button: the view zooms out
        // twice and is not reset by the canvas's double click.
        robot.setAutoDelay(0);
        robot.mouseMove(bar.x + 410 + 22, bar.y + 88 - 14 - 19);
        for (int i = 0; i < 2; ++i) {
            robot.mousePress(InputEvent.BUTTON1_DOWN_MASK);
            robot.mouseRelease(InputEvent.BUTTON1_DOWN_MASK);
            if (i == 0)
                Thread.sleep(120);
        }
        robot.setAutoDelay(10);
        robot.waitForIdle();
        Thread.sleep(700);
        robot.mouseMove(0, 0);
        BufferedImage twice = stableCapture();
        check("a double click on a panel button does not reset the view",
                foregroundShare(twice) < startShare - 0.01 && difference(twice, start) > 0.002);

        // The pan keeps the model under the pointer: its left and top edges move with the pointer,
        // across and down alike (a little more than the pointer, being nearer than the centre).
        int[] from = leftTop(twice);
        Point corner = viewer.canvas().getLocationOnScreen();
        int px = corner.x + viewer.canvas().getWidth() / 2, py = corner.y + viewer.canvas().getHeight() / 3;
        robot.mouseMove(px, py);
        robot.mousePress(InputEvent.BUTTON2_DOWN_MASK);
        for (int i = 1; i <= 10; ++i)
            robot.mouseMove(px + i * 6, py + i * 4);
        robot.mouseRelease(InputEvent.BUTTON2_DOWN_MASK);
        robot.mouseMove(0, 0);
        int[] to = leftTop(stableCapture());
        double acrossShare = (to[0] - from[0]) / 60.0, downShare = (to[1] - from[1]) / 40.0;
        check("the pan follows the pointer: the edges moved " + (to[0] - from[0]) + ", " + (to[1] - from[1])
                        + " for 60, 40",
                acrossShare > 0.95 && acrossShare < 1.25 && Math.abs(acrossShare - downShare) < 0.08);
        click(bar.x + 16 + 20, bar.y + 88 - 13 - 20);
        robot.mouseMove(0, 0);
        check("reset button resets after the pan", waitFor(() -> difference(capture(), start) < 0.002));

        // The middle button pans: the model moves sideways, its size kept.
        Point origin = viewer.canvas().getLocationOnScreen();
        int cx = origin.x + viewer.canvas().getWidth() / 2, cy = origin.y + viewer.canvas().getHeight() / 3;
        double before = centreX(start);
        robot.mouseMove(cx, cy);
        robot.mousePress(InputEvent.BUTTON2_DOWN_MASK);
        for (int i = 1; i <= 10; ++i)
            robot.mouseMove(cx + i * 6, cy);
        robot.mouseRelease(InputEvent.BUTTON2_DOWN_MASK);
        robot.mouseMove(0, 0);
        check("middle drag pans", waitFor(() -> Math.abs(centreX(capture()) - before) > 10
                && Math.abs(foregroundShare(capture()) - foregroundShare(start)) < 0.05));
        viewer.canvas().resetView();
        BufferedImage shown = stableCapture();

        // A window over the canvas goes away: the canvas shows its frame again by itself.
        Window cover = new Window(null);
        EventQueue.invokeAndWait(() -> {
            cover.setBackground(Color.MAGENTA);
            Point at = viewer.canvas().getLocationOnScreen();
            cover.setBounds(at.x + 20, at.y + 20, viewer.canvas().getWidth() - 40, viewer.canvas().getHeight() / 2);
            cover.setVisible(true);
        });
        check("a covering window shows", waitFor(() -> magentaShare(capture()) > 0.2));
        EventQueue.invokeAndWait(cover::dispose);
        long closed = System.nanoTime();
        boolean redrawn = waitFor(() -> magentaShare(capture()) == 0.0 && difference(capture(), shown) < 0.002);
        check("the uncovered canvas shows its frame again (after " + (System.nanoTime() - closed) / 1000000 + " ms)",
                redrawn);

        // Twenty wheel notches bring the carton drawn in metres as close as the one in millimetres.
        File metres = new File(scratch, "carton_metres.obj");
        File folder = new File(model).getAbsoluteFile().getParentFile();
        for (String name : new String[] {"carton.mtl", "carton.png"})
            Files.copy(new File(folder, name).toPath(), new File(scratch, name).toPath(),
                    StandardCopyOption.REPLACE_EXISTING);
        try (FileWriter out = new FileWriter(metres)) {
            for (String line : Files.readAllLines(new File(model).toPath())) {
                if (line.startsWith("v ")) {
                    String[] xyz = line.substring(2).trim().split("\\s+");
                    StringBuilder scaled = new StringBuilder("v");
                    for (String c : xyz)
                        scaled.append(' ').append(Double.parseDouble(c) / 1000.0);
                    line = scaled.toString();
                }
                out.write(line + "\n");
            }
        }
        double millimetres = wheelGrowth(model);
        double inMetres = wheelGrowth(metres.getPath());
        check(String.format("twenty notches: the carton in millimetres grows %.2f times, in metres %.2f times",
                millimetres, inMetres), millimetres > 1.3 && Math.abs(inMetres / millimetres - 1.0) < 0.03);

        // O and E open their dialog with the name field empty, tapped or held as a hand holds a
        // key (the letter is the view's, not the field's); a path given there loads.
        final Object[][] presses = {{KeyEvent.VK_O, 0, "Open model"}, {KeyEvent.VK_E, 0, "Load environment package"},
                {KeyEvent.VK_O, 120, "Open model"}, {KeyEvent.VK_E, 120, "Load environment package"},
                {KeyEvent.VK_O, 0, "Open model"}};
        for (int i = 0; i < presses.length; ++i) {
            int key = (Integer) presses[i][0], held = (Integer) presses[i][1];
            String title = (String) presses[i][2], how = KeyEvent.getKeyText(key) + (held > 0 ? " held" : " tapped");
            JTextField field = pressForDialog(key, held, title);
            String text = field == null ? null : onScreenThread(field::getText);
            check(how + " opens \"" + title + "\" with an empty name field: "
                    + (text == null ? "no dialog" : "\"" + text + "\""), "".equals(text));
            if (field == null)
                continue;
            if (i < presses.length - 1) {
                robot.keyPress(KeyEvent.VK_ESCAPE);
                robot.keyRelease(KeyEvent.VK_ESCAPE);
                check(how + ": Escape closes the dialog", waitFor(() -> !field.isShowing()));
                continue;
            }
            String path = new File(model).getAbsolutePath();
            EventQueue.invokeAndWait(() -> field.setText(path));
            robot.keyPress(KeyEvent.VK_ENTER);
            robot.keyRelease(KeyEvent.VK_ENTER);
            boolean loaded = waitFor(() -> viewer.modelStatus().equals("Loaded model " + modelName));
            check("the path given in the dialog loads: " + viewer.modelStatus(), loaded);
        }

        System.out.println(failures == 0 ? "ALL CHECKS HELD" : failures + " CHECKS FAILED");
        System.exit(failures == 0 ? 0 : 1);
    }

    // Loads the model, fits it and turns the wheel twenty notches towards it: the model's widest
    // row after, over its widest row before.
    private static double wheelGrowth(String model) throws Exception {
        viewer.load(model, null).join();
        viewer.canvas().resetView();
        int before = widestRow(stableCapture());
        Point at = viewer.canvas().getLocationOnScreen();
        robot.mouseMove(at.x + viewer.canvas().getWidth() / 2, at.y + viewer.canvas().getHeight() / 3);
        for (int i = 0; i < 20; ++i)
            robot.mouseWheel(-1);
        robot.mouseMove(0, 0);
        int after = widestRow(stableCapture());
        return before > 0 ? (double) after / before : 0.0;
    }

    // Gives the canvas the focus, presses the key (held that many milliseconds) and waits for the
    // dialog of that title and its name field to have the focus: the field, or null without them.
    private static JTextField pressForDialog(int key, int held, String title) throws Exception {
        EventQueue.invokeAndWait(() -> viewer.canvas().requestFocus());
        if (!waitFor(() -> viewer.canvas().isFocusOwner()))
            return null;
        robot.keyPress(key);
        if (held > 0)
            Thread.sleep(held);
        robot.keyRelease(key);
        AtomicReference<JTextField> field = new AtomicReference<>();
        waitFor(() -> {
            for (Window window : Window.getWindows())
                if (window instanceof JDialog && window.isShowing() && title.equals(((JDialog) window).getTitle()))
                    field.set(textField(window));
            return field.get() != null && field.get().isFocusOwner();
        });
        robot.waitForIdle();
        return field.get();
    }

    private static JTextField textField(Component component) {
        if (component instanceof JTextField)
            return (JTextField) component;
        if (component instanceof Container)
            for (Component child : ((Container) component).getComponents()) {
                JTextField found = textField(child);
                if (found != null)
                    return found;
            }
        return null;
    }

    private interface Value<T> {
        T get() throws Exception;
    }

    private static <T> T onScreenThread(Value<T> value) throws Exception {
        AtomicReference<T> result = new AtomicReference<>();
        EventQueue.invokeAndWait(() -> {
            try {
                result.set(value.get());
            } catch (Exception e) {
                throw new RuntimeException(e);
            }
        });
        return result.get();
    }

    private interface Condition {
        boolean holds() throws Exception;
    }

    private static void check(String what, boolean ok) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok)
            ++failures;
    }

    // Polls for up to ten seconds.
    private static boolean waitFor(Condition condition) throws Exception {
        for (int i = 0; i < 100; ++i) {
            if (condition.holds())
                return true;
            Thread.sleep(100);
        }
        return false;
    }

    private static void click(int x, int y) {
        robot.mouseMove(x, y);
        robot.mousePress(InputEvent.BUTTON1_DOWN_MASK);
        robot.mouseRelease(InputEvent.BUTTON1_DOWN_MASK);
        robot.waitForIdle();
    }

    // The tool bar on the screen: 474 x 88, centred, its lower edge 6 pixels above the canvas's.
    private static Rectangle toolBar() {
        Point at = viewer.canvas().getLocationOnScreen();
        int w = viewer.canvas().getWidth(), h = viewer.canvas().getHeight();
        return new Rectangle(at.x + (w - 474) / 2, at.y + h - 6 - 88, 474, 88);
    }

    private static BufferedImage capture() {
        Point at = viewer.canvas().getLocationOnScreen();
        return robot.createScreenCapture(
                new Rectangle(at.x, at.y, viewer.canvas().getWidth(), viewer.canvas().getHeight()));
    }

    private static BufferedImage stableCapture() throws Exception {
        BufferedImage last = capture();
        for (int i = 0; i < 50; ++i) {
            Thread.sleep(100);
            BufferedImage next = capture();
            if (difference(next, last) == 0.0)
                return next;
            last = next;
        }
        return last;
    }

    private static boolean backdrop(int rgb) {
        int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return Math.abs(r - 82) < 12 && Math.abs(g - 92) < 12 && Math.abs(b - 107) < 12;
    }

    // Between the tool bar's buttons (x 460 of its 474) its grey lies over the backdrop.
    private static boolean panelShown(BufferedImage shot, Rectangle bar) {
        Point at = viewer.canvas().getLocationOnScreen();
        return !backdrop(shot.getRGB(bar.x - at.x + 466, bar.y - at.y + 44));
    }

    // Share of the upper two thirds (clear of the panel) that is not the backdrop.
    private static double foregroundShare(BufferedImage shot) {
        int n = 0, total = 0;
        for (int y = 0; y < shot.getHeight() * 2 / 3; y += 3)
            for (int x = 0; x < shot.getWidth(); x += 3, ++total)
                if (!backdrop(shot.getRGB(x, y)))
                    ++n;
        return (double) n / total;
    }

    private static double litShare(BufferedImage shot) {
        int n = 0, total = 0;
        for (int y = 0; y < shot.getHeight() * 2 / 3; y += 3)
            for (int x = 0; x < shot.getWidth(); x += 3) {
                int rgb = shot.getRGB(x, y);
                if (backdrop(rgb))
                    continue;
                ++total;
                if (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) > 90)
                    ++n;
            }
        return total == 0 ? 0.0 : (double) n / total;
    }

    // The leftmost column and the top row of what is not the backdrop in the upper two thirds.
    private static int[] leftTop(BufferedImage shot) {
        int left = shot.getWidth(), top = shot.getHeight();
        for (int y = 0; y < shot.getHeight() * 2 / 3; ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (!backdrop(shot.getRGB(x, y))) {
                    left = Math.min(left, x);
                    top = Math.min(top, y);
                }
        return new int[] {left, top};
    }

    // The lowest row that is not the backdrop; -1 for none.
    private static int lowestRow(BufferedImage shot) {
        for (int y = shot.getHeight() - 1; y >= 0; --y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (!backdrop(shot.getRGB(x, y)))
                    return y;
        return -1;
    }

    // The widest span of what is not the backdrop on one row of the upper two thirds.
    private static int widestRow(BufferedImage shot) {
        int widest = 0;
        for (int y = 0; y < shot.getHeight() * 2 / 3; ++y) {
            int left = -1, right = -1;
            for (int x = 0; x < shot.getWidth(); ++x)
                if (!backdrop(shot.getRGB(x, y))) {
                    if (left < 0)
                        left = x;
                    right = x;
                }
            if (left >= 0)
                widest = Math.max(widest, right - left + 1);
        }
        return widest;
    }

    private static double centreX(BufferedImage shot) {
        long sum = 0, n = 0;
        for (int y = 0; y < shot.getHeight() * 2 / 3; y += 3)
            for (int x = 0; x < shot.getWidth(); x += 3)
                if (!backdrop(shot.getRGB(x, y))) {
                    sum += x;
                    ++n;
                }
        return n == 0 ? -1.0 : (double) sum / n;
    }

    private static double magentaShare(BufferedImage shot) {
        int n = 0, total = 0;
        for (int y = 0; y < shot.getHeight(); y += 3)
            for (int x = 0; x < shot.getWidth(); x += 3, ++total)
                if ((shot.getRGB(x, y) & 0xFFFFFF) == 0xFF00FF)
                    ++n;
        return (double) n / total;
    }

    private static double difference(BufferedImage a, BufferedImage b) {
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return 1.0;
        int n = 0, total = 0;
        for (int y = 0; y < a.getHeight(); y += 2)
            for (int x = 0; x < a.getWidth(); x += 2, ++total) {
                int p = a.getRGB(x, y), q = b.getRGB(x, y);
                if (Math.abs(((p >> 16) & 0xFF) - ((q >> 16) & 0xFF)) > 8
                        || Math.abs(((p >> 8) & 0xFF) - ((q >> 8) & 0xFF)) > 8
                        || Math.abs((p & 0xFF) - (q & 0xFF)) > 8)
                    ++n;
            }
        return (double) n / total;
    }
}
