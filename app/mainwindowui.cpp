/*
 * Builds the main window's widget tree in code. Small helpers create each widget under its parent
 * and give it an object name. setupUi then places the groups at fixed rectangles in the central
 * widget, and inside a group either a grid or box layout arranges the contents or each child gets
 * its own rectangle. Every widget is created with a parent, so the window's Qt object tree owns
 * and later deletes them, while MainWindowUi keeps only pointers. The object names matter beyond
 * looks: the closing connectSlotsByName call matches them against the window's
 * on_<object>_<signal> slots, so it has to run after the last widget exists.
 */
#include "app/mainwindowui.h"

#include "app/buttonlooks.h"
#include "app/logpalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Colours of one group box. r, g, b and a are the background's rgba components on the style
// sheet's 0 to 255 scale. border and title are colour strings put into the sheet as written. The
// member order is what the brace initialisers in setupUi rely on.
struct GroupLook
{
    int r, g, b, a;
    const char *border;
    const char *title;
};

// Each chained arg replaces the lowest-numbered placeholder still in the text, so the four
// integers fill %1 to %4 in order; for idGroup's look the background becomes rgba(235, 220, 200,
// 180). The two strings go in one multi-argument call, which fills %5 and %6 in a single pass, so
// a '%' inside a colour string cannot be taken for a later placeholder.
QString groupStyle(const GroupLook &look)
{
    return QStringLiteral("QGroupBox { background-color: rgba(%1, %2, %3, %4); border: 1px solid %5; "
                          "border-radius: 8px; } QGroupBox::title { color: %6; font-weight: bold; }")
        .arg(look.r)
        .arg(look.g)
        .arg(look.b)
        .arg(look.a)
        .arg(QLatin1String(look.border), QLatin1String(look.title));
}

// The rectangle is in the central widget's coordinates and nothing resizes it later. The sheet's
// selectors name only QGroupBox and its title, so the buttons and labels inside keep their usual
// look.
QGroupBox *makeGroup(QWidget *parent, const char *name, const QRect &rect, const QString &title,
                     const GroupLook &look)
{
    auto *group = new QGroupBox(parent);
    group->setObjectName(QLatin1String(name));
    group->setGeometry(rect);
    group->setTitle(title);
    group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    group->setStyleSheet(groupStyle(look));
    return group;
}

// Creates a W owned by parent and names it. The name is what connectSlotsByName looks for, so a
// renamed object leaves its on_<name>_<signal> handler unconnected instead of failing to build.
template <typename W> W *make(QWidget *parent, const char *name)
{
    auto *widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = make<QPushButton>(parent, name);
    button->setText(text);
    return button;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = make<QLabel>(parent, name);
    label->setText(text);
    return label;
}

// The range is set before the value because setValue clamps to the current range: with QSpinBox's
// default of 0 to 99, workSpinBox's 500 would come out as 99.
QSpinBox *makeSpin(QWidget *parent, const char *name, int minimum, int maximum, int step, int value)
{
    auto *spin = make<QSpinBox>(parent, name);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setValue(value);
    return spin;
}

} // namespace

