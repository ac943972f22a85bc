/*
 * Checks the statistics dialog and the formatting functions behind its labels, all under a Russian
 * default locale. Table-driven cases fix how millisecond work times and second session times fall
 * into seconds, minutes or whole hours written with one decimal, and how secondsSince treats an
 * unknown or future start. Widget cases find labels and buttons by object name, feed values
 * through updateStatistics, and drive the reset through scripted prompts. They then read back the
 * resetRequested signal, the pending note and the button state after setResetPending,
 * setResetNotConfirmed and setResetAllowed.
 */
#include "common/scriptedprompts.h"
#include "common/testmain.h"
#include "dialogs/statisticsdialog.h"
#include "dialogs/statisticsformat.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

class StatisticsDialogTest : public QObject
{
    Q_OBJECT

private:
    // Looks a label up by object name; a missing label yields a "<no name>" text, so a comparison
    // fails with a readable message instead of dereferencing null.
    static QString labelText(const StatisticsDialog &dialog, const char *name)
    {
        const auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        // The hour form must keep its point under a locale that writes a comma.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    // Each unit is truncated, never rounded: 999 ms stays "0 сек", 5400000 ms (an hour and a half)
    // stays "1.0 ч", and the single decimal is always zero.
    void workTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 сек";
        QTest::newRow("just under a second") << qint64(999) << "0 сек";
        QTest::newRow("last second step") << qint64(59999) << "59 сек";
        QTest::newRow("first minute") << qint64(60000) << "1 мин";
        QTest::newRow("last minute step") << qint64(3599999) << "59 мин";
        QTest::newRow("first hour") << qint64(3600000) << "1.0 ч";
        QTest::newRow("hour and a half truncates") << qint64(5400000) << "1.0 ч";
        // 3725000 ms is 3725 s, just over an hour, which truncates to "1.0 ч"; the update test
        // below shows the same figure through the dialog.
        QTest::newRow("device report of 3725 s") << qint64(3725000) << "1.0 ч";
        QTest::newRow("two hours") << qint64(7200000) << "2.0 ч";
        // 4294967296000 ms is 4294967296 s, and 4294967296 / 3600 = 1193046.47 hours, truncated to
        // 1193046; this only works if the value stays in 64 bits through the division.
        QTest::newRow("beyond 32 bits of ms") << qint64(4294967296LL * 1000) << "1193046.0 ч";
        QTest::newRow("negative shows nothing spent") << qint64(-5000) << "0 сек";
    }
    void workTime()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(formatWorkTime(ms), text);
    }

    // Same steps as the work time, but the input is whole seconds: 2 h 59 min is 10740 s, which
    // still shows as "2.0 ч".
    void sessionTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 сек";
        QTest::newRow("59 s") << qint64(59) << "59 сек";
        QTest::newRow("60 s") << qint64(60) << "1 мин";
        QTest::newRow("3599 s") << qint64(3599) << "59 мин";
        QTest::newRow("3600 s") << qint64(3600) << "1.0 ч";
        QTest::newRow("2 h 59 min") << qint64(2 * 3600 + 59 * 60) << "2.0 ч";
        QTest::newRow("negative") << qint64(-30) << "0 сек";
    }
    void sessionTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatSessionTime(seconds), text);
    }

    // secondsSince yields the seconds from start to now, but 0 when the start is invalid
    // (default-constructed) or lies after now, so a bad clock never gives a negative duration.
    void secondsSince_ignoresUnknownOrFutureStart()
    {
        const QDateTime now(QDate(2024, 3, 5), QTime(12, 0, 0));
        QCOMPARE(secondsSince(now.addSecs(-90), now), qint64(90));
        QCOMPARE(secondsSince(QDateTime(), now), qint64(0));
        QCOMPARE(secondsSince(now.addSecs(600), now), qint64(0));
    }

    void update_showsCountersDatesAndSession()
    {
        StatisticsDialog dialog;
        QCOMPARE(labelText(dialog, "firstStartLabel"), QStringLiteral("не установлена"));

        // A session that began 10740 s ago must show "2.0 ч"; the few milliseconds the test takes
        // cannot carry it past three hours.
        const QDateTime session = QDateTime::currentDateTime().addSecs(-(2 * 3600 + 59 * 60));
        dialog.updateStatistics(5000000000LL, 3725000, 12, 7, session, QDateTime(QDate(2024, 3, 5), QTime()),
                                QDateTime());
        // Five billion cycles exceed 32 bits, so the label must show the full 64-bit count.
        QCOMPARE(labelText(dialog, "cyclesLabel"), QStringLiteral("5000000000"));
        QCOMPARE(labelText(dialog, "workTimeLabel"), QStringLiteral("1.0 ч"));
        QCOMPARE(labelText(dialog, "startCountLabel"), QStringLiteral("12"));
        QCOMPARE(labelText(dialog, "stopCountLabel"), QStringLiteral("7"));
        QCOMPARE(labelText(dialog, "sessionTimeLabel"), QStringLiteral("2.0 ч"));
        QCOMPARE(labelText(dialog, "firstStartLabel"), QStringLiteral("05.03.2024"));
        // An invalid QDateTime for the period start is shown as "не установлена", the same text
        // the first-start label has before any update.
        QCOMPARE(labelText(dialog, "periodStartLabel"), QStringLiteral("не установлена"));
    }

    void reset_data()
    {
        // The three rows separate a cancel (invalid variant), a confirmed but empty entry, and a
        // code with spaces, which must reach the signal untrimmed.
        QTest::addColumn<QVariant>("answer"); // invalid: the operator cancels
        QTest::addColumn<bool>("requested");
        QTest::newRow("cancelled") << QVariant() << false;
        QTest::newRow("confirmed empty") << QVariant(QString()) << false;
        QTest::newRow("code sent as typed") << QVariant(QStringLiteral(" 12 34 ")) << true;
    }
    void reset()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, requested);

        auto prompts = std::make_shared<ScriptedPrompts>();
        prompts->answer(answer);
        // The prompts object is shared with the dialog, so the answer queued above is the one its
        // reset button consumes.
        StatisticsDialog dialog(nullptr, {prompts, QString()});
        const QDateTime date(QDate(2024, 3, 5), QTime());
        // Counters before the reset: 40 cycles, 7200000 ms of work ("2.0 ч") and a session begun
        // 600 s ago ("10 мин"), both dates 05.03.2024.
        dialog.updateStatistics(40, 7200000, 12, 7, QDateTime::currentDateTime().addSecs(-600), date, date);
        QSignalSpy spy(&dialog, &StatisticsDialog::resetRequested);

        dialog.findChild<QPushButton *>(QStringLiteral("resetButton"))->click();

        QCOMPARE(prompts->asked().size(), 1);
        const ScriptedPrompts::Asked &asked = prompts->asked().first();
        QCOMPARE(asked.kind, QStringLiteral("text"));
        QCOMPARE(asked.title, QStringLiteral("Сброс статистики"));
        QCOMPARE(asked.text, QStringLiteral("Введите код доступа:"));
        QCOMPARE(asked.detail.toBool(), true); // typed as a password

        // Until the main window hears the device's answer: button off, a note shown.
        auto *button = dialog.findChild<QPushButton *>(QStringLiteral("resetButton"));
        auto *note = dialog.findChild<QLabel *>(QStringLiteral("resetPendingLabel"));
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("⏳ Ожидание подтверждения прибора…"));
        // The button is turned off and the note shown only when a request actually went out; a
        // cancel or an empty code leaves both as they were.
        QCOMPARE(button->isEnabled(), !requested);
        QCOMPARE(note->isHidden(), !requested);
        // Simulates the device's answer arriving, which must restore the button and hide the note
        // in every row.
        dialog.setResetPending(false);
        QVERIFY(button->isEnabled());
        QVERIFY(note->isHidden());

        const QStringList counters{labelText(dialog, "startCountLabel"), labelText(dialog, "stopCountLabel"),
                                   labelText(dialog, "cyclesLabel"), labelText(dialog, "workTimeLabel"),
                                   labelText(dialog, "sessionTimeLabel")};
        if (requested) {
            QCOMPARE(spy.size(), 1);
            QCOMPARE(spy.first().first().toString(), answer.toString());
            // After a request the counters show zero at once, with work time in seconds and
            // session time in minutes; dates are left for the device to report.
            QCOMPARE(counters, (QStringList{"0", "0", "0", "0 сек", "0 мин"}));
        } else {
            QCOMPARE(spy.size(), 0);
            QCOMPARE(counters, (QStringList{"12", "7", "40", "2.0 ч", "10 мин"}));
        }
        // The dates are the device's; a request alone does not change them.
        QCOMPARE(labelText(dialog, "firstStartLabel"), QStringLiteral("05.03.2024"));
        QCOMPARE(labelText(dialog, "periodStartLabel"), QStringLiteral("05.03.2024"));
    }

    // A refused reset is said in the dialog and stays said, without moving the
    // counters, until the dialog is closed or the next request starts.
    void refusedReset_noteStaysInPlaceUntilCloseOrNextRequest()
    {
        auto prompts = std::make_shared<ScriptedPrompts>();
        StatisticsDialog dialog(nullptr, {prompts, QString()});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *button = dialog.findChild<QPushButton *>(QStringLiteral("resetButton"));
        auto *note = dialog.findChild<QLabel *>(QStringLiteral("resetPendingLabel"));
        auto *cycles = dialog.findChild<QLabel *>(QStringLiteral("cyclesLabel"));
        // Measures where the cycles label sits in the dialog, so each later comparison proves that
        // showing, changing or hiding the note never shifts the grid.
        const auto gridPlace = [&] {
            return cycles->mapTo(&dialog, QPoint(0, 0));
        };
        const QPoint place = gridPlace();
        const QString refused =
            QStringLiteral("⚠️ Прибор не подтвердил сброс статистики");

        prompts->answer(QStringLiteral("0000"));
        button->click();
        QVERIFY(!note->isHidden());
        QCOMPARE(gridPlace(), place);

        // A refusal replaces the waiting text in the same label and gives the button back while
        // the note stays visible.
        dialog.setResetNotConfirmed();
        QCOMPARE(note->text(), refused);
        QVERIFY(!note->isHidden());
        QVERIFY(button->isEnabled());
        QCOMPARE(gridPlace(), place);

        // The next request says that it waits again.
        prompts->answer(QStringLiteral("1111"));
        button->click();
        QCOMPARE(note->text(), QStringLiteral("⏳ Ожидание подтверждения прибора…"));
        // A refusal followed by setResetPending(false) checks that a late confirmation still hides
        // the refusal note.
        dialog.setResetNotConfirmed();

        // A confirmation that comes late takes the note away.
        dialog.setResetPending(false);
        QVERIFY(note->isHidden());
        QCOMPARE(gridPlace(), place);

        // Closing forgets the refusal; the dialog opens again without it.
        dialog.setResetNotConfirmed();
        dialog.findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        dialog.show();
        // The same label object is checked after reopening, so the refusal is cleared by the close
        // itself, not by a new widget.
        QVERIFY(note->isHidden());
    }

    // While the device cannot hear a reset, the button takes no press, whatever the
    // state of a request.
    void resetButton_offWhileResetIsNotAllowed()
    {
        auto prompts = std::make_shared<ScriptedPrompts>();
        StatisticsDialog dialog(nullptr, {prompts, QString()});
        auto *button = dialog.findChild<QPushButton *>(QStringLiteral("resetButton"));
        dialog.setResetAllowed(false);
        QVERIFY(!button->isEnabled());
        dialog.setResetNotConfirmed();
        QVERIFY(!button->isEnabled());
        dialog.setResetAllowed(true);
        QVERIFY(button->isEnabled());
        // A pending request keeps the button off even though resets are allowed; it comes back
        // only when both conditions clear.
        dialog.setResetPending(true);
        dialog.setResetAllowed(true);
        QVERIFY(!button->isEnabled());
        dialog.setResetPending(false);
        QVERIFY(button->isEnabled());
    }

    void close_hidesAndKeepsTheDialog()
    {
        QWidget parent;
        // QPointer turns null if the dialog is deleted, so the check below tells a close that
        // hides from one that destroys.
        QPointer<StatisticsDialog> dialog = new StatisticsDialog(&parent);
        dialog->show();
        dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        QVERIFY(dialog);
        QVERIFY(dialog->isHidden());
    }
};

RUZIRO_TEST_MAIN(StatisticsDialogTest)
#include "tst_statisticsdialog.moc"
