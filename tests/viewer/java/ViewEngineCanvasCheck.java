import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.event.InputEvent;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * Drives the canvas in a real window the way a user and a host do, and checks what the screen
 * shows. Prints one line per check; exits 0 when every check held.
 *
 * Usage: ViewEngineCanvasCheck model.obj environment-package scratch-folder
 */
public class ViewEngineCanvasCheck {
    private static int failures = 0;
    private static Robot robot;
    private static ViewEngineCanvas canvas;
    private static Frame frame;

    public static void main(String[] args) throws Exception {
        final String model = args[0];
        final String environment = args[1];
        final File scratch = new File(args[2]);
        robot = new Robot();
        robot.setAutoDelay(10);

        EventQueue.invokeAndWait(() -> {
            frame = new Frame("engine check");
            canvas = new ViewEngineCanvas(0);
            canvas.addMouseListener(new MouseAdapter() {
                @Override
                public void mouseClicked(MouseEvent e) {
                    if (e.getClickCount() == 2)
                        canvas.resetView();
                }
            });
            check("never attached: sentinels", canvas.NativeGetModelLoadProgress() == 0.0
                    && !canvas.NativeModelLoadIsFinished() && canvas.NativeNumSupportedFormats() == 0
                    && canvas.NativeGetSupportedFormat(0).isEmpty() && !canvas.NativeLoadModelFromDisk(model, null));
            frame.setUndecorated(true);
            frame.add(canvas);
            frame.setBounds(0, 0, 320, 240);
            frame.setVisible(true);
        });
        robot.waitForIdle();

        boolean attached = callOnEdt(() -> canvas.attach());
        check("attach gives an engine handle", attached && canvas.mNativeEngine > 0 && canvas.mNativeEngineX64 == 0);
        if (!attached) {
            finish();
            return;
        }
        check("supported formats listed", canvas.NativeNumSupportedFormats() > 0
                && !canvas.NativeGetSupportedFormat(0).isEmpty()
                && canvas.NativeGetSupportedFormat(-1).isEmpty()
                && canvas.NativeGetSupportedFormat(canvas.NativeNumSupportedFormats()).isEmpty());

        DiagnosticTestJNI diagnostics = new DiagnosticTestJNI();
        check("diagnostics answer -1 before attaching", diagnostics.NativeOSTest() == -1);
        diagnostics.NativeAttachDiagnostics();
        check("diagnostics attach and test the system", diagnostics.mNativeDiagnostics > 0
                && diagnostics.NativeOSTest() == 0 && diagnostics.GetOSName().equals("Linux"));
        diagnostics.NativeDetachDiagnostics();
        check("diagnostics detach", diagnostics.mNativeDiagnostics == 0);

        BufferedImage green = new BufferedImage(32, 24, BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                green.setRGB(x, y, 0x00FF00);
        canvas.NativeSetImageBackdrop(true, new ViewEngineImage(green));
        check("image backdrop painted", waitForCentre(0x00FF00, 40));
        canvas.NativeSetImageBackdrop(false, null);

        canvas.NativeSetColouredBackdrop(true, 1.0f, 0.0f, 0.0f);
        check("red backdrop painted", waitForCentre(0xFF0000, 40));
        canvas.NativeSetColouredBackdrop(true, 0.0f, 0.0f, 1.0f);
        check("blue backdrop painted", waitForCentre(0x0000FF, 40));

        byte[] name = new byte[64];
        boolean loaded = canvas.NativeLoadModelFromDisk(model, name);
        check("model loads", loaded);
        check("model shows over the backdrop", waitFor(() -> foregroundShare(capture()) > 0.02));

        // Resize: the drawing follows the canvas's new size.
        EventQueue.invokeAndWait(() -> frame.setSize(400, 300));
        robot.waitForIdle();
        canvas.NativeResizedGL(400.7, 300.2);
        check("resized canvas painted to its corner", waitFor(() -> {
            BufferedImage shot = capture();
            return shot.getWidth() == 400 && near(shot.getRGB(395, 295), 0x0000FF, 40) && foregroundShare(shot) > 0.02;
        }));
        canvas.resetView();
        BufferedImage resized = stableCapture();

        // A drag with the left button turns the model.
        Point origin = canvas.getLocationOnScreen();
        int cx = origin.x + 200, cy = origin.y + 150;
        robot.mouseMove(cx, cy);
        robot.mousePress(InputEvent.BUTTON1_DOWN_MASK);
        for (int i = 1; i <= 12; ++i)
            robot.mouseMove(cx + i * 8, cy + i * 3);
        robot.mouseRelease(InputEvent.BUTTON1_DOWN_MASK);
        robot.waitForIdle();
        check("drag turns the view", waitFor(() -> difference(capture(), resized) > 0.01));

        // A double-click puts the view back.
        robot.mouseMove(cx, cy);
        robot.mousePress(InputEvent.BUTTON1_DOWN_MASK);
        robot.mouseRelease(InputEvent.BUTTON1_DOWN_MASK);
        robot.mousePress(InputEvent.BUTTON1_DOWN_MASK);
        robot.mouseRelease(InputEvent.BUTTON1_DOWN_MASK);
        robot.waitForIdle();
        check("double-click resets the view", waitFor(() -> difference(capture(), resized) < 0.002));

        // Wheel zoom changes the picture.
        robot.mouseWheel(-3);
        robot.waitForIdle();
        check("wheel zooms", waitFor(() -> difference(capture(), resized) > 0.005));
        canvas.resetView();

        // A path with a character beyond the 16-bit range loads like any other.
        File wide = new File(scratch, "box-\uD83D\uDCE6.obj");
        Files.copy(Path.of(model), wide.toPath(), StandardCopyOption.REPLACE_EXISTING);
        check("model path beyond the 16-bit range loads", canvas.NativeLoadModelFromDisk(wide.getPath(), new byte[8]));
        check("missing model fails and keeps the picture", !canvas.NativeLoadModelFromDisk(new File(scratch, "none.obj").getPath(), null)
                && waitFor(() -> foregroundShare(capture()) > 0.02));

        // A paint while a long load runs returns without waiting for the load: the host's
        // event thread (and its toolkit lock) stays free.
        File big = new File(scratch, "grid.obj");
        writeGrid(big, 400);
        Thread bigLoad = new Thread(() -> canvas.NativeLoadModelFromDisk(big.getPath(), null));
        bigLoad.start();
        double seen = 0.0;
        while (bigLoad.isAlive() && seen <= 0.0) {
            seen = canvas.NativeGetModelLoadProgress();
            Thread.sleep(1);
        }
        boolean runningBefore = bigLoad.isAlive();
        boolean runningAfter = callOnEdt(() -> {
            canvas.paint(canvas.getGraphics());
            return bigLoad.isAlive();
        });
        bigLoad.join();
        if (runningBefore)
            check("model progress polled during the load", seen > 0.0 && seen <= 100.0);
        if (runningBefore)
            check("paint during a load returns before the load ends", runningAfter);
        else
            System.out.println("note  the long load ended before the paint began; paint-during-load not observed");
        check("the long load is painted after it", waitFor(() -> foregroundShare(capture()) > 0.02));

        // Environment: loaded from a file and from bytes, progress polled to its end.
        canvas.NativeResetProgress();
        check("progress reset", canvas.NativeGetEnvironmentLoadProgress() == 0.0 && !canvas.NativeEnvironmentLoadIsFinished());
        AtomicBoolean envResult = new AtomicBoolean();
        Thread load = new Thread(() -> envResult.set(canvas.NativeSetEnvironment(environment)));
        load.start();
        double last = 0.0;
        boolean monotonic = true;
        while (load.isAlive()) {
            double p = canvas.NativeGetEnvironmentLoadProgress();
            monotonic &= p >= last - 1e-9 || p == 0.0;
            last = Math.max(last, p);
            paintOnce();
            Thread.sleep(5);
        }
        load.join();
        check("environment package loads", envResult.get());
        check("environment progress reaches 100 and finishes",
                canvas.NativeGetEnvironmentLoadProgress() == 100.0 && canvas.NativeEnvironmentLoadIsFinished() && monotonic);
        byte[] bytes = Files.readAllBytes(Path.of(environment));
        canvas.NativeResetProgress();
        check("environment from bytes loads", canvas.NativeSetEnvironment(bytes, bytes.length)
                && canvas.NativeEnvironmentLoadIsFinished());
        check("environment bytes: size beyond the array refused", !canvas.NativeSetEnvironment(bytes, bytes.length + 1)
                && !canvas.NativeSetEnvironment(bytes, -1) && !canvas.NativeSetEnvironment((byte[]) null, 0));
        check("painted after the environment", waitFor(() -> foregroundShare(capture()) > 0.02));

        // Detach twice: the second does nothing; the reporters still answer.
        callOnEdt(() -> {
            canvas.detach();
            canvas.detach();
            return true;
        });
        check("detached twice", canvas.mNativeEngine == 0 && canvas.NativeGetEnvironmentLoadProgress() == 100.0
                && !canvas.NativeLoadModelFromDisk(model, null));
        canvas.NativePaintGL(); // nothing to paint with, and no lock taken
        finish();
    }

    // A flat grid of n x n quads, big enough that loading it takes a while.
    private static void writeGrid(File file, int n) throws Exception {
        StringBuilder text = new StringBuilder();
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                text.append("v ").append(i).append(' ').append(j).append(" 0\n");
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
                text.append("f ").append(a).append(' ').append(b).append(' ').append(c).append(' ').append(d).append('\n');
            }
        Files.writeString(file.toPath(), text);
    }

