#ifndef APP_UI_WIDGETS_QX_STYLE_H
#define APP_UI_WIDGETS_QX_STYLE_H

#include <QMargins>
#include <QSize>
#include <QString>

class QWidget;

// The resource folder of every icon, picture and animation of the shell; a picture is this prefix followed by
// its base name (":global/load_error").
extern const QString ICON_PREFIX; // ":global/"

// Size and style helpers of the shell's widgets. Every size in the shell passes through the scaling helpers,
// which return their input: the toolkit's own high-DPI scaling does the scaling. Any thread.
class QxStyle {
public:
    static int dpiScaled(int value);
    static QSize dpiScaledSize(int width, int height);
    static QMargins dpiScaledMargins(int left, int top, int right, int bottom);
    // "color:#<colour>;font-size:<fontSize>px", the colour (0xRRGGBB) in lower-case hex of at least four digits.
    static QString getFontStyle(int fontSize, int colour);
    // The colour (0xRRGGBB) in lower-case hex of at least four digits, as the shell's style sheets write it.
    static QString colourHex(int colour);
    // Paints `widget`'s style-sheet background, which a plain QWidget subclass does not paint by itself; for its
    // paintEvent. GUI thread.
    static void paintStyleSheetBackground(QWidget* widget);
};

#endif
