// Start-up: the time from constructing the panel's window with a 10 000-profile
// file to its first paint on the screen, against a bare QMainWindow holding the
// same widgets (same classes, places and texts, no style sheets, no logic), built
// and shown in the same process.
//
// The first round pays what any first window pays once per process (fonts, the
// style, the window system) and is reported apart; the figures compared are the
// medians of the rounds after it, with the two windows taking turns.
#include "bench/benchsupport.h"
#include "bench/profilegen.h"
#include "profiles/profilestore.h"
#include "tests/common/panelfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextEdit>

namespace {

using namespace Bench;

// Profiles written to the full fixture's file.
constexpr int ProfileCount = 10000;
// Measured rounds after the warm-up; main and bare windows swap order each round.
constexpr int Rounds = 7;

// One widget of the window as the bare copy rebuilds it.
struct Part
{
    QString className;
    // collect appends a part before its children, so this index always points to an earlier entry,
    // which bareWindow relies on when it looks up the made parent.
    int parent; // index of the part it sits in; -1: the main window itself
    QRect geometry;
    QString text;
    QStringList items;
    // Only read from combo boxes; false for every other class.
    bool editable;
    bool hidden;
};

// Walks the widget tree depth first, appending each named child and then recursing with that
// child's own index, so parts come out in an order where parents precede children.
void collect(QWidget *widget, int parent, QList<Part> &parts)
{
    for (QObject *child : widget->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Only the widgets the window built itself; the parts Qt's widgets make
        // for themselves (spin box editors, scroll bars) the copy makes again.
        if (!w || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // The class name comes from the meta object, so a subclass keeps its own name, and make()
        // turns any name it does not list into a plain QWidget.
        Part part{QString::fromLatin1(w->metaObject()->className()),
                  parent,
                  w->geometry(),
                  {},
                  {},
                  false,
                  w->isHidden()};
        // Group boxes give their title; other widgets give a "text" property only if their class
        // declares one.
        if (auto *group = qobject_cast<QGroupBox *>(w))
            part.text = group->title();
        else if (w->metaObject()->indexOfProperty("text") >= 0)
            part.text = w->property("text").toString();
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            part.editable = combo->isEditable();
            for (int i = 0; i < combo->count(); ++i)
                part.items << combo->itemText(i);
        }
        parts.append(part);
        // The part just appended sits at parts.size() - 1, which becomes the parent index of its
        // children.
        collect(w, int(parts.size()) - 1, parts);
    }
}

// Maps the class names that collect records to a fresh widget of that class; any other name gets a
// plain QWidget, which still takes the recorded place and size.
QWidget *make(const QString &className, QWidget *parent)
{
    if (className == QLatin1String("QPushButton"))
        return new QPushButton(parent);
    if (className == QLatin1String("QLabel"))
        return new QLabel(parent);
    if (className == QLatin1String("QSpinBox"))
        return new QSpinBox(parent);
    if (className == QLatin1String("QComboBox"))
        return new QComboBox(parent);
    if (className == QLatin1String("QGroupBox"))
        return new QGroupBox(parent);
    if (className == QLatin1String("QCheckBox"))
        return new QCheckBox(parent);
    if (className == QLatin1String("QLineEdit"))
        return new QLineEdit(parent);
    if (className == QLatin1String("QTextEdit"))
        return new QTextEdit(parent);
    if (className == QLatin1String("QMenuBar"))
        return new QMenuBar(parent);
    if (className == QLatin1String("QStatusBar"))
        return new QStatusBar(parent);
    return new QWidget(parent);
}

// Rebuilds the parts in list order, so made.at(i) is the widget for parts.at(i) and every parent
// is made before its children.
QMainWindow *bareWindow(const QList<Part> &parts, const QSize &size)
{
    auto *window = new QMainWindow;
    window->resize(size);
    QList<QWidget *> made;
    for (const Part &part : parts) {
        QWidget *parent = part.parent < 0 ? window : made.at(part.parent);
        QWidget *w = make(part.className, parent);
        made << w;
        if (auto *group = qobject_cast<QGroupBox *>(w))
            group->setTitle(part.text);
        else if (!part.text.isEmpty())
            w->setProperty("text", part.text);
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            combo->setEditable(part.editable);
            combo->addItems(part.items);
        }
        // A part sitting in the main window itself goes into the menu bar or status bar slot, or
        // becomes the central widget.
        if (part.parent < 0) {
            if (auto *bar = qobject_cast<QMenuBar *>(w))
                window->setMenuBar(bar);
            else if (auto *bar = qobject_cast<QStatusBar *>(w))
                window->setStatusBar(bar);
            else
                window->setCentralWidget(w);
        }
        w->setGeometry(part.geometry);
        if (part.hidden)
            w->hide();
    }
    return window;
}

int widgetCount(QWidget *window)
{
    // The descendant widgets plus one for the window itself.
    return int(window->findChildren<QWidget *>().size()) + 1;
}

