// ruziro-screenshots: drives the panel's real window through a short piece of work
// against a running device simulator (connect, read the settings, load a profile,
// start a run, open the statistics and the run journal) and saves a screenshot
// after each step.
//   ruziro-screenshots <output folder>
// Run it through scripts/screenshots.sh: that starts the simulator (which announces
// its port in the per-user runtime folder), a virtual display when there is none,
// and gives both private per-user folders, since the window writes its statistics
// record when it closes. The window works on its own profile file and pictures
// folder in a temporary folder; the driver goes through the widgets by their
// object names, as an operator would through the controls.

#include "app/desktopsetup.h"
#include "app/mainwindow.h"
#include "app/panelenvironment.h"
#include "common/portannouncement.h"
#include "dialogs/profileeditordialog.h"
#include "dialogs/profileselectordialog.h"
#include "dialogs/runjournalwindow.h"
#include "dialogs/statisticsdialog.h"
#include "profiles/profilestore.h"
#include "runs/runcsv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

// Drives the panel's real main window step by step through its widgets, found by object name, and
// saves a PNG of the visible windows after each step. main writes a fixed set of three profiles
// and a generated four-week run journal into a temporary folder, points a PanelEnvironment at
// them, and hands the window to Driver. Driver::run calls the steps in a fixed order because each
// relies on the last: the connection, the loaded profile, the finished run, the still-open
// statistics dialog for the journal. Every wait polls for up to StepTimeoutMs, and the first
// failing step saves a "failed" picture and ends the program with 1.
constexpr int StepTimeoutMs = 15000;

// Messages go to stderr so that stdout carries only the paths of the written pictures.
void say(const QString &text)
{
    std::fprintf(stderr, "screenshots: %s\n", text.toLocal8Bit().constData());
}

// Looks a named child up anywhere below parent and reports a miss by name; callers treat the null
// result as a failed step.
template <class T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        say(QStringLiteral("no %1 in the window").arg(QLatin1String(name)));
    return found;
}

// Three profiles with built-in pictures: two for paste (one with a boost of its
// last doses) and one for flux.
bool writeProfiles(const QString &filePath)
{
    // The store is opened on a path inside a fresh temporary folder, so it starts empty and holds
    // only the three profiles added here.
    ProfileStore store(filePath);
    const auto profile = [](const char *name, const char *type, const char *group, const char *picture,
                            int work, int repeat) {
        // The package is set to the profile's name, and each profile gets one step made of its
        // work and repeat values.
        Profile p;
        p.name = QString::fromUtf8(name);
        p.type = QString::fromUtf8(type);
        p.group = QString::fromUtf8(group);
        p.package = p.name;
        p.imageName = QString::fromUtf8(picture);
        p.steps = {ProfileStep{work, repeat}};
        return p;
    };
    Profile resistor = profile("0603", "Резистор", "Паста", "resistor.png", 300, 6);
    resistor.isDefault = true; // a typical, protected profile
    store.addProfile(resistor);
    Profile capacitor = profile("1206", "Конденсатор", "Паста", "capacitor.png", 400, 8);
    capacitor.boostEnabled = true;
    capacitor.boostCount = 2;
    capacitor.boostMultiplier = 1.5;
    store.addProfile(capacitor);
    store.addProfile(profile("SOT-323", "Транзистор", "Флюс", "sot-323.png", 250, 3));
    // The check needs both the file on disk and exactly three profiles; a failed or duplicate add
    // makes main stop with an error.
    return QFile::exists(filePath) && store.profiles().size() == 3;
}