// The window opens at 1020×768 and the user can resize it between 800×600 and 1920×1080. The empty
// window style sheet leaves all styling to the per-group sheets below.
void MainWindowUi::setupUi(QMainWindow *window)
{
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setEnabled(true);
    window->resize(1020, 768);
    window->setMinimumSize(800, 600);
    window->setMaximumSize(1920, 1080);
    window->setBaseSize(1024, 768);
    window->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    window->setStyleSheet(QString());

    // The central area has no layout manager: every control keeps its rectangle
    // whatever the size of the window.
    centralwidget = make<QWidget>(window, "centralwidget");

    // The empty style sheet keeps the palette from logPalette in force, since a widget's style
    // sheet takes precedence over its palette. The box spans x 500 to 1001 and y 510 to 731 of the
    // central widget.
    logTextEdit = make<QTextEdit>(centralwidget, "logTextEdit");
    logTextEdit->setGeometry(500, 510, 501, 221);
    logTextEdit->setStyleSheet(QString());
    logTextEdit->setPalette(logPalette());

    // --- ID -----------------------------------------------------------------
    idGroup = makeGroup(centralwidget, "idGroup", {10, 510, 313, 104}, QStringLiteral("Управление ID"),
                        {235, 220, 200, 180, "#c8b8a0", "#3a2a1a"});
    // Building the layout on idGroup installs it there; addWidget places each child by row and
    // column, and the ID label spans two columns of row 0.
    gridLayout = new QGridLayout(idGroup);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    idDisplayLabel = makeLabel(idGroup, "idDisplayLabel", QStringLiteral("ID: ---"));
    gridLayout->addWidget(idDisplayLabel, 0, 0, 1, 2);
    label = makeLabel(idGroup, "label", QStringLiteral("Код доступа"));
    gridLayout->addWidget(label, 1, 0);
    lineEdit = make<QLineEdit>(idGroup, "lineEdit");
    // Password echo masks the typed access code on screen; the text itself is still what the line
    // edit returns.
    lineEdit->setEchoMode(QLineEdit::Password);
    lineEdit->setPlaceholderText(QStringLiteral("Введите код"));
    gridLayout->addWidget(lineEdit, 1, 1);
    idAccessSendButton = makeButton(idGroup, "idAccessSendButton", QStringLiteral("🔑Отправить"));
    gridLayout->addWidget(idAccessSendButton, 1, 2);
    label_2 = makeLabel(idGroup, "label_2", QStringLiteral("Новый ID"));
    gridLayout->addWidget(label_2, 2, 0);
    // New IDs range from 1 to 999999, so zero cannot be entered here.
    idWriteSpinBox = makeSpin(idGroup, "idWriteSpinBox", 1, 999999, 1, 1);
    gridLayout->addWidget(idWriteSpinBox, 2, 1);
    idWriteSendButton = makeButton(idGroup, "idWriteSendButton", QStringLiteral("📝 Записать"));
    gridLayout->addWidget(idWriteSendButton, 2, 2);

    // --- Settings -------------------------------------------------------------
    settingsGroup = makeGroup(centralwidget, "settingsGroup", {10, 630, 393, 104},
                              QStringLiteral("Настройки"), {210, 190, 240, 170, "#b89cd8", "#2a1a4e"});
    gridLayout_2 = new QGridLayout(settingsGroup);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    soundCheckBox = make<QCheckBox>(settingsGroup, "soundCheckBox");
    soundCheckBox->setText(QStringLiteral("🔊 Звук"));
    gridLayout_2->addWidget(soundCheckBox, 0, 0);
    soundStatusButton = makeButton(settingsGroup, "soundStatusButton", QStringLiteral("🔊 SOUND"));
    gridLayout_2->addWidget(soundStatusButton, 0, 1);
    soundTestButton = makeButton(settingsGroup, "soundTestButton", QStringLiteral("🔔 Тест"));
    gridLayout_2->addWidget(soundTestButton, 0, 2);
    label_4 = makeLabel(settingsGroup, "label_4", QStringLiteral("Напоминание (мин)⏳"));
    gridLayout_2->addWidget(label_4, 1, 0, 1, 2);
    idleTimeoutSpinBox = makeSpin(settingsGroup, "idleTimeoutSpinBox", 0, 60, 1, 20);
    gridLayout_2->addWidget(idleTimeoutSpinBox, 1, 2);
    setIdleTimeoutButton = makeButton(settingsGroup, "setIdleTimeoutButton", QStringLiteral("Установить"));
    gridLayout_2->addWidget(setIdleTimeoutButton, 1, 3);
    label_5 = makeLabel(settingsGroup, "label_5", QStringLiteral("Индикация💡"));
    label_5->setLayoutDirection(Qt::LeftToRight);
    gridLayout_2->addWidget(label_5, 2, 0);
    indicationComboBox = make<QComboBox>(settingsGroup, "indicationComboBox");
    // Editable, so the user can type text that is none of the four items; index 0, the first item,
    // is selected at start.
    indicationComboBox->setEditable(true);
    indicationComboBox->addItems({QStringLiteral("Выкл"), QStringLiteral("Только синий"),
                                  QStringLiteral("Красный +зеленый"), QStringLiteral("Динамичный")});
    indicationComboBox->setCurrentIndex(0);
    // The cell before it is empty: spanning both gives the longest indication
    // texts the room they need in the fixed group.
    gridLayout_2->addWidget(indicationComboBox, 2, 1, 1, 2);
    applyIndicationButton = makeButton(settingsGroup, "applyIndicationButton", QStringLiteral("Применить"));
    gridLayout_2->addWidget(applyIndicationButton, 2, 3);

    // --- Request commands -------------------------------------------------------
    requestCommandsGroup =
        makeGroup(centralwidget, "requestCommandsGroup", {10, 120, 131, 101},
                  QStringLiteral("Команды запроса"), {170, 230, 220, 170, "#6cb4a8", "#1a3a3e"});
    // The box layout stacks HELP above GET in the order they are added.
    verticalLayout = new QVBoxLayout(requestCommandsGroup);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    helpButton = makeButton(requestCommandsGroup, "helpButton", QStringLiteral("❓ HELP"));
    verticalLayout->addWidget(helpButton);
    getSettingsButton = makeButton(requestCommandsGroup, "getSettingsButton", QStringLiteral("⚙️ GET"));
    verticalLayout->addWidget(getSettingsButton);

    // --- Connection --------------------------------------------------------------
    connectionGroup = makeGroup(centralwidget, "connectionGroup", {10, 10, 351, 93},
                                QStringLiteral("Соединение"), {200, 200, 210, 180, "#b0b0b8", "#2a2a3e"});
    // connectionGroup has no layout: its children take rectangles in the group's own coordinates,
    // so the disconnect button sits 40 pixels below the connect button at the same x.
    portsCombo = make<QComboBox>(connectionGroup, "portsCombo");
    portsCombo->setGeometry(10, 20, 161, 22);
    refreshPortsButton = makeButton(connectionGroup, "refreshPortsButton", QStringLiteral("Обновить"));
    refreshPortsButton->setGeometry(180, 20, 61, 24);
    connectPortButton = makeButton(connectionGroup, "connectPortButton", QStringLiteral("Подключиться"));
    connectPortButton->setGeometry(250, 20, 91, 24);
    disconnectPortButton = makeButton(connectionGroup, "disconnectPortButton", QStringLiteral("Отключиться"));
    disconnectPortButton->setGeometry(250, 60, 91, 24);

    // --- Cycle parameters --------------------------------------------------------
    pauseRepeatBlock =
        makeGroup(centralwidget, "pauseRepeatBlock", {805, 260, 191, 171}, QStringLiteral("Параметры цикла"),
                  {180, 210, 240, 170, "#8ab4d8", "#1a2a3e"});
    gridLayout_3 = new QGridLayout(pauseRepeatBlock);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    // Cycle ranges: work 50 to 100000 in steps of 10, reset 100 to 1000 in steps of 100, pause 0
    // to 10, repeat 0 to 1000.
    workSpinBox = makeSpin(pauseRepeatBlock, "workSpinBox", 50, 100000, 10, 500);
    gridLayout_3->addWidget(workSpinBox, 0, 0);
    setWorkButton = makeButton(pauseRepeatBlock, "setWorkButton", QStringLiteral("SET WORK"));
    gridLayout_3->addWidget(setWorkButton, 0, 1);
    resetSpinBox = makeSpin(pauseRepeatBlock, "resetSpinBox", 100, 1000, 100, 500);
    gridLayout_3->addWidget(resetSpinBox, 1, 0);
    setResetButton = makeButton(pauseRepeatBlock, "setResetButton", QStringLiteral("SET RESET"));
    gridLayout_3->addWidget(setResetButton, 1, 1);
    pauseSpinBox = makeSpin(pauseRepeatBlock, "pauseSpinBox", 0, 10, 1, 0);
    gridLayout_3->addWidget(pauseSpinBox, 2, 0);
    setPauseButton = makeButton(pauseRepeatBlock, "setPauseButton", QStringLiteral("SET PAUSE"));
    gridLayout_3->addWidget(setPauseButton, 2, 1);
    repeatSpinBox = makeSpin(pauseRepeatBlock, "repeatSpinBox", 0, 1000, 1, 0);
    gridLayout_3->addWidget(repeatSpinBox, 3, 0);
    setRepeatButton = makeButton(pauseRepeatBlock, "setRepeatButton", QStringLiteral("SET REPEAT"));
    gridLayout_3->addWidget(setRepeatButton, 3, 1);

    // Caption and style come from Looks and are converted from UTF-8 before use.
    startStopButton = makeButton(centralwidget, "startStopButton", QString::fromUtf8(Looks::StartCaption));
    startStopButton->setGeometry(560, 10, 142, 61);
    startStopButton->setStyleSheet(QString::fromUtf8(Looks::StartStyle));

    // --- Profiles ------------------------------------------------------------------
    profilesGroup = makeGroup(centralwidget, "profilesGroup", {720, 10, 281, 231}, QStringLiteral("Профили"),
                              {180, 210, 240, 170, "#8ab4d8", "#1a2a3e"});
    selectedProfileLabel = makeLabel(profilesGroup, "selectedProfileLabel", QStringLiteral("Профиль: ---"));
    selectedProfileLabel->setGeometry(10, 30, 261, 31);
    pasteButton = makeButton(profilesGroup, "pasteButton", QStringLiteral("🟢 ПАСТА"));
    pasteButton->setGeometry(10, 70, 121, 31);
    fluxButton = makeButton(profilesGroup, "fluxButton", QStringLiteral("🔵 ФЛЮС"));
    fluxButton->setGeometry(10, 110, 121, 31);
    // Scaled contents stretch whatever pixmap is set to fill the label's 91×81 rectangle. The
    // minimum and maximum sizes keep it between 50 and 100 pixels a side if its geometry changes.
    profileIconLabel = make<QLabel>(profilesGroup, "profileIconLabel");
    profileIconLabel->setGeometry(160, 70, 91, 81);
    profileIconLabel->setMinimumSize(50, 50);
    profileIconLabel->setMaximumSize(100, 100);
    profileIconLabel->setScaledContents(true);
    label_3 = makeLabel(profilesGroup, "label_3", QStringLiteral(" Корректировка эталоном "));
    label_3->setGeometry(60, 160, 161, 20);
    calcByAreaButton = makeButton(profilesGroup, "calcByAreaButton", QStringLiteral("📐 По площади"));
    calcByAreaButton->setGeometry(10, 190, 121, 31);
    calcByAreaButton->setIconSize(QSize(20, 20));
    correctionButton = makeButton(profilesGroup, "correctionButton", QStringLiteral("💉   По дозе    💧"));
    correctionButton->setGeometry(140, 190, 131, 31);
    correctionButton->setIconSize(QSize(20, 20));

    // Starts with the dispenser caption and style, at x 370: past the connection group's right
    // edge at 361 and left of the start button at 560.
    modeToggleButton =
        makeButton(centralwidget, "modeToggleButton", QString::fromUtf8(Looks::DispenserCaption));
    modeToggleButton->setGeometry(370, 10, 181, 61);
    modeToggleButton->setStyleSheet(QString::fromUtf8(Looks::DispenserStyle));

    clearLogButton = makeButton(centralwidget, "clearLogButton", QStringLiteral("🧹 Очистить"));
    clearLogButton->setGeometry(410, 700, 79, 31);
    compactLogCheckBox = make<QCheckBox>(centralwidget, "compactLogCheckBox");
    compactLogCheckBox->setText(QStringLiteral("🧹 Компактный лог"));
    compactLogCheckBox->setGeometry(870, 480, 134, 20);
    statsButton = makeButton(centralwidget, "statsButton", QStringLiteral("📊 Статистика"));
    statsButton->setGeometry(10, 460, 121, 24);
    tooltipCheckBox = make<QCheckBox>(centralwidget, "tooltipCheckBox");
    tooltipCheckBox->setText(QStringLiteral("💡 Подсказки"));
    tooltipCheckBox->setGeometry(870, 450, 96, 20);
    autonomousButton = makeButton(centralwidget, "autonomousButton", QStringLiteral("🔓 АВТОНОМНЫЙ"));
    autonomousButton->setGeometry(10, 420, 121, 24);
    // Starts with no tooltip; setTooltips is where controls get their texts.
    autonomousButton->setToolTip(QString());

    // setCentralWidget, setMenuBar and setStatusBar hand these widgets to the window, which lays
    // them out itself; the menu bar's 1020-pixel width matches only the window's starting width.
    window->setCentralWidget(centralwidget);
    menubar = make<QMenuBar>(window, "menubar");
    menubar->setGeometry(0, 0, 1020, 22);
    window->setMenuBar(menubar);
    statusbar = make<QStatusBar>(window, "statusbar");
    window->setStatusBar(statusbar);
    window->setWindowTitle(QStringLiteral("MainWindow"));

    // Handlers are slots named on_<object>_<signal>: connect each exactly once.
    QMetaObject::connectSlotsByName(window);
}
