// How the event log is drawn: whatever it keeps shaped, it holds and copies exactly
// the lines it was given, in order, and draws its emoji in colour.
#include "app/logdrawing.h"
#include "app/logemojiface.h"
#include "common/devicefixture.h"
#include "common/testmain.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// Lines the device could send and the panel does not know, so each shows as it is.
QStringList burstLines(const QString &kind)
{
    QStringList lines;
    if (kind == QLatin1String("device chatter")) {
        const QStringList heads{"✅", "📌", "⏱", "🔄", "⚠️", "📊", "💡", "🆔"};
        for (int i = 0; i < 1500; ++i)
            lines << heads.at(i % heads.size()) +
                         QStringLiteral(" отчёт %1: значение=%2 ед.").arg(i).arg(i * 7);
    } else if (kind == QLatin1String("emoji only")) {
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("🧹🔑📅🔘🔓⏳📦👍🏽🇷🇺👨‍👩‍👧")
                         .repeated(1 + i % 4);
    } else if (kind == QLatin1String("4 000 different emoji")) {
        // Runs of the pictographs block, 40 to a line: every glyph a new one.
        for (int i = 0; i < 100; ++i) {
            QString line;
            for (int j = 0; j < 40; ++j)
                line += QString::fromUcs4(std::u32string(1, char32_t(0x1F300 + i * 40 + j)).c_str());
            lines << line;
        }
    } else if (kind == QLatin1String("combining marks and right to left")) {
        for (int i = 0; i < 300; ++i)
            lines << (i % 2 ? QStringLiteral("שלום %1 עולם مرحبا ✅").arg(i)
                            : QStringLiteral("е́ а̃ x\u0301\u0302\u0303\u0304 %1 ⚠️").arg(i));
    } else if (kind == QLatin1String("long lines")) {
        for (int i = 0; i < 20; ++i)
            lines << QStringLiteral("📌") + QString(1000, QChar(u'Ж' + i % 5)) + QString::number(i);
    }
    return lines;
}

QString copiedLog(QTextEdit *edit)
{
    edit->selectAll();
    edit->copy();
    const QString text = QGuiApplication::clipboard()->text();
    QTextCursor none = edit->textCursor();
    none.clearSelection();
    edit->setTextCursor(none);
    return text;
}

// The emoji of the log's face, as its list names them.
QStringList listedEmoji()
{
    QStringList emoji;
    QFile file(QStringLiteral(RUZIRO_LOG_EMOJI_LIST));
    if (!file.open(QIODevice::ReadOnly))
        return emoji;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString text = line.section(u'#', 0, 0).trimmed();
        if (!text.isEmpty())
            emoji << text;
    }
    return emoji;
}

// One line laid out in font: its height and its width.
QSizeF laidOut(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    return {line.naturalTextWidth(), line.height()};
}

// Pixels clearly coloured (not grey, not black or white): a colour emoji was drawn.
int colouredPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).hsvSaturation() > 120 && QColor(image.pixel(x, y)).value() > 60)
                ++count;
    return count;
}

} // namespace

class LogTest : public QObject
{
    Q_OBJECT

private slots:
    void burstShowsEveryLineInOrder_data();
    void burstShowsEveryLineInOrder();
    void keptLayoutsStayBoundedWhileScrolling();
    void emojiDrawnInColourAtEveryScale_data();
    void emojiDrawnInColourAtEveryScale();
    void emojiFaceLaysTheLogOutAsTheSystemFont();
};

void LogTest::burstShowsEveryLineInOrder_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"device chatter", "emoji only", "4 000 different emoji",
                             "combining marks and right to left", "long lines"})
        QTest::newRow(kind) << QString::fromUtf8(kind);
}

