// Paints the built-in pictures of the panel: four component packages, a drawing
// of many components, and the window background. Output folder as argument.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// Premultiplied ARGB, filled transparent for package pictures drawn over others or white for
// opaque ones.
QImage canvas(int w, int h, bool transparent = true)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(transparent ? Qt::transparent : Qt::white);
    return image;
}

// A rounded rectangle with a vertical light-to-dark gradient and a grey outline, used for leads,
// tabs and terminals.
void metalEnd(QPainter &p, const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(235, 235, 240));
    g.setColorAt(0.5, QColor(170, 172, 180));
    g.setColorAt(1, QColor(120, 122, 130));
    p.setBrush(g);
    p.setPen(QPen(QColor(90, 90, 95), 1));
    p.drawRoundedRect(r, 3, 3);
}

// Both ends are drawn first. The dark body from x 24 to 76 then covers the inner parts of the ends
// (8–26 and 74–92), so only their outer edges show. The text is centred on that body.
QImage resistor()
{
    QImage img = canvas(100, 110);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(14, 30, 72, 50);
    metalEnd(p, QRectF(8, 30, 18, 50));
    metalEnd(p, QRectF(74, 30, 18, 50));
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(60, 60, 64));
    g.setColorAt(1, QColor(20, 20, 22));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(24, 30, 52, 50));
    p.setPen(QColor(235, 235, 235));
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(24, 30, 52, 50), Qt::AlignCenter, QStringLiteral("103"));
    return img;
}

// As with the resistor, the body (28–72) is drawn after the ends (10–30 and 70–90) so it overlaps
// them.
QImage capacitor()
{
    QImage img = canvas(100, 100);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    metalEnd(p, QRectF(10, 30, 20, 40));
    metalEnd(p, QRectF(70, 30, 20, 40));
    QLinearGradient g(0, 30, 0, 70);
    g.setColorAt(0, QColor(214, 190, 150));
    g.setColorAt(1, QColor(160, 130, 90));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(28, 30, 44, 40));
    return img;
}

// The tab spans y 6–28 and is drawn before the body that starts at y 22, so the body covers the
// tab's lower edge. The two leads hang below the body from y 70.
QImage dpak()
{
    QImage img = canvas(100, 96);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    metalEnd(p, QRectF(22, 6, 56, 22)); // the tab
    QLinearGradient g(0, 24, 0, 70);
    g.setColorAt(0, QColor(55, 55, 60));
    g.setColorAt(1, QColor(18, 18, 20));
    p.setBrush(g);
    p.setPen(QPen(QColor(10, 10, 10), 1));
    p.drawRoundedRect(QRectF(16, 22, 68, 48), 4, 4);
    metalEnd(p, QRectF(24, 70, 10, 22));
    metalEnd(p, QRectF(66, 70, 10, 22));
    return img;
}

// Two leads at the top and one at the bottom are drawn first. The body from y 14 to 42 then covers
// their inner ends.
QImage sot323()
{
    QImage img = canvas(100, 56);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    metalEnd(p, QRectF(22, 2, 10, 14));
    metalEnd(p, QRectF(68, 2, 10, 14));
    metalEnd(p, QRectF(45, 40, 10, 14));
    QLinearGradient g(0, 14, 0, 42);
    g.setColorAt(0, QColor(60, 60, 64));
    g.setColorAt(1, QColor(20, 20, 22));
    p.setBrush(g);
    p.setPen(QPen(QColor(10, 10, 10), 1));
    p.drawRoundedRect(QRectF(14, 14, 72, 28), 3, 3);
    return img;
}

// The fixed seed gives the same layout on every run. Each trace is an L from a random point, with
// arm lengths from -120 to 119 px.
QImage components()
{
    QImage img = canvas(474, 474, false);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(img.rect(), QColor(28, 92, 58)); // a board
    QRandomGenerator rng(474);
    p.setPen(QPen(QColor(196, 160, 70), 3));
    for (int i = 0; i < 40; ++i) { // traces
        const int y = rng.bounded(474);
        const int x = rng.bounded(474);
        p.drawLine(x, y, x + rng.bounded(-120, 120), y);
        p.drawLine(x, y, x, y + rng.bounded(-120, 120));
    }
    // i % 4 cycles through the four packages, so the 22 placements give 6 resistors, 6 capacitors,
    // 5 D-PAKs and 5 SOT-323s.
    const QImage parts[] = {resistor(), capacitor(), dpak(), sot323()};
    for (int i = 0; i < 22; ++i) {
        const QImage &part = parts[i % 4];
        // Positions keep the unrotated picture inside the 474 px square. The painter is then moved
        // to the picture's centre and turned by 0, 90, 180 or 270 degrees about it.
        const int x = rng.bounded(0, 474 - part.width());
        const int y = rng.bounded(0, 474 - part.height());
        p.save();
        p.translate(x + part.width() / 2.0, y + part.height() / 2.0);
        p.rotate(90 * rng.bounded(4));
        p.drawImage(QPointF(-part.width() / 2.0, -part.height() / 2.0), part);
        p.restore();
    }
    return img;
}

// Seeded the same way as the component drawing, so the background is identical between runs.
QImage background()
{
    QImage img = canvas(1920, 1284, false);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 1920, 1284);
    g.setColorAt(0, QColor(226, 232, 240));
    g.setColorAt(1, QColor(196, 210, 222));
    p.fillRect(img.rect(), g);
    // Faint traces of a circuit board, calm enough to read the controls over.
    QRandomGenerator rng(1284);
    p.setPen(QPen(QColor(255, 255, 255, 70), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < 60; ++i) {
        QPainterPath path;
        QPointF at(rng.bounded(1920), rng.bounded(1284));
        path.moveTo(at);
        // Even steps go right by len and odd steps go diagonally by 0.6·len on both axes, so each
        // trace is four segments alternating horizontal and diagonal.
        for (int s = 0; s < 4; ++s) {
            const bool horizontal = s % 2 == 0;
            const double len = rng.bounded(80, 320);
            at += horizontal ? QPointF(len, 0) : QPointF(len * 0.6, len * 0.6);
            path.lineTo(at);
        }
        p.drawPath(path);
        // The dot at the trace's end is filled. The brush is then cleared so the next drawPath
        // strokes an open path instead of filling it.
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawEllipse(at, 8, 8);
        p.setBrush(Qt::NoBrush);
    }
    return img;
}

// A format starting with 'J' (JPEG) is saved at quality 92, and any other format uses the writer's
// default (-1). A failed write is reported on stderr and returned as false.
bool save(const QImage &image, const QString &path, const char *format)
{
    if (image.save(path, format, format[0] == 'J' ? 92 : -1))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

// QGuiApplication is created first because painting text with fonts needs a GUI application
// object.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    // &= keeps writing the remaining pictures after a failure, and the exit status is 1 if any
    // write failed.
    bool ok = save(background(), out + "/background.png", "PNG");
    ok &= save(capacitor(), out + "/capacitor.png", "PNG");
    ok &= save(dpak(), out + "/d-pak.png", "PNG");
    ok &= save(resistor(), out + "/resistor.png", "PNG");
    ok &= save(sot323(), out + "/sot-323.png", "PNG");
    // JPEG stores no alpha channel, so the drawing is converted to RGB32 before saving.
    ok &= save(components().convertToFormat(QImage::Format_RGB32), out + "/defolt.jpg", "JPEG");
    return ok ? 0 : 1;
}
