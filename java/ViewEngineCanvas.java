import java.awt.Canvas;
import java.awt.Graphics;
import java.awt.event.ComponentAdapter;
import java.awt.event.ComponentEvent;
import java.awt.event.InputEvent;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.awt.event.MouseWheelEvent;
import java.nio.charset.StandardCharsets;

/**
 * A canvas the native view engine draws into. The engine is attached when the canvas is first
 * painted and detached when the canvas leaves its window. Mouse input is forwarded as the
 * engine expects it: positions and movements as fractions of the canvas size (0, 0 the top
 * left corner, as the control panel hit-tests them),
 * buttons and modifiers as bit sets (button 1, 2; shift 1, control 2). The left button is the
 * engine's button 1 (turn; with shift: pan, with control: move closer, with both: field of
 * view), the right button its button 2 (turns the lighting and surroundings around the model),
 * and the middle button pans: it reaches the engine as button 1 with shift.
 *
 * The native side stores small handles in the int fields below (0: nothing attached); the long
 * fields are the wide form of the same handles, declared for hosts built against it, and this
 * build leaves them 0.
 */
public class ViewEngineCanvas extends Canvas {
    private static final long serialVersionUID = 1L;

    static {
        try {
            // The AWT native interface; the engine looks for it among the loaded libraries.
            System.loadLibrary("jawt");
        } catch (UnsatisfiedLinkError ignored) {
            // the engine then opens it from the JDK it was built with
        }
        EngineLibrary.load();
    }

    int mNativeEngine;
    int mNativeModelProgressReporter;
    int mNativeEnvironmentProgressReporter;
    long mNativeEngineX64;
    long mNativeModelProgressReporterX64;
    long mNativeEnvironmentProgressReporterX64;

    private final int mSamples;
    private boolean mAttachTried;
    private int mLastX;
    private int mLastY;

    public ViewEngineCanvas(int samples) {
        mSamples = samples;
        NativeAttachReporters();
        addComponentListener(new ComponentAdapter() {
            @Override
            public void componentResized(ComponentEvent e) {
                NativeResizedGL(getWidth(), getHeight());
                repaint();
            }
        });
        MouseAdapter mouse = new MouseAdapter() {
            @Override
            public void mousePressed(MouseEvent e) {
                mLastX = e.getX();
                mLastY = e.getY();
                NativeMouseButtonDown(fractionX(e), fractionY(e), buttonBits(e), modifierBits(e) | panBits(e));
                repaint();
            }

            @Override
            public void mouseReleased(MouseEvent e) {
                NativeMouseButtonUp(fractionX(e), fractionY(e), buttonBits(e));
                repaint();
            }

            @Override
            public void mouseClicked(MouseEvent e) {
                if (e.getClickCount() == 2) {
                    NativeMouseDoubleClick(fractionX(e), fractionY(e), buttonBits(e), modifierBits(e));
                    repaint();
                }
            }

            @Override
            public void mouseDragged(MouseEvent e) {
                moved(e);
            }

            @Override
            public void mouseMoved(MouseEvent e) {
                moved(e);
            }

            @Override
            public void mouseWheelMoved(MouseWheelEvent e) {
                NativeMouseWheelDelta((float) -e.getPreciseWheelRotation());
                repaint();
            }
        };
        addMouseListener(mouse);
        addMouseMotionListener(mouse);
        addMouseWheelListener(mouse);
    }

    private void moved(MouseEvent e) {
        final float w = Math.max(1, getWidth());
        final float h = Math.max(1, getHeight());
        NativeMouseDelta((e.getX() - mLastX) / w, (e.getY() - mLastY) / h, e.getX() / w, e.getY() / h);
        mLastX = e.getX();
        mLastY = e.getY();
        if ((e.getModifiersEx() & (InputEvent.BUTTON1_DOWN_MASK | InputEvent.BUTTON2_DOWN_MASK
                | InputEvent.BUTTON3_DOWN_MASK)) != 0)
            repaint();
    }

    private float fractionX(MouseEvent e) {
        return e.getX() / (float) Math.max(1, getWidth());
    }

    private float fractionY(MouseEvent e) {
        return e.getY() / (float) Math.max(1, getHeight());
    }

    private static int buttonBits(MouseEvent e) {
        switch (e.getButton()) {
            case MouseEvent.BUTTON1:
                return 1;
            case MouseEvent.BUTTON3:
                return 2;
            case MouseEvent.BUTTON2:
                return 1; // with the pan modifier (panBits)
            default:
                return 0;
        }
    }

    // The middle button pans: the engine pans a button-1 drag with modifier 1.
    private static int panBits(MouseEvent e) {
        return e.getButton() == MouseEvent.BUTTON2 ? 1 : 0;
    }

