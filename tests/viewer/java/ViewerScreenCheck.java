import java.awt.Dimension;
import java.awt.Rectangle;
import java.awt.Robot;
import java.awt.Toolkit;
import java.awt.image.BufferedImage;

/**
 * Watches the screen while the viewer application starts with a model: passes once the
 * viewer's canvas shows a lit model over its backdrop (exit 0), fails after about a minute.
 * The viewer's frame is the only window on a private X server: it fills the small screen.
 */
public class ViewerScreenCheck {
    public static void main(String[] args) throws Exception {
        Robot robot = new Robot();
        Dimension screen = Toolkit.getDefaultToolkit().getScreenSize();
        for (int attempt = 0; attempt < 300; ++attempt) {
            BufferedImage shot = robot.createScreenCapture(new Rectangle(screen));
            if (showsLitModel(shot)) {
                System.out.println("viewer shows the model");
                System.exit(0);
            }
            Thread.sleep(200);
        }
        System.out.println("viewer never showed a lit model");
        System.exit(1);
    }

    // Around the screen's centre (the canvas's): mostly neither the viewer's backdrop nor black.
    private static boolean showsLitModel(BufferedImage shot) {
        int w = shot.getWidth(), h = shot.getHeight();
        int lit = 0, total = 0;
        for (int y = h / 2 - h / 8; y < h / 2 + h / 8; y += 4)
            for (int x = w / 2 - w / 8; x < w / 2 + w / 8; x += 4) {
                int rgb = shot.getRGB(x, y);
                int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
                boolean backdrop = Math.abs(r - 82) < 20 && Math.abs(g - 92) < 20 && Math.abs(b - 107) < 20;
                boolean dark = r + g + b < 60;
                if (!backdrop && !dark)
                    ++lit;
                ++total;
            }
        return lit > total / 2;
    }
}
