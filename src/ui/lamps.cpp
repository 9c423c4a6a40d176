/*
 * Draws the status lamps and the window icon in code, with no picture files. A lamp is a 16 x 16
 * image coloured pixel by pixel from the distance to the centre; the icon paints a housing and
 * sets the green lamp into it. An icon engine calls that drawing anew for every paint or pixmap
 * request, so it holds no state.
 */
#include "lamps.h"

#include <cmath>
#include <QIconEngine>
#include <QPainter>

namespace ui {

namespace {

// Only reported through availableSizes: iconImage draws at whatever size it is given, listed or
// not.
const QList<QSize> kIconSizes = {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48),
                                 QSize(240, 229)};

class DrawnIcon : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->drawImage(rect, iconImage(rect.width(), rect.height()));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return QPixmap::fromImage(iconImage(size.width(), size.height()));
    }
    // The engine has no fields, so a new one equals a copy.
    QIconEngine* clone() const override { return new DrawnIcon; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return kIconSizes; }
};

struct LampColours {
    QColor fill, rim, blend, surround, highlight;
};

// A value outside the enumeration gets the red lamp. Red is transparent outside its rim, so what
// lies beneath shows there; green and yellow are grey.
LampColours coloursOf(Lamp lamp) {
    const QColor grey(212, 208, 200);
    switch (lamp) {
    case Lamp::Green:
        return {QColor(40, 250, 2), QColor(86, 162, 2), QColor(119, 206, 27), grey, Qt::white};
    case Lamp::Yellow:
        return {QColor(250, 238, 2), QColor(31, 30, 0), QColor(218, 212, 170), grey,
                QColor(254, 253, 223)};
    case Lamp::Red:
    default:
        return {QColor(255, 0, 0), Qt::black, Qt::transparent, Qt::transparent, Qt::white};
    }
}

} // namespace

QImage lampImage(Lamp lamp) {
    constexpr int kSize = 16;
    constexpr double kCentre = 8.0;  // the disc covers pixels 1..14
    constexpr double kInner = 6.0;   // inside this: fill
    constexpr double kOuter = 7.0;   // up to this: one-pixel rim
    constexpr double kBlendTo = 7.6; // pixels the rim only partly covers
    const LampColours c = coloursOf(lamp);
    QImage img(kSize, kSize, QImage::Format_ARGB32);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Without the square, pixel (0, 7), at distance 7.52, would take the blend colour and
            // break into the margin.
            const bool inSquare = x >= 1 && x <= 14 && y >= 1 && y <= 14;
            // Measured from the pixel's middle, hence the 0.5. In row 7, column 2 lies at 5.52 and
            // is fill, column 1 at 6.52 and is rim.
            const double d = std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre);
            QColor colour = c.surround;
            if (inSquare && d <= kInner)
                colour = c.fill;
            else if (inSquare && d <= kOuter)
                colour = c.rim;
            else if (inSquare && d <= kBlendTo)
                colour = c.blend;
            if ((x == 5 || x == 6) && (y == 5 || y == 6))
                colour = c.highlight;
            img.setPixelColor(x, y, colour);
        }
    }
    return img;
}

// Drawn premultiplied, the format the painter works in: an ARGB32 target
// costs a conversion of every span, three times the time at 240 x 229.
QImage iconImage(int width, int height) {
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the housing are never painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(width * 0.08, height * 0.08, width * 0.84, height * 0.84);
    p.setPen(QPen(QColor(60, 60, 60), std::max(1.0, width / 32.0)));
    p.setBrush(QColor(224, 224, 224));
    p.drawRoundedRect(body, width * 0.15, height * 0.15);
    p.drawImage(QRectF(width * 0.25, height * 0.25, width * 0.5, height * 0.5),
                lampImage(Lamp::Green));
    return img;
}

QIcon windowIcon() {
    return QIcon(new DrawnIcon);
}

} // namespace ui