    private interface Step<T> {
        T run() throws Exception;
    }

    private static <T> T callOnEdt(Step<T> step) throws Exception {
        Object[] result = new Object[1];
        Exception[] error = new Exception[1];
        EventQueue.invokeAndWait(() -> {
            try {
                result[0] = step.run();
            } catch (Exception e) {
                error[0] = e;
            }
        });
        if (error[0] != null)
            throw error[0];
        @SuppressWarnings("unchecked")
        T value = (T) result[0];
        return value;
    }

    private static void finish() throws Exception {
        EventQueue.invokeAndWait(() -> frame.dispose());
        System.out.println(failures == 0 ? "ALL CHECKS HELD" : failures + " CHECKS FAILED");
        System.exit(failures == 0 ? 0 : 1);
    }

    private static void check(String what, boolean held) {
        System.out.println((held ? "ok    " : "FAIL  ") + what);
        if (!held)
            ++failures;
    }

    private interface Condition {
        boolean holds() throws Exception;
    }

    // Paints and looks again until the condition holds or about 10 s have passed: the swap
    // reaches the screen a little after the paint returns.
    private static boolean waitFor(Condition condition) throws Exception {
        for (int attempt = 0; attempt < 100; ++attempt) {
            paintOnce();
            robot.waitForIdle();
            if (condition.holds())
                return true;
            Thread.sleep(100);
        }
        return false;
    }

