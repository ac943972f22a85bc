// The window as it starts: its widget tree, start-up lines, layouts, tooltips
// and the event log.
#include "common/panelfixture.h"
#include "common/testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextEdit>

// Each slot builds its own window from a PanelFixture, so no state is carried between slots or
// between rows.
class ShellTest : public QObject
{
    Q_OBJECT

private slots:
    void widgetTree_data();
    void widgetTree();
    void gridCells_data();
    void gridCells();
    void spinBoxRanges_data();
    void spinBoxRanges();
    void windowProperties();
    void startupLog_data();
    void startupLog();
    void startupState();
    void layoutsAndTitles();
    void tooltipSwitch();
    void appendLogForms_data();
    void appendLogForms();
    void clearLeavesOneLine();
    void viewFollowsTheEndOnlyFromTheEnd();
    void compactSwitchMessages();
    void resizingMovesNothing();
};

// Each row names one widget and gives its exact class, the object name of its parent widget, its
// geometry relative to that parent and its text or title.
void ShellTest::widgetTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");

    const QString c = QStringLiteral("centralwidget");
    QTest::newRow("log") << "logTextEdit"
                         << "QTextEdit" << c << QRect(500, 510, 501, 221) << QString();
    QTest::newRow("idGroup") << "idGroup"
                             << "QGroupBox" << c << QRect(10, 510, 313, 104) << "Управление ID";
    QTest::newRow("settingsGroup") << "settingsGroup"
                                   << "QGroupBox" << c << QRect(10, 630, 393, 104) << "Настройки";
    QTest::newRow("requestCommandsGroup")
        << "requestCommandsGroup"
        << "QGroupBox" << c << QRect(10, 120, 131, 101) << "Команды запроса";
    QTest::newRow("connectionGroup") << "connectionGroup"
                                     << "QGroupBox" << c << QRect(10, 10, 351, 93) << "Соединение";
    QTest::newRow("pauseRepeatBlock") << "pauseRepeatBlock"
                                      << "QGroupBox" << c << QRect(805, 260, 191, 171) << "Параметры цикла";
    QTest::newRow("startStop") << "startStopButton"
                               << "QPushButton" << c << QRect(560, 10, 142, 61) << "▶ СТАРТ";
    QTest::newRow("profilesGroup") << "profilesGroup"
                                   << "QGroupBox" << c << QRect(720, 10, 281, 231) << "Профили";
    QTest::newRow("mode") << "modeToggleButton"
                          << "QPushButton" << c << QRect(370, 10, 181, 61) << "ДОЗАТОР";
    QTest::newRow("clearLog") << "clearLogButton"
                              << "QPushButton" << c << QRect(410, 700, 79, 31) << "🧹 Очистить";
    QTest::newRow("compact") << "compactLogCheckBox"
                             << "QCheckBox" << c << QRect(870, 480, 134, 20)
                             << "🧹 Компактный лог";
    QTest::newRow("stats") << "statsButton"
                           << "QPushButton" << c << QRect(10, 460, 121, 24) << "📊 Статистика";
    QTest::newRow("tooltip") << "tooltipCheckBox"
                             << "QCheckBox" << c << QRect(870, 450, 96, 20) << "💡 Подсказки";
    QTest::newRow("autonomous") << "autonomousButton"
                                << "QPushButton" << c << QRect(10, 420, 121, 24) << "🔓 АВТОНОМНЫЙ";

    // The connection controls are children of connectionGroup, so their rectangles are measured
    // inside the group, with disconnect placed below connect.
    const QString conn = QStringLiteral("connectionGroup");
    QTest::newRow("ports") << "portsCombo"
                           << "QComboBox" << conn << QRect(10, 20, 161, 22) << QString();
    QTest::newRow("refresh") << "refreshPortsButton"
                             << "QPushButton" << conn << QRect(180, 20, 61, 24) << "Обновить";
    QTest::newRow("connect") << "connectPortButton"
                             << "QPushButton" << conn << QRect(250, 20, 91, 24) << "Подключиться";
    QTest::newRow("disconnect") << "disconnectPortButton"
                                << "QPushButton" << conn << QRect(250, 60, 91, 24) << "Отключиться";

    // The profile widgets sit inside profilesGroup. label_3's text keeps its leading and trailing
    // spaces, because the text is compared exactly.
    const QString prof = QStringLiteral("profilesGroup");
    QTest::newRow("profileLabel") << "selectedProfileLabel"
                                  << "QLabel" << prof << QRect(10, 30, 261, 31) << "Профиль: ---";
    QTest::newRow("paste") << "pasteButton"
                           << "QPushButton" << prof << QRect(10, 70, 121, 31) << "🟢 ПАСТА";
    QTest::newRow("flux") << "fluxButton"
                          << "QPushButton" << prof << QRect(10, 110, 121, 31) << "🔵 ФЛЮС";
    QTest::newRow("icon") << "profileIconLabel"
                          << "QLabel" << prof << QRect(160, 70, 91, 81) << QString();
    QTest::newRow("label_3") << "label_3"
                             << "QLabel" << prof << QRect(60, 160, 161, 20) << " Корректировка эталоном ";
    QTest::newRow("area") << "calcByAreaButton"
                          << "QPushButton" << prof << QRect(10, 190, 121, 31) << "📐 По площади";
    QTest::newRow("correction") << "correctionButton"
                                << "QPushButton" << prof << QRect(140, 190, 131, 31) << "💉   По дозе    💧";
}