// Four weeks of a workshop's runs before today's, so the journal's chart has
// something to show: the same every time (a fixed seed), weekends without runs.
bool writeRunHistory(const QString &filePath)
{
    const QStringList recipes{QStringLiteral("0603|Резистор|Паста"), QStringLiteral("1206|Конденсатор|Паста"),
                              QStringLiteral("SOT-323|Транзистор|Флюс")};
    // A linear congruential generator keeps the history the same on every run. From seed 17 the
    // first step gives 1579902326; its bits from 16 up are 24107, so next(7) returns 6 and the
    // first weekday gets 8 runs.
    quint32 seed = 17;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        // Bits from 16 up are used, and the result lies in 0 to range-1.
        return int((seed >> 16) % quint32(range));
    };
    const QDate today = QDate::currentDate();
    // Goes from 29 days back to yesterday, so today holds only the run the driver starts.
    for (int back = 29; back >= 1; --back) {
        const QDate day = today.addDays(-back);
        // Days 6 and 7 in Qt's numbering are Saturday and Sunday.
        if (day.dayOfWeek() >= 6)
            continue;
        // Each weekday gets between 2 and 8 runs.
        const int runs = 2 + next(7);
        QDateTime at(day, QTime(8, 30));
        for (int i = 0; i < runs; ++i) {
            // Each run starts 600 to 4199 s after the one before, so runs never overlap and stay
            // in time order.
            at = at.addSecs(600 + next(3600));
            const QStringList recipe = recipes.at(next(recipes.size())).split(QLatin1Char('|'));
            RunRecord r;
            r.start = at;
            r.end = at.addSecs(20 + next(120));
            // About one run in five is started by the pedal.
            r.startKind = next(5) == 0 ? RunStart::Pedal : RunStart::Panel;
            r.port = QStringLiteral("ttyUSB0");
            r.deviceId = QStringLiteral("0x0000007B");
            r.profileName = recipe.at(0);
            r.profileType = recipe.at(1);
            r.profileGroup = recipe.at(2);
            // Work values are 250 to 450 in steps of 50; repeats are 3 to 8.
            r.normalWork = 250 + 50 * next(5);
            r.normalRepeat = 3 + next(6);
            const int outcome = next(10);
            // Outcomes 0 to 6 complete, 7 and 8 stop at the panel, and 9 stops at the device,
            // which gives roughly 70/20/10 percent.
            r.endKind = outcome < 7   ? RunEnd::Completed
                        : outcome < 9 ? RunEnd::StoppedAtPanel
                                      : RunEnd::StoppedAtDevice;
            // Only completed runs get cycles and a work time. For example, repeat 5, work 300 and
            // a factor of 2 give 5 × 2300 × 2 = 23000 ms.
            if (r.endKind == RunEnd::Completed) {
                r.cycles = r.normalRepeat;
                r.workTimeMs = qint64(r.normalRepeat) * (r.normalWork + 2000) * (1 + next(4));
            }
            // Each record is appended on its own, and the first write that fails ends the history.
            if (!RunCsv::append(filePath, r))
                return false;
        }
    }
    return true;
}

// Holds the window by reference, so the window must outlive the driver; main keeps both alive for
// the whole of run().
class Driver
{
public:
    Driver(MainWindow &window, const QString &outputFolder, const QString &profileFile,
           const DialogServices &services)
        : m_window(window), m_output(outputFolder), m_profileFile(profileFile), m_services(services)
    {
    }

    // Picture names are fixed labels, not the order of shooting: "8-run-journal" is taken before
    // "5-vacuum", because the journal needs the statistics dialog still open.
    int run()
    {
        m_window.show();
        if (!QTest::qWaitForWindowExposed(&m_window))
            return fail(QStringLiteral("the window was not shown"));

        if (!connectToSimulator())
            return fail(QStringLiteral("no connection to the simulator"));
        shoot(QStringLiteral("1-connected"));

        ProfileSelectorDialog *selector = openPasteSelector();
        if (!selector)
            return fail(QStringLiteral("the paste selector did not open"));
        shoot(QStringLiteral("2-profile-selector"));
        if (!loadChosenProfile(selector))
            return fail(QStringLiteral("the profile was not loaded"));

        if (!startRun())
            return fail(QStringLiteral("the run did not start"));
        shoot(QStringLiteral("3-running"));

        if (!openStatisticsAfterRun())
            return fail(QStringLiteral("the statistics did not open"));
        shoot(QStringLiteral("4-statistics"));

        RunJournalWindow *journal = openRunJournal();
        if (!journal)
            return fail(QStringLiteral("the run journal did not open"));
        shootWindow(QStringLiteral("8-run-journal"), journal);
        closeDialogs();

        if (!switchToVacuum())
            return fail(QStringLiteral("the vacuum mode was not shown"));
        shoot(QStringLiteral("5-vacuum"));

        // Failures here are quiet and do not change the exit code.
        showProtectedProfileInEditor();
        closeDialogs();
        return 0;
    }

private:
    // QTest::qWaitFor keeps processing events while it polls, so the window and the serial link go
    // on working during the wait.
    bool waitFor(const std::function<bool()> &condition, const QString &what)
    {
        if (QTest::qWaitFor(condition, StepTimeoutMs))
            return true;
        say(QStringLiteral("timed out waiting for %1").arg(what));
        return false;
    }

