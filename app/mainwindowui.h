/*
 * Holds a pointer to each control of the main window, each one null until setupUi builds the tree
 * and fills it. The widgets are created with Qt parents, so the window's object tree owns them and
 * this class holds no ownership. Forward declarations keep the Qt widget headers out of files that
 * include this one.
 */
#pragma once

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenuBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTextEdit;
class QVBoxLayout;
class QWidget;

// The main window's widget tree: every control with its object name, place, text,
// range and look. Built once; the window's handlers are then connected by name.
class MainWindowUi
{
public:
    // Fills every pointer below; a pointer read before this call is null.
    void setupUi(QMainWindow *window);
    // Puts the tooltip texts on the controls that carry them, or clears them.
    void setTooltips(bool enabled);

    // Field names equal the object names setupUi assigns, so label_2 or gridLayout_3 in a slot
    // name refers to the widget held in that field.
    QWidget *centralwidget = nullptr;
    QTextEdit *logTextEdit = nullptr;

    QGroupBox *idGroup = nullptr;
    // Each layout is owned by the group it was built on; the pointer only reaches it.
    QGridLayout *gridLayout = nullptr;
    QLabel *idDisplayLabel = nullptr;
    QLabel *label = nullptr;
    QLineEdit *lineEdit = nullptr;
    QPushButton *idAccessSendButton = nullptr;
    QLabel *label_2 = nullptr;
    QSpinBox *idWriteSpinBox = nullptr;
    QPushButton *idWriteSendButton = nullptr;

    QGroupBox *settingsGroup = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QCheckBox *soundCheckBox = nullptr;
    QPushButton *soundStatusButton = nullptr;
    QPushButton *soundTestButton = nullptr;
    QLabel *label_4 = nullptr;
    QSpinBox *idleTimeoutSpinBox = nullptr;
    QPushButton *setIdleTimeoutButton = nullptr;
    QLabel *label_5 = nullptr;
    QComboBox *indicationComboBox = nullptr;
    QPushButton *applyIndicationButton = nullptr;

    QGroupBox *requestCommandsGroup = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QPushButton *helpButton = nullptr;
    QPushButton *getSettingsButton = nullptr;

    QGroupBox *connectionGroup = nullptr;
    QComboBox *portsCombo = nullptr;
    QPushButton *refreshPortsButton = nullptr;
    QPushButton *connectPortButton = nullptr;
    QPushButton *disconnectPortButton = nullptr;

    QGroupBox *pauseRepeatBlock = nullptr;
    QGridLayout *gridLayout_3 = nullptr;
    QSpinBox *workSpinBox = nullptr;
    QPushButton *setWorkButton = nullptr;
    QSpinBox *resetSpinBox = nullptr;
    QPushButton *setResetButton = nullptr;
    QSpinBox *pauseSpinBox = nullptr;
    QPushButton *setPauseButton = nullptr;
    QSpinBox *repeatSpinBox = nullptr;
    QPushButton *setRepeatButton = nullptr;

    QPushButton *startStopButton = nullptr;

    QGroupBox *profilesGroup = nullptr;
    QLabel *selectedProfileLabel = nullptr;
    QPushButton *pasteButton = nullptr;
    QPushButton *fluxButton = nullptr;
    QLabel *profileIconLabel = nullptr;
    QLabel *label_3 = nullptr;
    QPushButton *calcByAreaButton = nullptr;
    QPushButton *correctionButton = nullptr;

    QPushButton *modeToggleButton = nullptr;
    QPushButton *clearLogButton = nullptr;
    QCheckBox *compactLogCheckBox = nullptr;
    QPushButton *statsButton = nullptr;
    QCheckBox *tooltipCheckBox = nullptr;
    QPushButton *autonomousButton = nullptr;

    QMenuBar *menubar = nullptr;
    QStatusBar *statusbar = nullptr;
};