// Buttons, which include the checkboxes, give their text, labels give their text and group boxes
// give their title. Combo boxes, text edits and spin boxes give an empty string, which is what
// their rows expect.
static QString textOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return QString();
}

void ShellTest::widgetTree()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parentName);
    QFETCH(QRect, rect);
    QFETCH(QString, text);

    PanelFixture fx;
    auto window = fx.makeWindow();
    // Exactly one match is required, so a second widget with the same object name fails the row.
    const auto found = window->findChildren<QWidget *>(name);
    QCOMPARE(found.size(), 1);
    QWidget *w = found.first();
    // The class name is compared exactly, so a subclass put in place of the listed class also
    // fails.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
    QCOMPARE(w->parentWidget()->objectName(), parentName);
    QCOMPARE(w->geometry(), rect);
    QCOMPARE(textOf(w), text);
    // Every group box must expand horizontally and keep the Preferred policy vertically.
    if (kind == QLatin1String("QGroupBox")) {
        QCOMPARE(w->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(w->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    }
}

// Each row gives a widget's grid, row, column and column span. The row span is read but not
// checked.
void ShellTest::gridCells_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("layoutName");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("columnSpan");
    QTest::addColumn<QString>("text");

    // The identifier label spans two columns at the top of gridLayout, above the access-code and
    // new-ID rows.
    QTest::newRow("id") << "idDisplayLabel"
                        << "gridLayout" << 0 << 0 << 2 << "ID: ---";
    QTest::newRow("label") << "label"
                           << "gridLayout" << 1 << 0 << 1 << "Код доступа";
    QTest::newRow("lineEdit") << "lineEdit"
                              << "gridLayout" << 1 << 1 << 1 << QString();
    QTest::newRow("idAccess") << "idAccessSendButton"
                              << "gridLayout" << 1 << 2 << 1 << "🔑Отправить";
    QTest::newRow("label_2") << "label_2"
                             << "gridLayout" << 2 << 0 << 1 << "Новый ID";
    QTest::newRow("idWriteSpin") << "idWriteSpinBox"
                                 << "gridLayout" << 2 << 1 << 1 << QString();
    QTest::newRow("idWrite") << "idWriteSendButton"
                             << "gridLayout" << 2 << 2 << 1 << "📝 Записать";
    QTest::newRow("sound") << "soundCheckBox"
                           << "gridLayout_2" << 0 << 0 << 1 << "🔊 Звук";
    QTest::newRow("soundStatus") << "soundStatusButton"
                                 << "gridLayout_2" << 0 << 1 << 1 << "🔊 SOUND";
    QTest::newRow("soundTest") << "soundTestButton"
                               << "gridLayout_2" << 0 << 2 << 1 << "🔔 Тест";
    // label_4 spans two columns, which pushes the idle spin box to column 2 and its button to
    // column 3. The indication combo box does the same in the next row.
    QTest::newRow("label_4") << "label_4"
                             << "gridLayout_2" << 1 << 0 << 2 << "Напоминание (мин)⏳";
    QTest::newRow("idle") << "idleTimeoutSpinBox"
                          << "gridLayout_2" << 1 << 2 << 1 << QString();
    QTest::newRow("setIdle") << "setIdleTimeoutButton"
                             << "gridLayout_2" << 1 << 3 << 1 << "Установить";
    QTest::newRow("label_5") << "label_5"
                             << "gridLayout_2" << 2 << 0 << 1 << "Индикация💡";
    QTest::newRow("indication") << "indicationComboBox"
                                << "gridLayout_2" << 2 << 1 << 2 << QString();
    QTest::newRow("apply") << "applyIndicationButton"
                           << "gridLayout_2" << 2 << 3 << 1 << "Применить";
    QTest::newRow("work") << "workSpinBox"
                          << "gridLayout_3" << 0 << 0 << 1 << QString();
    QTest::newRow("setWork") << "setWorkButton"
                             << "gridLayout_3" << 0 << 1 << 1 << "SET WORK";
    QTest::newRow("reset") << "resetSpinBox"
                           << "gridLayout_3" << 1 << 0 << 1 << QString();
    QTest::newRow("setReset") << "setResetButton"
                              << "gridLayout_3" << 1 << 1 << 1 << "SET RESET";
    QTest::newRow("pause") << "pauseSpinBox"
                           << "gridLayout_3" << 2 << 0 << 1 << QString();
    QTest::newRow("setPause") << "setPauseButton"
                              << "gridLayout_3" << 2 << 1 << 1 << "SET PAUSE";
    QTest::newRow("repeat") << "repeatSpinBox"
                            << "gridLayout_3" << 3 << 0 << 1 << QString();
    QTest::newRow("setRepeat") << "setRepeatButton"
                               << "gridLayout_3" << 3 << 1 << 1 << "SET REPEAT";
}