    // Looks the log up again on every call and returns false while it is missing.
    bool logHas(const QString &fragment) const
    {
        auto *log = m_window.findChild<QTextEdit *>(QStringLiteral("logTextEdit"));
        return log && log->toPlainText().contains(fragment);
    }

    // Needs the simulator's announcement, a matching entry in the ports combo, and the settings
    // report in the log. Any one missing makes the step fail.
    bool connectToSimulator()
    {
        auto *ports = child<QComboBox>(&m_window, "portsCombo");
        auto *refresh = child<QPushButton>(&m_window, "refreshPortsButton");
        auto *connectButton = child<QPushButton>(&m_window, "connectPortButton");
        if (!ports || !refresh || !connectButton)
            return false;
        // The first simulator announced for this user is the one the script started.
        QString port;
        const bool announced = waitFor(
            [&port] {
                // value(0) gives an empty string while nothing is announced, so the wait keeps
                // polling.
                port = PortAnnouncement::announcedPorts(PortAnnouncement::defaultFolder()).value(0);
                return !port.isEmpty();
            },
            QStringLiteral("the simulator's port announcement"));
        if (!announced)
            return false;
        // Refresh is clicked at most once. The second check assumes the click refills the combo
        // before it returns, because there is no wait in between.
        if (ports->findText(port) < 0)
            QTest::mouseClick(refresh, Qt::LeftButton);
        if (ports->findText(port) < 0) {
            say(QStringLiteral("%1 is not among the listed ports").arg(port));
            return false;
        }
        ports->setCurrentIndex(ports->findText(port));
        QTest::mouseClick(connectButton, Qt::LeftButton);
        // "GET" goes out 1.5 s after connecting; its report ends with this line.
        return waitFor([this] { return logHas(QStringLiteral("✅ Настройки загружены")); },
                       QStringLiteral("the settings report"));
    }