// Whatever the log keeps shaped, a burst shows as the device sent it: every line in
// order, the view at its end, and select-all + copy gives the burst's text exactly,
// on lines of its own after those before it.
void LogTest::burstShowsEveryLineInOrder()
{
    QFETCH(QString, kind);
    const QStringList lines = burstLines(kind);
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";

    DeviceFixture fx;
    QVERIFY(fx.ok);
    auto window = std::make_unique<MainWindow>(fx.environment());
    MainWindowProbe probe(*window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    probe.ui().portsCombo->setCurrentText(fx.pty.slavePath());
    probe.ui().connectPortButton->click();
    QVERIFY(fx.waitForPeer());
    QVERIFY(fx.settle());
    const int start = probe.log().size();

    for (qsizetype at = 0; at < bytes.size();) {
        const QByteArray piece = bytes.mid(at, 16 * 1024);
        if (fx.pty.writeRaw(piece))
            at += piece.size();
        else
            QVERIFY(QTest::qWaitFor([&] { return !fx.pty.hasPendingOutput(); }, 10000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(probe.log().size(), start + lines.size(), 60000);
    QCOMPARE(probe.log().mid(start), lines);
    QTextEdit *edit = probe.ui().logTextEdit;
    QCOMPARE(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->maximum());
    QTest::qWait(50); // a paint of the end of the log
    // The lines before the burst name the port; the copy's end is the burst alone.
    const QString burst = lines.join(QLatin1Char('\n'));
    const QString copy = copiedLog(edit);
    QCOMPARE(copy.right(burst.size() + 1), QLatin1Char('\n') + burst);
    QVERIFY(probe.logDrawing()->keptLayouts() <= LogDrawing::MaxKeptLayouts);
}

void LogTest::keptLayoutsStayBoundedWhileScrolling()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    window->resize(1200, 1900); // a tall log shows many lines at once
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTextEdit *edit = probe.ui().logTextEdit;
    edit->setGeometry(0, 0, 600, 1800);
    for (int i = 0; i < 3000; ++i)
        probe.appendLog(QStringLiteral("✅ строка %1").arg(i));
    QScrollBar *bar = edit->verticalScrollBar();
    for (int value = bar->maximum(); value >= 0; value -= bar->pageStep() / 2) {
        bar->setValue(value);
        QCoreApplication::processEvents();
        QVERIFY(probe.logDrawing()->keptLayouts() <= LogDrawing::MaxKeptLayouts);
        // The paragraphs in view are among those kept (found by the edit's own hit test).
        for (const QPoint at : {QPoint(0, 0), QPoint(0, edit->viewport()->height() - 1)}) {
            const QTextBlock shown = edit->cursorForPosition(at).block();
            QVERIFY2(shown.layout()->cacheEnabled(), qPrintable(QString::number(shown.blockNumber())));
        }
    }
    probe.ui().clearLogButton->click();
    QCOMPARE(probe.log(), QStringList{"🧹 Лог очищен"});
    QVERIFY(probe.logDrawing()->keptLayouts() <= 1);
}

void LogTest::emojiDrawnInColourAtEveryScale_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("200 %") << 2.0;
}

// The log's paragraphs, kept shaped or not, draw their emoji in colour on a normal
// and a doubled screen.
void LogTest::emojiDrawnInColourAtEveryScale()
{
    QFETCH(qreal, scale);
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
        QSKIP("no colour-emoji font on this machine (fonts-noto-color-emoji)");
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTextEdit *edit = probe.ui().logTextEdit;
    probe.ui().clearLogButton->click();
    probe.appendLog(QStringLiteral("🔄📅🔑 ok"));
    QCoreApplication::processEvents();
    QVERIFY(probe.logDrawing()->keptLayouts() > 0);

    QImage image(edit->viewport()->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    edit->viewport()->render(&image);
    // Drawn in plain glyphs with a black pen on white, no pixel would be coloured.
    QVERIFY2(colouredPixels(image) > 40 * scale * scale, qPrintable(QString::number(colouredPixels(image))));
}

// The derived face stands in for the system's colour-emoji font: every emoji of its
// list comes from it at the very advance the system font gives, and a log line lays
// out to the same width and height as with the system font alone.
void LogTest::emojiFaceLaysTheLogOutAsTheSystemFont()
{
    const QString face = LogEmojiFace::family();
    if (face.isEmpty())
        QSKIP("this build has no log emoji face (python3-fonttools, python3-pil, fonts-noto-color-emoji)");
    const QString system = QStringLiteral("Noto Color Emoji");
    if (!QFontDatabase::families().contains(system))
        QSKIP("no colour-emoji font on this machine (fonts-noto-color-emoji)");
    PanelFixture fx;
    auto window = fx.makeWindow();
    const QFont logFont = MainWindowProbe(*window).ui().logTextEdit->font();
    QCOMPARE(logFont.families().value(1), face);

    const QStringList emoji = listedEmoji();
    QVERIFY(emoji.size() > 20);
    QFont alone(face);
    alone.setPointSizeF(logFont.pointSizeF());
    alone.setStyleStrategy(QFont::NoFontMerging);
    QFont systemAlone = alone;
    systemAlone.setFamily(system);
    const QFontMetricsF faceMetrics(alone);
    const QFontMetricsF systemMetrics(systemAlone);
    for (const QString &one : emoji) {
        QVERIFY2(faceMetrics.inFontUcs4(one.toUcs4().value(0)), qPrintable(one));
        QCOMPARE(faceMetrics.horizontalAdvance(one), systemMetrics.horizontalAdvance(one));
    }

    QFont withSystem = logFont;
    withSystem.setFamilies({logFont.families().value(0), system});
    QFont withFace = logFont;
    withFace.setFamilies({logFont.families().value(0), face, system});
    const QString line = emoji.join(QStringLiteral(" ж ")) + QStringLiteral(" ✅ Настройки загружены");
    QCOMPARE(laidOut(line, withFace), laidOut(line, withSystem));
}

RUZIRO_TEST_MAIN(LogTest)
#include "tst_log.moc"