// Milliseconds from calling build to the end of the window's first paint.
double toFirstPaint(const std::function<QWidget *()> &build, int *widgets = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QWidget> window(build());
    PaintWatch watch;
    window->installEventFilter(&watch);
    window->show();
    spinUntil([&] { return watch.painted && window->windowHandle()->isExposed(); });
    const double elapsed = clock.nsecsElapsed() / 1e6;
    window->removeEventFilter(&watch);
    // Widgets are counted after the clock stops, so the count costs nothing in the figure.
    if (widgets)
        *widgets = widgetCount(window.get());
    // The window is destroyed and five event passes run, so its leftover events are handled before
    // the next measurement starts.
    window.reset();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    isolateUserFolders();
    QApplication app(argc, argv);
    progress(QStringLiteral("start-up (%1)").arg(platformName()));

    // The full fixture's profile file references four generated pictures plus the built-in ones.
    PanelFixture full;
    const QStringList pictures = ProfileGen::writePictures(full.dir.filePath(QStringLiteral("images")), 4) +
                                 ProfileGen::builtInPictures();
    ProfileGen::writeFile(full.profileFile(), ProfileGen::profiles(ProfileCount, pictures));
    // The empty fixture gets no profile file written.
    PanelFixture empty;

    // The real port listing, as at a real start.
    const auto environment = [](const PanelFixture &fixture) {
        PanelEnvironment env = fixture.environment();
        env.platformPorts = PanelEnvironment::defaults().platformPorts;
        return env;
    };
    const auto mainWindow = [&] {
        return new MainWindow(environment(full));
    };
    const auto emptyWindow = [&] {
        return new MainWindow(environment(empty));
    };

    // Warm-up round: a small window, then the panel's (its widget tree is what the
    // bare window copies), then the bare one.
    toFirstPaint([] {
        auto *label = new QLabel(QStringLiteral("Ruziro Rudi"));
        label->resize(200, 50);
        return label;
    });
    QList<Part> parts;
    QSize size;
    int mainWidgets = 0;
    // The first MainWindow of the process, with the full file; its widget count goes into the
    // note.
    const double coldMain = toFirstPaint(
        [&] {
            auto *window = mainWindow();
            size = window->size();
            return window;
        },
        &mainWidgets);
    {
        std::unique_ptr<MainWindow> shown(emptyWindow());
        shown->show();
        waitShown(shown.get());
        collect(shown.get(), -1, parts);
        size = shown->size();
    }
    int bareWidgets = 0;
    const double coldBare = toFirstPaint([&] { return bareWindow(parts, size); }, &bareWidgets);

    QList<double> mains, bares, empties, constructs, bareConstructs, loads;
    for (int round = 0; round < Rounds; ++round) {
        // Odd rounds show the main window first and even rounds the bare one first, so going first
        // or second weighs on both alike.
        if (round % 2) {
            mains << toFirstPaint(mainWindow);
            bares << toFirstPaint([&] { return bareWindow(parts, size); });
        } else {
            bares << toFirstPaint([&] { return bareWindow(parts, size); });
            mains << toFirstPaint(mainWindow);
        }
        empties << toFirstPaint(emptyWindow);
        std::unique_ptr<QWidget> built;
        // medianMs with one run is a single timing: construction only, never shown; the reset that
        // destroys it runs outside the timing.
        constructs << medianMs(1, [&] { built.reset(mainWindow()); });
        built.reset();
        bareConstructs << medianMs(1, [&] { built.reset(bareWindow(parts, size)); });
        built.reset();
        // Constructing the store from the full file, its destruction at the end of the lambda
        // included.
        loads << medianMs(1, [&] { ProfileStore store(full.profileFile()); });
    }
    const double mainMs = median(mains);
    const double bareMs = median(bares);

    Table table(QStringLiteral("Start-up · platform %1 · %2 profiles · median of %3 rounds after a warm-up "
                               "round · %4")
                    .arg(platformName())
                    .arg(grouped(ProfileCount))
                    .arg(Rounds)
                    .arg(machineLoad()));
    // The goal allows ×1.5: with the bare copy at 40 ms, the main window may take up to 60 ms.
    table.add(QStringLiteral("MainWindow, %1 profiles: construct → first paint").arg(grouped(ProfileCount)),
              ms(mainMs), QStringLiteral("bare QMainWindow ") + ms(bareMs), ratio(mainMs, bareMs),
              verdict(mainMs <= 1.5 * bareMs, QStringLiteral("≤ ×1.5")));
    table.add(QStringLiteral("  of it: ProfileStore load + sort alone"), ms(median(loads)),
              QStringLiteral("bare QMainWindow ") + ms(bareMs), ratio(median(loads), bareMs));
    table.add(QStringLiteral("  of it: MainWindow constructor alone (not shown)"), ms(median(constructs)),
              QStringLiteral("bare constructor ") + ms(median(bareConstructs)),
              ratio(median(constructs), median(bareConstructs)));
    table.add(QStringLiteral("MainWindow, empty profile file: construct → first paint"), ms(median(empties)),
              QStringLiteral("bare QMainWindow ") + ms(bareMs), ratio(median(empties), bareMs));
    // The warm-up pair is printed for reference only; no goal applies to it.
    table.add(QStringLiteral("first windows of the process (warm-up round), %1 profiles")
                  .arg(grouped(ProfileCount)),
              ms(coldMain), QStringLiteral("bare QMainWindow ") + ms(coldBare), ratio(coldMain, coldBare),
              QStringLiteral("report only"));
    table.note(
        QStringLiteral("widgets: MainWindow %1, bare copy %2 (same classes, rectangles, texts, editable "
                       "boxes and hidden state; no style sheets, palettes, pictures or logic).")
            .arg(mainWidgets)
            .arg(bareWidgets));
    table.note(
        QStringLiteral("first paint: the window's own paint event has been delivered and the "
                       "event-loop pass that carried it (painting and flushing the window) has ended."));
    table.print();
    return 0;
}