void ShellTest::gridCells()
{
    QFETCH(QString, name);
    QFETCH(QString, layoutName);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, columnSpan);
    QFETCH(QString, text);

    PanelFixture fx;
    auto window = fx.makeWindow();
    auto *grid = window->findChild<QGridLayout *>(layoutName);
    QVERIFY(grid);
    auto *w = window->findChild<QWidget *>(name);
    QVERIFY(w);
    // indexOf returns -1 for a widget this grid does not manage, so the check stops before
    // getItemPosition is handed an invalid index.
    const int at = grid->indexOf(w);
    QVERIFY(at >= 0);
    int r, c, rs, cs;
    grid->getItemPosition(at, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(cs, columnSpan);
    QCOMPARE(textOf(w), text);
}

void ShellTest::spinBoxRanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("value");

    // The work minimum of 50 is what turns a reported vacuum work of 45 into 50. The idle maximum
    // of 60 is what caps a reported reminder of 90.
    QTest::newRow("work") << "workSpinBox" << 50 << 100000 << 10 << 500;
    QTest::newRow("reset") << "resetSpinBox" << 100 << 1000 << 100 << 500;
    QTest::newRow("pause") << "pauseSpinBox" << 0 << 10 << 1 << 0;
    QTest::newRow("repeat") << "repeatSpinBox" << 0 << 1000 << 1 << 0;
    QTest::newRow("idle") << "idleTimeoutSpinBox" << 0 << 60 << 1 << 20;
    QTest::newRow("id") << "idWriteSpinBox" << 1 << 999999 << 1 << 1;
}

void ShellTest::spinBoxRanges()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, step);
    QFETCH(int, value);

    PanelFixture fx;
    auto window = fx.makeWindow();
    auto *spin = window->findChild<QSpinBox *>(name);
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->singleStep(), step);
    QCOMPARE(spin->value(), value);
    QVERIFY(spin->prefix().isEmpty());
    QVERIFY(spin->suffix().isEmpty());
    // Values outside the range are refused (clamped).
    spin->setValue(maximum + 1);
    QCOMPARE(spin->value(), maximum);
    spin->setValue(minimum - 1);
    QCOMPARE(spin->value(), minimum);
}

