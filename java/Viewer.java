import java.awt.BorderLayout;
import java.awt.FileDialog;
import java.awt.Frame;
import java.awt.Label;
import java.awt.Menu;
import java.awt.MenuBar;
import java.awt.MenuItem;
import java.awt.MenuShortcut;
import java.awt.event.KeyAdapter;
import java.awt.event.KeyEvent;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.io.File;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * A small window around the engine: opens the model named on the command line (and the
 * lighting environment package named after it, when given). Drag turns the model, the wheel
 * zooms, a double-click resets the view; O opens a model, E loads an environment package.
 *
 * Usage: Viewer [model] [environment package]
 */
public class Viewer {
    private final Frame mFrame = new Frame("Quenbridge viewer");
    private final ViewEngineCanvas mCanvas = new ViewEngineCanvas(4);
    private final Label mStatus = new Label("Drag to turn, wheel to zoom, double-click to reset; O: open model, E: environment");

    public static void main(String[] args) {
        Viewer viewer = new Viewer();
        viewer.show();
        if (args.length > 0)
            viewer.loadModel(args[0]);
        if (args.length > 1)
            viewer.loadEnvironment(args[1]);
    }

    private void show() {
        MenuBar bar = new MenuBar();
        Menu file = new Menu("File");
        MenuItem open = new MenuItem("Open model...", new MenuShortcut(KeyEvent.VK_O));
        open.addActionListener(e -> chooseAndLoad(false));
        MenuItem environment = new MenuItem("Load environment package...", new MenuShortcut(KeyEvent.VK_E));
        environment.addActionListener(e -> chooseAndLoad(true));
        MenuItem quit = new MenuItem("Quit", new MenuShortcut(KeyEvent.VK_Q));
        quit.addActionListener(e -> close());
        file.add(open);
        file.add(environment);
        file.addSeparator();
        file.add(quit);
        bar.add(file);
        mFrame.setMenuBar(bar);

        mCanvas.addKeyListener(new KeyAdapter() {
            @Override
            public void keyPressed(KeyEvent e) {
                if (e.getKeyCode() == KeyEvent.VK_E)
                    chooseAndLoad(true);
                else if (e.getKeyCode() == KeyEvent.VK_O)
                    chooseAndLoad(false);
                else if (e.getKeyCode() == KeyEvent.VK_R)
                    mCanvas.resetView();
            }
        });
        mCanvas.addMouseListener(new MouseAdapter() {
            @Override
            public void mouseClicked(MouseEvent e) {
                if (e.getClickCount() == 2)
                    mCanvas.resetView();
            }
        });
        mFrame.addWindowListener(new WindowAdapter() {
            @Override
            public void windowClosing(WindowEvent e) {
                close();
            }
        });
        mFrame.setLayout(new BorderLayout());
        mFrame.add(mCanvas, BorderLayout.CENTER);
        mFrame.add(mStatus, BorderLayout.SOUTH);
        java.awt.Dimension screen = java.awt.Toolkit.getDefaultToolkit().getScreenSize();
        mFrame.setSize(Math.min(900, screen.width), Math.min(700, screen.height));
        mFrame.setVisible(true);
        mCanvas.requestFocus();
        if (!mCanvas.attach())
            mStatus.setText("The engine could not start OpenGL on this display: nothing can be shown");
        mCanvas.NativeSetColouredBackdrop(true, 0.32f, 0.36f, 0.42f);
        mCanvas.repaint();
    }

    private void close() {
        mFrame.dispose(); // the canvas detaches its engine as it leaves the window
        System.exit(0);
    }

    private void chooseAndLoad(boolean environment) {
        FileDialog dialog = new FileDialog(mFrame, environment ? "Environment package" : "Model", FileDialog.LOAD);
        dialog.setVisible(true);
        if (dialog.getFile() == null)
            return;
        String path = new File(dialog.getDirectory(), dialog.getFile()).getPath();
        if (environment)
            loadEnvironment(path);
        else
            loadModel(path);
    }

    // Loads run on a thread of their own: the engine is busy for their length, and the window
    // stays responsive meanwhile (progress is polled into the status line).
    private void loadModel(String path) {
        runLoad("model " + new File(path).getName(), false, () -> {
            String[] environment = new String[1];
            boolean ok = mCanvas.loadModel(path, environment);
            mCanvas.NativeSetHUDFilenameLabel(new File(path).getName());
            return ok;
        });
    }

    private void loadEnvironment(String path) {
        runLoad("environment " + new File(path).getName(), true, () -> mCanvas.loadEnvironment(path));
    }

    private interface Load {
        boolean run();
    }

    // One thread per load: it starts the load on a worker, polls the progress into the status
    // line while the worker runs, and shows the result last (so no progress line overwrites it).
    private void runLoad(String what, boolean environment, Load load) {
        Thread poller = new Thread(() -> {
            AtomicBoolean ok = new AtomicBoolean();
            Thread worker = new Thread(() -> ok.set(load.run()), "load");
            worker.start();
            while (worker.isAlive()) {
                double percent = environment ? mCanvas.NativeGetEnvironmentLoadProgress()
                                             : mCanvas.NativeGetModelLoadProgress();
                setStatus(String.format("Loading %s: %.0f%%", what, Math.max(0.0, percent)));
                try {
                    worker.join(100);
                } catch (InterruptedException e) {
                    return;
                }
            }
            setStatus((ok.get() ? "Loaded " : "Could not load ") + what);
            mCanvas.repaint();
        }, "progress");
        poller.setDaemon(true);
        poller.start();
    }

    private void setStatus(String text) {
        java.awt.EventQueue.invokeLater(() -> mStatus.setText(text));
    }
}