    private static boolean waitForCentre(int rgb, int tolerance) throws Exception {
        return waitFor(() -> {
            BufferedImage shot = capture();
            return near(shot.getRGB(shot.getWidth() / 2, shot.getHeight() / 2), rgb, tolerance)
                    && near(shot.getRGB(3, 3), rgb, tolerance);
        });
    }

    // A shot once two in a row agree (the reset view's frame has reached the screen).
    private static BufferedImage stableCapture() throws Exception {
        BufferedImage before = capture();
        for (int attempt = 0; attempt < 50; ++attempt) {
            paintOnce();
            robot.waitForIdle();
            Thread.sleep(100);
            BufferedImage now = capture();
            if (difference(now, before) == 0.0)
                return now;
            before = now;
        }
        return before;
    }

    private static void paintOnce() {
        canvas.NativePaintGL();
    }

    private static BufferedImage capture() {
        Point origin = canvas.getLocationOnScreen();
        return robot.createScreenCapture(new Rectangle(origin.x, origin.y, canvas.getWidth(), canvas.getHeight()));
    }

    private static boolean near(int argb, int rgb, int tolerance) {
        for (int shift = 0; shift <= 16; shift += 8) {
            int a = (argb >> shift) & 0xFF, b = (rgb >> shift) & 0xFF;
            if (Math.abs(a - b) > tolerance)
                return false;
        }
        return true;
    }

    // Share of pixels that are not the blue backdrop.
    private static double foregroundShare(BufferedImage shot) {
        int count = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (!near(shot.getRGB(x, y), 0x0000FF, 40))
                    ++count;
        return count / (double) (shot.getWidth() * shot.getHeight());
    }

    // Share of pixels that differ clearly between two shots of the same size.
    private static double difference(BufferedImage a, BufferedImage b) {
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return 1.0;
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (!near(a.getRGB(x, y), b.getRGB(x, y) & 0xFFFFFF, 24))
                    ++count;
        return count / (double) (a.getWidth() * a.getHeight());
    }
}
