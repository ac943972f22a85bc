// caption_probe: builds the main window, the three dialogs and the run journal's
// window with the panel's application font, walks every state that changes a text, and prints each text
// that does not fit its widget. tst_captions runs it once per screen scale (Qt's
// scale factor is fixed when the application starts).
//   caption_probe [--family NAME] [--all] [--lengthen OBJECTNAME]
//     --family    measure with this family at the panel's point size instead
//     --all       print every measured text with its room, narrowest margin first
//     --lengthen  make that widget's caption longer first (the check must see it)
// Output lines: "FONT <wanted> <reported>", "SCALE <device pixel ratio>",
// "BACKGROUND <pixels> <its pixel ratio>", then "CUT <widget> <text> <needed>
// <room>", "NARROW <title> <width> <needed>" for a dialog that cuts its title
// (every dialog is as wide as its title plus 120 px for the title bar's buttons),
// "OFFSCREEN <window> <geometry> <available>" for a window not wholly on its
// screen's available area, and "SCROLLS <table>" for a table whose columns need a
// horizontal drag (tab-separated); the exit code is 1 when anything of these shows
// or the font is not the one asked for.

#include "app/desktopsetup.h"
#include "captionwalk.h"
#include "common/panelfixture.h"
#include "common/userfolders.h"
#include "dialogs/profileeditordialog.h"
#include "dialogs/profileselectordialog.h"
#include "dialogs/prompts.h"
#include "dialogs/runjournalwindow.h"
#include "dialogs/statisticsdialog.h"
#include "profiles/profilestore.h"
#include "runs/runcsv.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The longest text in the application font: user data is measured at its typical
// longest (the built-in types of the store).
QString widest(const QStringList &texts, const QFont &font)
{
    const QFontMetrics fm(font);
    QString best;
    for (const QString &t : texts) {
        if (fm.horizontalAdvance(t) > fm.horizontalAdvance(best))
            best = t;
    }
    return best;
}

void lengthen(QWidget *root, const QString &name)
{
    if (name.isEmpty())
        return;
    for (auto *w : root->findChildren<QWidget *>(name)) {
        if (w->property("lengthened").toBool())
            continue;
        w->setProperty("lengthened", true);
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(b->text() + QStringLiteral("ЖЖ"));
        else if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(l->text() + QStringLiteral("ЖЖ"));
    }
}

// Room for the title bar's buttons beside a dialog's title.
constexpr int TitleBarButtons = 120;

// A dialog narrower than its title in the application font plus the title bar's
// buttons shows its title cut.
bool titleFits(QWidget *dialog)
{
    const int needed =
        QFontMetrics(QApplication::font()).horizontalAdvance(dialog->windowTitle()) + TitleBarButtons;
    if (dialog->width() >= needed)
        return true;
    out() << "NARROW\t" << dialog->windowTitle() << '\t' << dialog->width() << '\t' << needed << '\n';
    return false;
}

// Opens a modal box through `open` (which returns when the box closes), measures
// the box once it shows, and closes it.
bool modalTitleFits(const std::function<void()> &open)
{
    bool fits = false;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        settle();
        seen = true;
        fits = titleFits(box);
        box->done(QDialog::Rejected);
    });
    poll.start();
    open();
    if (!seen)
        out() << "ERROR\ta box did not show\n";
    return seen && fits;
}

// Runs as the journal keeps them, with the longest texts a row usually holds.
void writeSampleRuns(const QString &path, const QString &profileType)
{
    RunRecord run;
    run.end = QDateTime(QDate::currentDate(), QTime(15, 42, 7));
    run.start = run.end.addSecs(-754);
    run.startKind = RunStart::DeviceButton;
    run.endKind = RunEnd::StoppedAtDevice;
    run.mode = 1;
    run.port = QStringLiteral("/dev/ttyUSB0");
    run.deviceId = QStringLiteral("4294967295");
    run.profileName = QStringLiteral("0805");
    run.profileType = profileType;
    run.profileGroup = QStringLiteral("Паста");
    run.normalWork = 99999;
    run.normalRepeat = 999;
    run.boostWork = 99999;
    run.boostRepeat = 999;
    RunCsv::append(path, run);
    run.endKind = RunEnd::Completed;
    run.cycles = 1998;
    run.workTimeMs = 3600000ll * 99;
    run.start = run.start.addDays(-1);
    run.end = run.end.addDays(-1);
    RunCsv::append(path, run);
}