    // Returns the selector only when the 1206 line is current; otherwise returns null after
    // logging why.
    ProfileSelectorDialog *openPasteSelector()
    {
        auto *paste = child<QPushButton>(&m_window, "pasteButton");
        if (!paste)
            return nullptr;
        QTest::mouseClick(paste, Qt::LeftButton);
        ProfileSelectorDialog *selector = nullptr;
        const bool shown = waitFor(
            [this, &selector] {
                // Finds the selector only if it is a child of the main window, and takes the first
                // such child.
                selector = m_window.findChild<ProfileSelectorDialog *>();
                return selector && selector->isVisible();
            },
            QStringLiteral("the paste selector"));
        if (!shown || !QTest::qWaitForWindowExposed(selector))
            return nullptr;

        // Choose the profile with a boost, as an operator would: a click on its line.
        auto *list = child<QListWidget>(selector, "profileList");
        if (!list)
            return nullptr;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            if (item->text().contains(QStringLiteral("1206"))) {
                // Scrolling first puts the item's rectangle inside the viewport, so the click at
                // its centre hits the line.
                list->scrollToItem(item);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
                break;
            }
        }
        // Checks the selection afterwards, since a click that misses leaves nothing or a different
        // line current.
        if (!list->currentItem() || !list->currentItem()->text().contains(QStringLiteral("1206"))) {
            say(QStringLiteral("the profile 1206 is not in the paste selector"));
            return nullptr;
        }
        return selector;
    }

    bool loadChosenProfile(ProfileSelectorDialog *selector)
    {
        auto *load = child<QPushButton>(selector, "loadButton");
        if (!load || !load->isEnabled())
            return false;
        // A QPointer, because the selector may be deleted once it closes; the wait counts deleted
        // and hidden alike.
        QPointer<ProfileSelectorDialog> open(selector);
        QTest::mouseClick(load, Qt::LeftButton);
        // Closing alone is not enough: the loaded-profile log line naming 1206 must also appear.
        return waitFor([&open] { return !open || !open->isVisible(); },
                       QStringLiteral("the selector to close")) &&
               waitFor([this] { return logHas(QStringLiteral("📦 Загружен профиль: 1206")); },
                       QStringLiteral("the profile's log line"));
    }

    // Success needs both the button's stop look and "START" appearing in the log.
    bool startRun()
    {
        auto *startStop = child<QPushButton>(&m_window, "startStopButton");
        if (!startStop)
            return false;
        QTest::mouseClick(startStop, Qt::LeftButton);
        // The chain sends WORK, REPEAT and START 250 ms apart; let the device's first
        // state lines come in too.
        return waitFor([startStop] { return startStop->text().contains(QStringLiteral("СТОП")); },
                       QStringLiteral("the stop look")) &&
               waitFor([this] { return logHas(QStringLiteral("START")); },
                       QStringLiteral("START to be sent"));
    }

    bool openStatisticsAfterRun()
    {
        // The whole run must finish within one StepTimeoutMs from here, or the step fails.
        if (!waitFor([this] { return logHas(QStringLiteral("✅ Циклы завершены")); },
                     QStringLiteral("the end of the run")))
            return false;
        auto *stats = child<QPushButton>(&m_window, "statsButton");
        if (!stats)
            return false;
        QTest::mouseClick(stats, Qt::LeftButton);
        StatisticsDialog *dialog = nullptr;
        // As with the selector, the dialog must be a child of the main window.
        const bool shown = waitFor(
            [this, &dialog] {
                dialog = m_window.findChild<StatisticsDialog *>();
                return dialog && dialog->isVisible();
            },
            QStringLiteral("the statistics dialog"));
        return shown && QTest::qWaitForWindowExposed(dialog);
    }

    // Closes every visible top-level window except the main one, such as the statistics dialog and
    // the journal window.
    void closeDialogs()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != &m_window && w->isVisible())
                w->close();
        }
    }

    bool switchToVacuum()
    {
        // The wait compares the button's whole text, not a fragment.
        auto *mode = child<QPushButton>(&m_window, "modeToggleButton");
        if (!mode)
            return false;
        QTest::mouseClick(mode, Qt::LeftButton);
        return waitFor([mode] { return mode->text() == QStringLiteral("ВАКУУМАТОР"); },
                       QStringLiteral("the vacuum look"));
    }

    // The editor of a typical profile (inputs and delete greyed out, the built-in
    // pictures offered) and the question its delete button would ask; shown as
    // the selector's edit button shows them, without changing the profile file.
    void showProtectedProfileInEditor()
    {
        // A second store on the same file, apart from the window's own. Nothing here writes to it,
        // so the profile file stays as it was.
        ProfileStore store(m_profileFile);
        int typical = -1;
        // If several profiles were named 0603, the last one would be used.
        for (int i = 0; i < store.profiles().size(); ++i) {
            if (store.profiles().at(i).name == QLatin1String("0603"))
                typical = i;
        }
        if (typical < 0)
            return;
        // The editor and the question are local objects, so both disappear when this method
        // returns.
        ProfileEditorDialog editor(&store, typical, &m_window, m_services);
        editor.setGroup(store.profileAt(typical).group);
        editor.setGroupFixed(true);
        editor.show();
        if (!QTest::qWaitForWindowExposed(&editor))
            return;
        shoot(QStringLiteral("6-editor"));

        const Profile p = store.profileAt(typical);
        QMessageBox question(
            QMessageBox::Question, QStringLiteral("Подтверждение удаления"),
            QStringLiteral("Вы действительно хотите удалить профиль \"%1 (%2)\"?").arg(p.name, p.type),
            QMessageBox::Yes | QMessageBox::No, &editor);
        // show() rather than exec(), so the question does not block and can be shot while the
        // editor stays open beneath it.
        question.show();
        if (QTest::qWaitForWindowExposed(&question))
            shoot(QStringLiteral("7-question"));
    }

    // Depends on openStatisticsAfterRun: without the open statistics dialog it returns null.
    RunJournalWindow *openRunJournal()
    {
        auto *dialog = m_window.findChild<StatisticsDialog *>();
        auto *button = dialog ? child<QPushButton>(dialog, "journalButton") : nullptr;
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        // The journal window is taken from the dialog after the click. The step also waits until
        // the window has finished reading the run file, so the chart is filled.
        RunJournalWindow *journal = dialog->runJournalWindow();
        if (!journal || !QTest::qWaitForWindowExposed(journal) ||
            !waitFor([journal] { return !journal->isReading(); }, QStringLiteral("the journal to be read")))
            return nullptr;
        return journal;
    }

    // One window alone, as the screen shows it.
    void shootWindow(const QString &name, QWidget *window)
    {
        // Waiting before and after raise() lets the window come to the front and repaint before it
        // is grabbed.
        QTest::qWait(500);
        window->raise();
        QTest::qWait(300);
        QPixmap shot;
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            // grab() paints only the widget's own area, without the window frame.
            shot = window->grab();
        } else {
            // Window id 0 grabs from the whole screen, cut to the part of the frame that lies on
            // the primary screen.
            const QRect area = window->frameGeometry() & QGuiApplication::primaryScreen()->geometry();
            shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                area.height());
        }
        const QString path = QDir(m_output).filePath(name + QStringLiteral(".png"));
        // A null picture, for example from an empty area, is reported like a failed save. Quality
        // 0 asks for the smallest PNG, and only written paths go to stdout.
        if (shot.isNull() || !shot.save(path, "PNG", 0))
            say(QStringLiteral("could not write %1").arg(path));
        else
            std::printf("%s\n", QFile::encodeName(path).constData());
    }

    // The panel's windows as the screen shows them, dialogs included (they are
    // windows of their own), cut to the area they cover. Without a display the
    // offscreen screen is smaller than the window, so there each window paints
    // itself into the picture at its place instead.
    void shoot(const QString &name)
    {
        QTest::qWait(500); // the display catches up with the last repaints
        const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
        QList<QWidget *> windows;
        QRect area;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = w->windowType();
            // Only real windows and dialogs count, so tool windows and popups are left out.
            if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
                windows << w;
                // Offscreen, grab() has no frame, so the client geometry is used; on a display the
                // frame is shown and included.
                area |= offscreen ? w->geometry() : w->frameGeometry();
            }
        }

        QPixmap shot;
        if (offscreen) {
            // Starts black so that gaps between windows not covered by any of them stay dark.
            shot = QPixmap(area.size());
            shot.fill(Qt::black);
            QPainter painter(&shot);
            for (QWidget *w : std::as_const(windows)) // in the order they were opened
                painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
        } else {
            QScreen *screen = QGuiApplication::primaryScreen();
            // Parts outside the primary screen cannot be grabbed and are cut off.
            area &= screen->geometry();
            shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        }
        const QString path = QDir(m_output).filePath(name + QStringLiteral(".png"));
        if (shot.isNull() || !shot.save(path, "PNG", 0))
            say(QStringLiteral("could not write %1").arg(path));
        else
            std::printf("%s\n", QFile::encodeName(path).constData());
    }

    // The "failed" picture shows the screen as it was when the step gave up.
    int fail(const QString &why)
    {
        say(why);
        shoot(QStringLiteral("failed"));
        return 1;
    }

    MainWindow &m_window;
    QString m_output;
    QString m_profileFile;
    // Kept as a copy and passed to the profile editor.
    DialogServices m_services;
};

} // namespace