void ShellTest::windowProperties()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
    // The start size 1020×768 differs from the base size 1024×768, and both lie within the 800×600
    // to 1920×1080 limits.
    QCOMPARE(window->size(), QSize(1020, 768));
    QCOMPARE(window->minimumSize(), QSize(800, 600));
    QCOMPARE(window->maximumSize(), QSize(1920, 1080));
    QCOMPARE(window->baseSize(), QSize(1024, 768));
    QCOMPARE(probe.ui().menubar->geometry(), QRect(0, 0, 1020, 22));
    QVERIFY(probe.ui().menubar->actions().isEmpty());
    QVERIFY(probe.ui().logTextEdit->isReadOnly());
    // The access code is typed as a password, and the indication combo box is editable with four
    // items.
    QCOMPARE(probe.ui().lineEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(probe.ui().lineEdit->placeholderText(), QStringLiteral("Введите код"));
    QVERIFY(probe.ui().indicationComboBox->isEditable());
    QCOMPARE(probe.ui().indicationComboBox->count(), 4);
    QCOMPARE(probe.ui().indicationComboBox->itemText(2), QStringLiteral("Красный +зеленый"));
    // This is the identifier label's start-up style with a 16px font. An identifier report changes
    // it to 20px.
    QCOMPARE(probe.ui().idDisplayLabel->styleSheet(),
             QStringLiteral("color: #1e1e2e; font-weight: bold; font-size: 16px;"));
    QCOMPARE(probe.ui().selectedProfileLabel->styleSheet(), QStringLiteral("color: #6c7086;"));

    // The log's own colours; the window's background picture.
    const QPalette logPalette = probe.ui().logTextEdit->palette();
    // The log's base, disabled and placeholder colours are checked one by one.
    QCOMPARE(logPalette.color(QPalette::Active, QPalette::Base), QColor(185, 206, 189));
    QCOMPARE(logPalette.color(QPalette::Disabled, QPalette::Base), QColor(Qt::white));
    QCOMPARE(logPalette.color(QPalette::Disabled, QPalette::Text), QColor(127, 127, 127));
    QCOMPARE(logPalette.color(QPalette::Active, QPalette::PlaceholderText), QColor(0, 0, 0, 127));
    const QBrush background = window->palette().brush(QPalette::Active, QPalette::Window);
    // The window's background texture must match the 1020×768 window size.
    QCOMPARE(background.texture().size(), QSize(1020, 768));
}

// The log always has three lines, and only the middle one depends on how many ports were found.
// With no ports, the combo box holds a single placeholder item.
void ShellTest::startupLog_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QStringList>("expectedLog");
    QTest::addColumn<QStringList>("expectedItems");

    const QString first = QStringLiteral("Приложение запущено. Нажмите 'Обновить' для поиска COM-портов");
    const QString last = QStringLiteral("📦 Нажмите 'Подключиться' для соединения с прибором");
    QTest::newRow("no ports") << QStringList() << QStringList{first, "❌ COM-порты не найдены", last}
                              << QStringList{"Нет доступных портов"};
    QTest::newRow("two ports") << QStringList{"COM3", "COM7"} << QStringList{first, "Найдено портов: 2", last}
                               << QStringList{"COM3", "COM7"};
}

void ShellTest::startupLog()
{
    QFETCH(QStringList, ports);
    QFETCH(QStringList, expectedLog);
    QFETCH(QStringList, expectedItems);

    PanelFixture fx;
    // The port list must be set before makeWindow, because the port scan's line is already in the
    // log when the window is returned.
    fx.platformPorts = ports;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    QCOMPARE(probe.log(), expectedLog);
    QStringList items;
    for (int i = 0; i < probe.ui().portsCombo->count(); ++i)
        items << probe.ui().portsCombo->itemText(i);
    QCOMPARE(items, expectedItems);
}

