#include "app/desktopsetup.h"
#include "common/testmain.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// Every caption of the fixed layout and the dialogs fits its widget in the
// application font, at every usual screen scale (the probe measures; see
// captionprobe.cpp).
class CaptionsTest : public QObject
{
    Q_OBJECT

    struct Run
    {
        int exitCode = -1;
        QString output;
    };

    // A screen as a desktop at that scale reports it: its dots per inch over 96,
    // which Qt turns into the device pixel ratio (as on X11 with Xft.dpi). By
    // default a 4K screen, so the window and the dialogs have their room at 200 %.
    static Run probe(const QString &scale, const QStringList &arguments = {},
                     const QSize &screen = {3840, 2160})
    {
        QTemporaryDir dir;
        QFile config(dir.filePath(QStringLiteral("screen.json")));
        if (!config.open(QIODevice::WriteOnly))
            return {-1, QStringLiteral("no screen configuration")};
        config.write(QStringLiteral(R"({ "screens": [ { "name": "screen", "x": 0, "y": 0, "width": %2,
            "height": %3, "logicalDpi": %1, "logicalBaseDpi": 96, "dpr": 1 } ] })")
                         .arg(96 * scale.toDouble())
                         .arg(screen.width())
                         .arg(screen.height())
                         .toUtf8());
        config.close();

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config.fileName());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(CAPTION_PROBE), arguments);
        if (!process.waitForFinished(120000))
            return {-1, QStringLiteral("the probe did not finish")};
        Run run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = QString::fromUtf8(process.readAll());
        return run;
    }

private slots:
    // Also: every dialog keeps its title whole, and the run journal's window fits
    // its screen (the smallest the panel runs on, 1020 × 768 in logical pixels, and
    // a 2100-pixel-wide one at 200 %) with every column in view.
    void everyCaptionFits_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QSize>("screen");
        const QSize big(3840, 2160);
        QTest::newRow("100 %") << "1" << big;
        QTest::newRow("125 %") << "1.25" << big;
        QTest::newRow("150 %") << "1.5" << big;
        QTest::newRow("200 %") << "2" << big;
        QTest::newRow("100 % on the smallest screen") << "1" << QSize(1020, 768);
        QTest::newRow("200 % on a 2100-pixel-wide screen") << "2" << QSize(2100, 1600);
    }
    void everyCaptionFits()
    {
        QFETCH(QString, scale);
        QFETCH(QSize, screen);
        const Run run = probe(scale, {}, screen);
        // The output names the font asked for and the one Qt used, then every cut
        // text with its widget, the width it needs and the room it has.
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("\nSCALE\t") + scale + QLatin1Char('\n')),
                 qPrintable(run.output));
        // The background picture is drawn in the screen's own pixels; its tile stays
        // the window's size.
        const double ratio = scale.toDouble();
        const QString background = QStringLiteral("\nBACKGROUND\t%1x%2\t%3\n")
                                       .arg(qRound(1020 * ratio))
                                       .arg(qRound(768 * ratio))
                                       .arg(scale);
        QVERIFY2(run.output.contains(background), qPrintable(run.output));
    }

    void aLongerCaptionIsReported_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("text");
        QTest::newRow("button") << "connectPortButton"
                                << "Подключиться";
        QTest::newRow("check box") << "tooltipCheckBox"
                                   << "💡 Подсказки";
        QTest::newRow("label") << "label_3"
                               << " Корректировка эталоном ";
    }
    void aLongerCaptionIsReported()
    {
        QFETCH(QString, widget);
        QFETCH(QString, text);
        const Run run = probe(QStringLiteral("1"), {QStringLiteral("--lengthen"), widget});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains(QStringLiteral("CUT\t") + widget + QLatin1Char('\t') + text +
                                     QStringLiteral("ЖЖ\t")),
                 qPrintable(run.output));
    }

    // A family Qt does not have is silently replaced by another; the probe asks
    // Qt which family it really used.
    void aMissingFamilyIsReported()
    {
        const Run run =
            probe(QStringLiteral("1"), {QStringLiteral("--family"), QStringLiteral("No Such Sans")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains(QStringLiteral("FONT\tNo Such Sans\t")), qPrintable(run.output));
    }
};

RUZIRO_TEST_MAIN(CaptionsTest)
#include "tst_captions.moc"
