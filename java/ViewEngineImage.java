import java.awt.image.BufferedImage;

/**
 * A picture for the engine's image backdrop: width, height and its pixels as rows of
 * red, green and blue bytes, top row first, without padding.
 */
public class ViewEngineImage {
    int mWidth;
    int mHeight;
    private final int[] mArgb;

    public ViewEngineImage(BufferedImage image) {
        mWidth = image.getWidth();
        mHeight = image.getHeight();
        mArgb = image.getRGB(0, 0, mWidth, mHeight, null, 0, mWidth);
    }

    /** Fills pixels (at least width x height x 3 bytes) with the picture. */
    public void GetPixels(byte[] pixels) {
        final int count = Math.min(mArgb.length, pixels.length / 3);
        for (int i = 0; i < count; ++i) {
            final int argb = mArgb[i];
            pixels[3 * i] = (byte) (argb >> 16);
            pixels[3 * i + 1] = (byte) (argb >> 8);
            pixels[3 * i + 2] = (byte) argb;
        }
    }
}