void ShellTest::startupState()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    // The window is shown and exposed first, since an unshown window reports every child as
    // invisible.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    MainWindowProbe probe(*window);
    auto &ui = probe.ui();

    QCOMPARE(window->windowTitle(), QStringLiteral("Ruziro Rudi"));
    QStringList visible;
    // Only the central widget's direct children are listed, so the three visible before a device
    // connects are the connection group, the log and the tooltip checkbox.
    for (QWidget *w : ui.centralwidget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            visible << w->objectName();
    visible.sort();
    QCOMPARE(visible, (QStringList{"connectionGroup", "logTextEdit", "tooltipCheckBox"}));
    QVERIFY(!ui.disconnectPortButton->isEnabled());
    QVERIFY(ui.connectPortButton->isEnabled());
    // Before connecting, disconnect and sound are disabled, tooltips are on, the compact log is
    // off and no profile is selected, which is index -1.
    QVERIFY(!ui.soundCheckBox->isEnabled());
    QVERIFY(ui.tooltipCheckBox->isChecked());
    QVERIFY(!ui.compactLogCheckBox->isChecked());
    QCOMPARE(ui.startStopButton->toolTip(), QStringLiteral("Запустить или остановить цикл"));
    QCOMPARE(ui.startStopButton->text(), QStringLiteral("▶ СТАРТ"));
    QVERIFY(ui.startStopButton->styleSheet().contains(QStringLiteral("#4a8f4a")));
    QCOMPARE(ui.modeToggleButton->text(), QStringLiteral("ДОЗАТОР"));
    QVERIFY(ui.modeToggleButton->styleSheet().contains(QStringLiteral("#e8e8e8")));
    QCOMPARE(probe.currentProfileIndex(), -1);
    QVERIFY(!probe.compactLog());
}

void ShellTest::layoutsAndTitles()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    window->show();
    MainWindowProbe probe(*window);
    auto &ui = probe.ui();

    // The ready layout shows the profile, cycle, identifier, autonomous and start controls and
    // enables disconnect, while the title stays plain.
    probe.showReadyLayout();
    QCOMPARE(window->windowTitle(), QStringLiteral("Ruziro Rudi"));
    for (QWidget *w : {static_cast<QWidget *>(ui.profilesGroup), static_cast<QWidget *>(ui.pauseRepeatBlock),
                       static_cast<QWidget *>(ui.idGroup), static_cast<QWidget *>(ui.autonomousButton),
                       static_cast<QWidget *>(ui.startStopButton)})
        QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    QVERIFY(ui.disconnectPortButton->isEnabled());

    // Back to the no-device layout, as a disconnect does.
    ui.disconnectPortButton->click();
    QCOMPARE(window->windowTitle(), QStringLiteral("Ruziro Rudi — подключите прибор"));
    QVERIFY(!ui.profilesGroup->isVisible());
    QVERIFY(!ui.autonomousButton->isVisible());
    QVERIFY(ui.connectionGroup->isVisible());
    QVERIFY(ui.logTextEdit->isVisible());
    QCOMPARE(probe.log(), QStringList{"🔌 Соединение разорвано. Подключитесь заново."});
}

void ShellTest::tooltipSwitch()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    auto &ui = probe.ui();

    QList<QWidget *> tipped;
    QStringList texts;
    // Every widget with a tooltip at start is recorded in the order findChildren returns, except
    // supervisorControl, whose tooltip is not switched off.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // The supervisor button's tooltip tells its state and stays.
        if (w->objectName() == QLatin1String("supervisorControl"))
            continue;
        if (!w->toolTip().isEmpty()) {
            tipped << w;
            texts << w->toolTip();
        }
    }
    // There are 25 tooltips at start, so adding or removing one changes this count.
    QCOMPARE(tipped.size(), 25);
    QVERIFY(!tipped.contains(ui.workSpinBox));
    // The work spin box gets a tooltip only after start-up. Since it survives both switches, the
    // switch touches only the tooltips it recorded at start.
    ui.workSpinBox->setToolTip(QStringLiteral("kept"));

    ui.tooltipCheckBox->setChecked(false);
    QVERIFY(!probe.tooltipsEnabled());
    for (QWidget *w : tipped)
        QVERIFY2(w->toolTip().isEmpty(), qPrintable(w->objectName()));
    QCOMPARE(ui.workSpinBox->toolTip(), QStringLiteral("kept"));

    ui.tooltipCheckBox->setChecked(true);
    // Switching back on restores each recorded tooltip to its own widget with its original text.
    for (int i = 0; i < tipped.size(); ++i)
        QCOMPARE(tipped.at(i)->toolTip(), texts.at(i));
    QCOMPARE(ui.workSpinBox->toolTip(), QStringLiteral("kept"));
}

