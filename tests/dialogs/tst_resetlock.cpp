// A start with --reset-lock: the confirmation box, what is removed, the journal
// line and the exit code.
#include "common/scriptedprompts.h"
#include "common/supervisorsettings.h"
#include "common/testmain.h"
#include "common/virtualclock.h"
#include "dialogs/resetlock.h"
#include "supervisor/supervisorlock.h"
#include "supervisor/supervisortexts.h"

class ResetLockTest : public QObject
{
    Q_OBJECT

private slots:
    // The columns are: which scopes hold a PIN beforehand, the queued answer, the prompt kind
    // expected, the journal line, the exit code and whether the user PIN is left.
    void reset_data()
    {
        QTest::addColumn<bool>("userPin");
        QTest::addColumn<bool>("machinePin");
        QTest::addColumn<QVariant>("answer"); // to the confirmation; none when not asked
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("userPinAfter");
        QTest::newRow("confirmed") << true << false << QVariant(true) << "question"
                                   << SupervisorTexts::PinReset << 0 << false;
        QTest::newRow("declined") << true << false << QVariant(false) << "question" << QString() << 1 << true;
        // With no PIN anywhere, the test expects a warning and exit code 0.
        QTest::newRow("nothing set") << false << false << QVariant() << "warning" << QString() << 0 << false;
        // With only a machine-wide PIN, the test expects a warning, nothing removed and exit code
        // 1.
        QTest::newRow("only machine-wide")
            << false << true << QVariant() << "warning" << QString() << 1 << false;
        QTest::newRow("both: the user's goes")
            << true << true << QVariant(true) << "question" << SupervisorTexts::PinReset << 0 << false;
    }
    void reset()
    {
        QFETCH(bool, userPin);
        QFETCH(bool, machinePin);
        QFETCH(QVariant, answer);
        QFETCH(QString, asked);
        QFETCH(QString, line);
        QFETCH(int, exitCode);
        QFETCH(bool, userPinAfter);

        SupervisorSettings settings;
        // One derived hash is stored in each scope the row asks for.
        const QString stored = PinHash::derive(QStringLiteral("246810"), 1000).toString();
        if (userPin)
            SupervisorSettings::write(QSettings::UserScope, QStringLiteral("pin"), stored);
        if (machinePin)
            SupervisorSettings::write(QSettings::SystemScope, QStringLiteral("pin"), stored);
        VirtualClock clock;
        SupervisorLock lock(clock, nullptr, 1000);
        ScriptedPrompts prompts;
        // An answer is queued only in rows that expect a question, so unscripted() staying 0 shows
        // no prompt went unanswered.
        if (answer.isValid())
            prompts.answer(answer);

        const ResetLockResult result = resetLockAtStart(prompts, lock);
        QCOMPARE(result.journalLine, line);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(prompts.asked().size(), 1);
        QCOMPARE(prompts.asked().first().kind, asked);
        QCOMPARE(prompts.unscripted(), 0);
        QCOMPARE(lock.hasUserPin(), userPinAfter);
        // In every row the machine-wide PIN is left exactly as it was.
        QCOMPARE(lock.hasMachinePin(), machinePin);
        if (machinePin)
            QVERIFY(prompts.asked().first().text.contains(QStringLiteral("администратор")));
    }
};

RUZIRO_TEST_MAIN(ResetLockTest)
#include "tst_resetlock.moc"
