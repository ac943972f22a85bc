// The journal in the panel: what the window's log shows reaches the day file with
// the time it was shown and the port, fed end to end through a pseudo-terminal;
// the journal's own news is told in the log.
#include "common/devicefixture.h"
#include "common/files.h"
#include "common/testmain.h"
#include "journal/journalformat.h"

#include <QLineEdit>
#include <QSettings>

using namespace TestSupport;

namespace {

const QDate Today(2026, 12, 13);

// The journal's lines as (time, port, text); an unparsable line fails the test.
struct JournalLine
{
    QTime time;
    QString port;
    QString text;
};

QList<JournalLine> readJournal(const QString &path)
{
    QList<JournalLine> result;
    const QStringList lines = QString::fromUtf8(readBytes(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 3)
            return {};
        result.append({QTime::fromString(fields.at(0), QStringLiteral("HH:mm:ss.zzz")), fields.at(1),
                       JournalFormat::unescape(line.section(QLatin1Char('\t'), 2))});
    }
    return result;
}

QStringList textsOf(const QList<JournalLine> &lines)
{
    QStringList texts;
    for (const JournalLine &line : lines)
        texts << line.text;
    return texts;
}

} // namespace

class JournalPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void deviceLines_reachTheDayFileWithTimeAndPort();
    void housekeeping_isToldInTheLog_data();
    void housekeeping_isToldInTheLog();
};

void JournalPanelTest::deviceLines_reachTheDayFileWithTimeAndPort()
{
    DeviceFixture fx;
    QVERIFY(fx.ok);
    // The real time of day on a fixed date, so the day file's name is known.
    fx.journalClock = [] {
        return QDateTime(Today, QTime::currentTime());
    };
    const QString dayFile = fx.journalFolder() + QLatin1Char('/') + JournalFormat::fileName(Today);

    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.waitForPeer());
    QVERIFY(fx.settle());
    const QString port = probe.port()->portName();

    const QStringList sent{QStringLiteral("Привет от прибора"), QStringLiteral("WORK=450\rRESET=1000"),
                           QStringLiteral("C:\\путь\\к файлу"), QStringLiteral("ГОТОВ")};
    const QTime before = QTime::currentTime();
    for (const QString &line : sent)
        QVERIFY(fx.pty.writeLine(line));
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(sent.at(2)), 10000);
    const QTime after = QTime::currentTime();
    // An access code shows masked in the log, and so in the journal.
    probe.ui().lineEdit->setText(QStringLiteral("73519"));
    probe.ui().idAccessSendButton->click();
    const QStringList shownConnected = probe.log();

    // Written within about a second, while the panel runs.
    QTRY_VERIFY_WITH_TIMEOUT(textsOf(readJournal(dayFile)).contains(sent.at(2)), 10000);
    const QList<JournalLine> early = readJournal(dayFile);
    for (const JournalLine &line : early) {
        if (sent.contains(line.text)) {
            QCOMPARE(line.port, port);
            QVERIFY2(line.time >= before.addMSecs(-1) && line.time <= after.addMSecs(1),
                     qPrintable(line.time.toString(QStringLiteral("HH:mm:ss.zzz"))));
        }
    }

    // Disconnecting clears the log but not the journal; closing writes the rest.
    probe.ui().disconnectPortButton->click();
    const QStringList shownAfter = probe.log();
    window.reset();

    const QList<JournalLine> journal = readJournal(dayFile);
    // One journal line per log line; a CR inside a device line splits its paragraph
    // in the window, not its journal line.
    QString flat = textsOf(journal).join(QLatin1Char('\n'));
    flat.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QCOMPARE(flat, (shownConnected + shownAfter).join(QLatin1Char('\n')));
    QVERIFY(textsOf(journal).contains(QStringLiteral("WORK=450\rRESET=1000")));
    QVERIFY(!textsOf(journal).contains(QStringLiteral("ГОТОВ"))); // kept out of the log
    QVERIFY(!QString::fromUtf8(readBytes(dayFile)).contains(QLatin1String("73519")));

    // The port's name from its opening to its closing, "-" outside.
    const QStringList texts = textsOf(journal);
    const qsizetype opened = texts.indexOf(QStringLiteral("Подключено к ") + fx.pty.slavePath());
    const qsizetype closed = texts.indexOf(shownAfter.first());
    QVERIFY(opened > 0 && closed > opened);
    for (qsizetype i = 0; i < journal.size(); ++i)
        QCOMPARE(journal.at(i).port, i >= opened && i < closed ? port : QStringLiteral("-"));
}

void JournalPanelTest::housekeeping_isToldInTheLog_data()
{
    QTest::addColumn<QVariant>("retentionDays"); // the setting; invalid: not set
    QTest::addColumn<bool>("blocked");           // a file where the journal folder should be
    QTest::addColumn<QString>("told");           // the log line that says it; empty: none
    QTest::addColumn<bool>("oldFileKept");

    QTest::newRow("default 90 days")
        << QVariant() << false
        << "🧹 Удалено старых файлов журнала: 1 (старше 90 дн.)" << false;
    QTest::newRow("setting of 200 days") << QVariant(200) << false << QString() << true;
    QTest::newRow("setting of 0 keeps all") << QVariant(0) << false << QString() << true;
    QTest::newRow("setting not a number")
        << QVariant(QStringLiteral("много")) << false
        << "🧹 Удалено старых файлов журнала: 1 (старше 90 дн.)" << false;
    QTest::newRow("folder cannot be made") << QVariant(0) << true << "❌ Журнал не записывается (" << true;
}

void JournalPanelTest::housekeeping_isToldInTheLog()
{
    QFETCH(QVariant, retentionDays);
    QFETCH(bool, blocked);
    QFETCH(QString, told);
    QFETCH(bool, oldFileKept);

    QSettings settings(QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel"));
    settings.remove(QStringLiteral("journal/retentionDays"));
    if (retentionDays.isValid())
        settings.setValue(QStringLiteral("journal/retentionDays"), retentionDays);
    settings.sync();

    PanelFixture fx;
    fx.journalClock = [] {
        return QDateTime(Today, QTime(12, 0));
    };
    const QString oldFile = fx.journalFolder() + QStringLiteral("/2026-08-01.log"); // 134 days old
    if (blocked)
        QVERIFY(writeBytes(fx.journalFolder(), "a file"));
    else
        QVERIFY(writeBytes(oldFile, "08:00:00.000\t-\told\n"));

    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    if (!told.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!probe.log().filter(told).isEmpty(), 10000);
        QCOMPARE(probe.log().filter(told).size(), 1);
        QVERIFY(probe.log().first().startsWith(QStringLiteral("Приложение запущено")));
    }
    if (!blocked)
        QCOMPARE(QFile::exists(oldFile), oldFileKept);
    window.reset();
    settings.remove(QStringLiteral("journal/retentionDays"));
}

RUZIRO_TEST_MAIN(JournalPanelTest)
#include "tst_journalpanel.moc"