// An error line gets a "❌ " prefix unless its text is empty, and an existing warning sign stays
// after the cross.
void ShellTest::appendLogForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "Порт уже открыт" << false << "Порт уже открыт";
    QTest::newRow("error") << "Нет соединения с прибором" << true << "❌ Нет соединения с прибором";
    QTest::newRow("error keeps warning sign")
        << "⚠️ Буфер переполнен" << true << "❌ ⚠️ Буфер переполнен";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("empty error has no cross") << "" << true << "";
    // Text from outside shows as it is, never as markup.
    QTest::newRow("bold tag") << "<b>5</b>" << false << "<b>5</b>";
    QTest::newRow("entity") << "a &lt; b" << false << "a &lt; b";
    QTest::newRow("image tag") << "<img src=\"/dev/zero\">" << false << "<img src=\"/dev/zero\">";
    QTest::newRow("long line") << QString(20000, QLatin1Char('x')) << false
                               << QString(20000, QLatin1Char('x'));
}

void ShellTest::appendLogForms()
{
    QFETCH(QString, text);
    QFETCH(bool, error);
    QFETCH(QString, shown);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const QStringList before = probe.log();
    probe.appendLog(text, error);
    const QStringList after = probe.log();
    // Each call adds exactly one log line, whatever the text is.
    QCOMPARE(after.size(), before.size() + 1);
    QCOMPARE(after.last(), shown);
    // No image element may appear in the document's HTML, so the tag text was escaped and not
    // parsed.
    QVERIFY(!probe.ui().logTextEdit->toHtml().contains(QStringLiteral("<img")));
}

void ShellTest::clearLeavesOneLine()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // Clearing removes every earlier line, including the start-up ones, and leaves only its own
    // message.
    probe.ui().clearLogButton->click();
    QCOMPARE(probe.log(), QStringList{"🧹 Лог очищен"});
}

void ShellTest::viewFollowsTheEndOnlyFromTheEnd()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    window->show();
    MainWindowProbe probe(*window);
    QScrollBar *bar = probe.ui().logTextEdit->verticalScrollBar();
    // 200 lines are enough to need a scroll bar, and while the view is at the end it stays there
    // as lines are added.
    for (int i = 0; i < 200; ++i)
        probe.appendLog(QString::number(i));
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // The operator scrolled back to read: new lines do not pull the view away.
    bar->setValue(10);
    probe.appendLog(QStringLiteral("more"));
    QCOMPARE(bar->value(), 10);

    // Once the view is back at the end, the next line pulls it along again.
    bar->setValue(bar->maximum());
    probe.appendLog(QStringLiteral("last"));
    QCOMPARE(bar->value(), bar->maximum());
}

void ShellTest::compactSwitchMessages()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const int start = probe.log().size();
    // Each toggle updates compactLog and writes exactly one message, so two toggles add two lines.
    probe.ui().compactLogCheckBox->setChecked(true);
    QVERIFY(probe.compactLog());
    probe.ui().compactLogCheckBox->setChecked(false);
    QVERIFY(!probe.compactLog());
    QCOMPARE(probe.log().mid(start), (QStringList{"🧹 Компактный лог включен",
                                                  "🧹 Подробный лог включен"}));
}

void ShellTest::resizingMovesNothing()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    window->show();
    MainWindowProbe probe(*window);
    const QRect before = probe.ui().pauseRepeatBlock->geometry();
    // The window is made larger and pending events are processed, yet the cycle block and the log
    // keep the fixed geometry checked in widgetTree.
    window->resize(1600, 1000);
    QCoreApplication::processEvents();
    QCOMPARE(probe.ui().pauseRepeatBlock->geometry(), before);
    QCOMPARE(probe.ui().logTextEdit->geometry(), QRect(500, 510, 501, 221));
}

RUZIRO_TEST_MAIN(ShellTest)
#include "tst_shell.moc"