    private static int modifierBits(MouseEvent e) {
        int bits = 0;
        if (e.isShiftDown())
            bits |= 1;
        if (e.isControlDown())
            bits |= 2;
        return bits;
    }

    /** Whether an engine is attached. */
    public boolean isAttached() {
        return mNativeEngine != 0;
    }

    /** Attaches the engine now (the first paint does it otherwise); false when it failed. */
    public synchronized boolean attach() {
        mAttachTried = true;
        if (mNativeEngine == 0 && isDisplayable()) {
            NativeAttachGL(this, mSamples);
            if (mNativeEngine != 0)
                NativeResizedGL(getWidth(), getHeight());
        }
        return mNativeEngine != 0;
    }

    public synchronized void detach() {
        NativeDetachGL();
    }

    @Override
    public void paint(Graphics g) {
        if (mNativeEngine == 0 && !mAttachTried)
            attach();
        NativePaintGL();
    }

    @Override
    public void update(Graphics g) {
        paint(g); // no clearing: the engine draws every pixel
    }

    @Override
    public void removeNotify() {
        detach();
        super.removeNotify();
    }

    /**
     * Loads a model and waits for it (call it off the event thread: the engine is busy for the
     * length of the load). The environment the model asks for, when any, is in envName[0].
     */
    public boolean loadModel(String path, String[] envName) {
        byte[] name = new byte[1024];
        boolean ok = NativeLoadModelFromDisk(path, name);
        if (envName != null && envName.length > 0) {
            int n = 0;
            while (n < name.length && name[n] != 0)
                n++;
            envName[0] = new String(name, 0, n, StandardCharsets.UTF_8);
        }
        repaint();
        return ok;
    }

    public boolean loadEnvironment(String path) {
        boolean ok = NativeSetEnvironment(path);
        repaint();
        return ok;
    }

    public boolean loadEnvironment(byte[] data) {
        boolean ok = NativeSetEnvironment(data, data == null ? 0 : data.length);
        repaint();
        return ok;
    }

    /** Whether the control panel takes this double click: a host's own double-click action skips it. */
    public boolean panelTakesDoubleClick(MouseEvent e) {
        return NativePanelTakesDoubleClick(fractionX(e), fractionY(e));
    }

    public void resetView() {
        NativeResetView();
        repaint();
    }

    public native void NativeAttachGL(Object host, int samples);
    public native void NativeDetachGL();
    public native void NativePaintGL();
    public native void NativeResizedGL(double width, double height);
    public native void NativeSetClipGL(int x, int y, int width, int height);
    public native void NativeTakeSnapshot();
    public native void NativeSetTargetEnabled(boolean enabled);
    public native void NativeMouseButtonDown(float x, float y, int button, int modifiers);
    public native void NativeMouseButtonUp(float x, float y, int button);
    public native void NativeMouseDoubleClick(float x, float y, int button, int modifiers);
    public native boolean NativePanelTakesDoubleClick(float x, float y);
    public native void NativeMouseDelta(float dx, float dy, float x, float y);
    public native void NativeMouseWheelDelta(float delta);
    public native void NativeSceneZoom(float amount);
    public native void NativeResetView();
    public native boolean NativeSetEnvironment(String path);
    public native boolean NativeSetEnvironment(byte[] data, int size);
    public native boolean NativeLoadModelFromDisk(String path, byte[] environmentName);
    /**
     * What the last model load has to tell, as the engine words it: why it failed, or what a load
     * that succeeded went on without (a texture that cannot be read); "" after a clean load.
     */
    public native String NativeGetModelLoadReason();
    /**
     * Why the last environment package load failed, as the engine words it (the member or face
     * and why); "" after a load that succeeded or a file that did not open.
     */
    public native String NativeGetEnvironmentLoadReason();
    public native void NativeSetColouredBackdrop(boolean on, float r, float g, float b);
    public native void NativeSetImageBackdrop(boolean on, Object image);
    public native int NativeNumSupportedFormats();
    public native String NativeGetSupportedFormat(int index);
    public native void NativeHUDSetExclusive(boolean on, String message);
    public native void NativeHUDSetProgress(float percent);
    public native void NativeSetHUDFilenameLabel(String text);
    public native void NativeSetShowHUD(boolean show);
    public native void NativeAttachReporters();
    public native double NativeGetModelLoadProgress();
    public native double NativeGetEnvironmentLoadProgress();
    public native boolean NativeModelLoadIsFinished();
    public native boolean NativeEnvironmentLoadIsFinished();
    public native void NativeResetProgress();
}