// A window wholly inside its screen's available area, its tables without a
// horizontal scroll bar.
bool onScreen(QWidget *window)
{
    bool ok = true;
    const QRect available = window->screen()->availableGeometry();
    if (!available.contains(window->frameGeometry())) {
        const QRect g = window->frameGeometry();
        const QRect a = available;
        out() << "OFFSCREEN\t" << window->objectName() << '\t'
              << QStringLiteral("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y()) << '\t'
              << QStringLiteral("%1x%2+%3+%4").arg(a.width()).arg(a.height()).arg(a.x()).arg(a.y()) << '\n';
        ok = false;
    }
    for (QTableView *table : window->findChildren<QTableView *>()) {
        if (table->horizontalScrollBar()->maximum() > 0) {
            out() << "SCROLLS\t" << table->objectName() << '\n';
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::isolateUserFolders();
    DesktopSetup::installMessageFilter();
    QApplication app(argc, argv);

    QString family;
    QString lengthened;
    bool all = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--family") && i + 1 < args.size())
            family = args.at(++i);
        else if (args.at(i) == QLatin1String("--lengthen") && i + 1 < args.size())
            lengthened = args.at(++i);
        else if (args.at(i) == QLatin1String("--all"))
            all = true;
    }
    if (family.isEmpty()) {
        family = DesktopSetup::applyFont(app);
    } else {
        QFont font(family, DesktopSetup::FontPointSize);
        font.setFamilies({family, QString::fromLatin1(DesktopSetup::EmojiFamily)});
        app.setFont(font);
    }
    DesktopSetup::installQtTranslations(app);
    // Qt names a family that several foundries make as "Family [foundry]".
    QString reported = QFontInfo(app.font()).family();
    reported.remove(QRegularExpression(QStringLiteral(" \\[[^\\]]*\\]$")));
    out() << "FONT\t" << family << '\t' << reported << '\n';
    bool failed = family.isEmpty() || reported.compare(family, Qt::CaseInsensitive) != 0;

    PanelFixture fixture;
    fixture.platformPorts = {QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM0")};
    {
        ProfileStore store(fixture.profileFile());
        Profile p;
        p.name = QStringLiteral("0805");
        p.type = widest(ProfileStore::builtInTypes(), app.font());
        p.group = QStringLiteral("Паста");
        p.package = QStringLiteral("SMD");
        p.imageName = QStringLiteral("capacitor.png");
        p.isDefault = true;
        p.steps = {ProfileStep{300, 5}};
        store.addProfile(p);
    }

    QMap<QString, CaptionWalk::Fit> fits; // widget + text → the narrowest room seen
    const auto walk = [&](QWidget *root) {
        lengthen(root, lengthened);
        settle();
        for (const CaptionWalk::Fit &fit : CaptionWalk::measure(root)) {
            const QString key = fit.widget + QLatin1Char('\t') + fit.text;
            if (!fits.contains(key) || fits.value(key).room - fits.value(key).needed > fit.room - fit.needed)
                fits.insert(key, fit);
        }
    };

    auto window = fixture.makeWindow();
    MainWindowProbe probe(*window);
    window->show();
    out() << "SCALE\t" << window->devicePixelRatioF() << '\n';
    const QPixmap background = window->palette().brush(QPalette::Window).texture();
    out() << "BACKGROUND\t" << background.width() << 'x' << background.height() << '\t'
          << background.devicePixelRatio() << '\n';
    walk(window.get());
    probe.showReadyLayout();
    probe.applyAutonomousLook();
    walk(window.get());

    probe.setRunningLook(true);
    probe.setModeLook(true);
    probe.applyLinkLook();
    probe.ui().compactLogCheckBox->setChecked(true);
    window->applyProfile(probe.store()->profileAt(0));
    // The status bar's warning when the device does not answer, with a typical port.
    probe.noAnswerLabel()->setText(QStringLiteral(
        "⚠️ Прибор не отвечает на /dev/ttyUSB0: проверьте порт, "
        "питание прибора и кабель"));
    probe.noAnswerLabel()->show();
    walk(window.get());

    // A list that shortens its closed text opens wide enough for its longest item.
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (!CaptionWalk::elides(combo))
            continue;
        combo->showPopup();
        settle();
        const int view = combo->view()->viewport()->width();
        for (int i = 0; i < combo->count(); ++i) {
            const int needed = combo->view()->sizeHintForIndex(combo->model()->index(i, 0)).width();
            fits.insert(combo->objectName() + QStringLiteral(" list\t") + combo->itemText(i),
                        {combo->objectName() + QStringLiteral(" list"), combo->itemText(i), needed, view});
        }
        combo->hidePopup();
    }

    const DialogServices services = fixture.environment().dialogServices();
    {
        ProfileSelectorDialog selector(QStringLiteral("Паста"), probe.store(), window.get(), services);
        selector.show();
        walk(&selector);
        failed = !titleFits(&selector) || failed;
    }
    {
        ProfileEditorDialog editor(probe.store(), 0, window.get(), services);
        editor.show();
        walk(&editor);
        editor.onLockToggled(false);
        walk(&editor);
        failed = !titleFits(&editor) || failed;
    }
    {
        StatisticsDialog stats(window.get(), services);
        const QDateTime date(QDate(2026, 12, 28), QTime(23, 59));
        stats.updateStatistics(1234567, 3600000ll * 999, 99999, 99999, date.addSecs(-3600 * 99), date, date);
        stats.show();
        walk(&stats);
        stats.setResetPending(true); // the note under the grid, the reset button off
        walk(&stats);
        failed = !titleFits(&stats) || failed;
    }
    {
        writeSampleRuns(fixture.runsFile(), widest(ProfileStore::builtInTypes(), app.font()));
        RunJournalWindow journal(fixture.runsFile(), services);
        journal.setObjectName(QStringLiteral("runJournal"));
        journal.open();
        if (!QTest::qWaitFor([&journal] { return !journal.isReading(); }, 15000)) {
            out() << "ERROR\tthe run journal was not read\n";
            failed = true;
        }
        walk(&journal);
        failed = !titleFits(&journal) || failed;
        failed = !onScreen(&journal) || failed;
    }
    // The boxes of the prompts, with the panel's longest titles of each kind.
    {
        QtPrompts prompts;
        QWidget *parent = window.get();
        const QList<std::function<void()>> boxes{
            [&] { prompts.warning(parent, QStringLiteral("Ошибка"), QStringLiteral("Ок")); },
            [&] {
                prompts.question(parent, QStringLiteral("Подтверждение удаления"), QStringLiteral("Да?"));
            },
            [&] {
                prompts.getText(parent, QStringLiteral("Сброс статистики"), QStringLiteral("Код:"), true);
            },
            [&] {
                prompts.getInt(parent, QStringLiteral("Новый WORK для эталона"), QStringLiteral("WORK:"), 1,
                               0, 9, 1);
            },
            [&] {
                prompts.getItem(parent, QStringLiteral("Выбор эталонного профиля"),
                                QStringLiteral("Профиль:"), {QStringLiteral("0805")}, 0);
            },
            [&] {
                prompts.getOpenFileName(parent, QStringLiteral("Выберите изображение корпуса"), QString(),
                                        QString());
            },
            [&] { prompts.getSaveFileName(parent, QStringLiteral("Сохранить лог"), QString(), QString()); },
        };
        for (const auto &box : boxes)
            failed = !modalTitleFits(box) || failed;
    }

    QList<CaptionWalk::Fit> sorted = fits.values();
    std::sort(sorted.begin(), sorted.end(), [](const CaptionWalk::Fit &a, const CaptionWalk::Fit &b) {
        return a.room - a.needed < b.room - b.needed;
    });
    for (const CaptionWalk::Fit &fit : std::as_const(sorted)) {
        if (!fit.fits() || all) {
            out() << (fit.fits() ? "FIT\t" : "CUT\t") << fit.widget << '\t' << fit.text << '\t' << fit.needed
                  << '\t' << fit.room << '\n';
        }
        failed = failed || !fit.fits();
    }
    out().flush();
    return failed ? 1 : 0;
}
