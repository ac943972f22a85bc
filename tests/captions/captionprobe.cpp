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
// <room>" (tab-separated); the exit code is 1 when anything is cut or the font is not the one asked for.

#include "app/desktopsetup.h"
#include "captionwalk.h"
#include "common/panelfixture.h"
#include "common/userfolders.h"
#include "dialogs/profileeditordialog.h"
#include "dialogs/profileselectordialog.h"
#include "dialogs/runjournalwindow.h"
#include "dialogs/statisticsdialog.h"
#include "profiles/profilestore.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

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
    }
    {
        ProfileEditorDialog editor(probe.store(), 0, window.get(), services);
        editor.show();
        walk(&editor);
        editor.onLockToggled(false);
        walk(&editor);
    }
    {
        StatisticsDialog stats(window.get(), services);
        const QDateTime date(QDate(2026, 12, 28), QTime(23, 59));
        stats.updateStatistics(1234567, 3600000ll * 999, 99999, 99999, date.addSecs(-3600 * 99), date, date);
        stats.show();
        walk(&stats);
        stats.setResetPending(true); // the note under the grid, the reset button off
        walk(&stats);
    }
    {
        RunJournalWindow journal(fixture.runsFile(), services);
        journal.open();
        if (!QTest::qWaitFor([&journal] { return !journal.isReading(); }, 15000)) {
            out() << "ERROR\tthe run journal was not read\n";
            failed = true;
        }
        walk(&journal);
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
