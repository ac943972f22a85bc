// The log's context menu: Qt's own actions plus saving and copying the whole log,
// answered through the prompts seam.
#include "common/files.h"
#include "common/panelfixture.h"
#include "common/testmain.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

using namespace TestSupport;

namespace {

const QString SaveCaption = QStringLiteral("💾 Сохранить лог…");
const QString CopyCaption = QStringLiteral("Копировать весь лог");

// Opens the log's context menu as a right click does and chooses an action.
// Returns the captions the menu showed.
QStringList chooseFromMenu(MainWindowProbe &probe, const QString &caption)
{
    QWidget *viewport = probe.ui().logTextEdit->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(viewport, &click);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return {};
    QStringList captions;
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions()) {
        captions << action->text();
        if (action->text() == caption)
            chosen = action;
    }
    menu->close();
    if (chosen)
        chosen->trigger();
    return captions;
}

// The log of the tests: panel lines, a blank line, a device line whose inner CR
// makes two paragraphs, names with markup and a backslash.
QStringList fillLog(MainWindowProbe &probe)
{
    probe.appendLog(QStringLiteral("✅ Отправлено: SET WORK=450"));
    probe.appendLog(QString());
    probe.appendLog(QStringLiteral("WORK=450\rRESET=1000"));
    probe.appendLog(QStringLiteral("<b>R1</b> C:\\images"));
    probe.appendLog(QStringLiteral("Нет соединения с прибором"), true);
    return probe.log();
}

} // namespace

class LogMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void menu_showsQtsActionsAndTheLogsOwn();
    void save_data();
    void save();
    void copy_putsTheWholeLogOnTheClipboard();
    void clearedWhileReading_writesNothing_data();
    void clearedWhileReading_writesNothing();
};

void LogMenuTest::menu_showsQtsActionsAndTheLogsOwn()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const QStringList captions = chooseFromMenu(probe, QString());
    QVERIFY2(captions.size() > 2, qPrintable(captions.join(QLatin1String(" | "))));
    QVERIFY(!captions.filter(QStringLiteral("Copy"), Qt::CaseInsensitive).isEmpty()); // Qt's own
    QCOMPARE(captions.mid(captions.size() - 2), (QStringList{SaveCaption, CopyCaption}));
}

void LogMenuTest::save_data()
{
    QTest::addColumn<QString>("answer"); // under the test folder; empty: cancelled
    QTest::addColumn<QString>("told");   // the log line that follows; empty: none
    QTest::addColumn<bool>("written");
    QTest::newRow("saved") << "log.txt"
                           << "💾 Лог сохранён: " << true;
    QTest::newRow("cancelled") << QString() << QString() << false;
    QTest::newRow("folder missing") << "missing/log.txt"
                                    << "❌ Не удалось сохранить лог в " << false;
    QTest::newRow("a folder chosen") << "images"
                                     << "❌ Не удалось сохранить лог в " << false;
}

void LogMenuTest::save()
{
    QFETCH(QString, answer);
    QFETCH(QString, told);
    QFETCH(bool, written);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const QStringList shown = fillLog(probe);
    const QString path = answer.isEmpty() ? QString() : fx.dir.filePath(answer);
    if (answer.isEmpty())
        fx.prompts->cancel();
    else
        fx.prompts->answer(path);

    chooseFromMenu(probe, SaveCaption);
    QCOMPARE(fx.prompts->asked().size(), 1);
    QCOMPARE(fx.prompts->asked().first().kind, QStringLiteral("savefile"));
    QCOMPARE(fx.prompts->asked().first().title, QStringLiteral("Сохранить лог"));
    QCOMPARE(fx.prompts->unscripted(), 0);

    if (told.isEmpty()) {
        QTest::qWait(200);
        QCOMPARE(probe.log(), shown);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(probe.log().size(), shown.size() + 1, 10000);
    QVERIFY2(probe.log().last().startsWith(told + path), qPrintable(probe.log().last()));
    if (written) {
        // Plain UTF-8, the lines as the log shows them, each ended by a line feed.
        QCOMPARE(readBytes(path), (shown.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        QVERIFY(probe.log().last().endsWith(QStringLiteral("(строк: %1)").arg(shown.size())));
    } else {
        QVERIFY(!QFileInfo(path).isFile());
    }
}

void LogMenuTest::copy_putsTheWholeLogOnTheClipboard()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const QStringList shown = fillLog(probe);
    QGuiApplication::clipboard()->clear();

    chooseFromMenu(probe, CopyCaption);
    // A line that comes after the choice is not in the copy.
    probe.appendLog(QStringLiteral("позже"));
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().last().startsWith(QStringLiteral("📋 Лог скопирован")), 10000);
    QCOMPARE(QGuiApplication::clipboard()->text(), shown.join(QLatin1Char('\n')));
    QCOMPARE(probe.log().last(), QStringLiteral("📋 Лог скопирован, строк: %1").arg(shown.size()));
    QCOMPARE(fx.prompts->asked().size(), 0);
}

void LogMenuTest::clearedWhileReading_writesNothing_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("told");
    QTest::newRow("save") << SaveCaption << "❌ Лог очищен во время сохранения — файл не записан";
    QTest::newRow("copy") << CopyCaption << "❌ Лог очищен во время копирования — ничего не скопировано";
}

// The operator clears the log (or disconnects) while the lines are being read.
void LogMenuTest::clearedWhileReading_writesNothing()
{
    QFETCH(QString, caption);
    QFETCH(QString, told);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    fillLog(probe);
    const QString path = fx.dir.filePath(QStringLiteral("log.txt"));
    fx.prompts->answer(path);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    chooseFromMenu(probe, caption);
    probe.ui().clearLogButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(probe.log(), (QStringList{QStringLiteral("🧹 Лог очищен"), told}),
                              10000);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // The menu works again afterwards.
    fx.prompts->answer(path);
    chooseFromMenu(probe, SaveCaption);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
}

RUZIRO_TEST_MAIN(LogMenuTest)
#include "tst_logmenu.moc"
