import java.awt.Component;
import java.awt.Dimension;
import java.awt.EventQueue;
import java.awt.FontMetrics;
import java.awt.Graphics;
import java.awt.event.ComponentAdapter;
import java.awt.event.ComponentEvent;
import java.util.ArrayList;
import java.util.List;

/**
 * One of the viewer's status lines: its text wrapped at spaces to the width the window gives it
 * (a label cuts what does not fit), as many rows high as the wrapped text needs. The text may be
 * set from any thread; the window lays itself out again on the event thread.
 */
class StatusLine extends Component {
    private static final long serialVersionUID = 1L;
    private volatile String mText = "";
    private int mRows = 1;

    StatusLine() {
        addComponentListener(new ComponentAdapter() {
            @Override
            public void componentResized(ComponentEvent e) {
                relayoutIfRowsChanged();
            }
        });
    }

    String getText() {
        return mText;
    }

    void setText(String text) {
        mText = text == null ? "" : text;
        EventQueue.invokeLater(() -> {
            relayoutIfRowsChanged();
            repaint();
        });
    }

    @Override
    public Dimension getPreferredSize() {
        FontMetrics metrics = metrics();
        if (metrics == null)
            return new Dimension(1, 16);
        int rows = Math.max(1, rows(metrics).size());
        return new Dimension(metrics.stringWidth(mText) + 2 * MARGIN, rows * metrics.getHeight() + 2 * MARGIN);
    }

    @Override
    public Dimension getMinimumSize() {
        Dimension preferred = getPreferredSize();
        return new Dimension(1, preferred.height);
    }

    @Override
    public void paint(Graphics g) {
        FontMetrics metrics = g.getFontMetrics(getFont());
        g.setColor(getForeground());
        g.setFont(getFont());
        int y = MARGIN + metrics.getAscent();
        for (String row : rows(metrics)) {
            g.drawString(row, MARGIN, y);
            y += metrics.getHeight();
        }
    }

    private static final int MARGIN = 2;

    private FontMetrics metrics() {
        return getFont() == null ? null : getFontMetrics(getFont());
    }

    // The text's rows at the current width (one row while the line has no width yet).
    private List<String> rows(FontMetrics metrics) {
        List<String> rows = new ArrayList<>();
        int width = getWidth() - 2 * MARGIN;
        String text = mText;
        if (width <= 0) {
            rows.add(text);
            return rows;
        }
        StringBuilder row = new StringBuilder();
        for (String word : text.split(" ", -1)) {
            String longer = row.length() == 0 ? word : row + " " + word;
            if (row.length() > 0 && metrics.stringWidth(longer) > width) {
                rows.add(row.toString());
                row.setLength(0);
                row.append(word);
            } else {
                row.setLength(0);
                row.append(longer);
            }
        }
        rows.add(row.toString());
        return rows;
    }

    // A change in the number of rows changes the line's height: the window lays out again.
    private void relayoutIfRowsChanged() {
        FontMetrics metrics = metrics();
        if (metrics == null)
            return;
        int rows = rows(metrics).size();
        if (rows != mRows) {
            mRows = rows;
            revalidate();
        }
    }
}