int main(int argc, char *argv[])
{
    // Installed before the QApplication exists, so messages from its start-up are filtered too.
    DesktopSetup::installMessageFilter();
    QApplication app(argc, argv);
    DesktopSetup::prepare(app);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: ruziro-screenshots <output folder>\n");
        // Exit code 2 means a usage error, and 1 means a failed step or setup.
        return 2;
    }
    const QString output = args.at(1);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(output)) {
        say(QStringLiteral("cannot create %1").arg(output));
        return 1;
    }

    // The window's files live here and are removed when main returns; the window, declared later,
    // is destroyed first.
    QTemporaryDir work;
    if (!work.isValid() || !QDir(work.path()).mkpath(QStringLiteral("profiles")) ||
        !QDir(work.path()).mkpath(QStringLiteral("images"))) {
        say(QStringLiteral("no temporary folder"));
        return 1;
    }
    const QString profileFile = work.filePath(QStringLiteral("profiles/profiles.json"));
    if (!writeProfiles(profileFile)) {
        say(QStringLiteral("could not write the profiles to %1").arg(profileFile));
        return 1;
    }

    const QString runsFile = work.filePath(QStringLiteral("runs.csv"));
    if (!writeRunHistory(runsFile)) {
        say(QStringLiteral("could not write the run journal %1").arg(runsFile));
        return 1;
    }

    PanelEnvironment env = PanelEnvironment::defaults();
    env.profileFilePath = profileFile;
    env.runsFilePath = runsFile;
    env.picturesFolder = work.filePath(QStringLiteral("images"));
    MainWindow window(env);
    // The Driver is a temporary, but it lives until run() returns, and its result becomes the exit
    // code.
    return Driver(window, output, profileFile, env.dialogServices()).run();
}
