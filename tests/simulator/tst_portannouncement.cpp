/*
 * Exercises PortAnnouncement, the folder-based register through which a simulator publishes the
 * path of its port and a panel lists what is published. Each test makes a throwaway folder under a
 * QTemporaryDir, creates empty files to stand in for ports, and announces them. It then checks
 * what announcedPorts or announcements returns and what is left on disk. The cases cover listing
 * order and withdrawal, entries whose process or port path is gone, and a folder swapped for a
 * symbolic link. They also cover refused inputs, the fallback folder used without XDG_RUNTIME_DIR,
 * and an identity stored alongside a port.
 */
#include "common/portannouncement.h"
#include "common/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Collects the text of every message while recordMessage is the installed Qt handler; the test
// clears it first so earlier output does not count.
QStringList messages;
// Type and context are dropped because the test only asks whether anything was printed at all.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    messages << text;
}
} // namespace

// Port paths here are plain files: the listing only asks whether the path exists.
class TestPortAnnouncement : public QObject
{
    Q_OBJECT

private slots:
    void announce_listsPortsOldestFirstUntilWithdrawn();
    void listing_skipsAndRemovesStaleEntries();
    void listing_ignoresAFolderThatIsALink();
    void announce_refusesRelativeOrEmptyPaths();
    void defaultFolder_withoutRuntimeVariableIsQuietAndPrivate();
    void announce_carriesTheIdentityWithThePort();

private:
    // Creates an empty file named name inside dir and returns its full path, or an empty string if
    // it cannot be opened for writing; the QFile closes when it goes out of scope and the file
    // stays in place.
    static QString makePort(const QTemporaryDir &dir, const QString &name)
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) ? file.fileName() : QString();
    }
};

// The names sort by text as pts-10, pts-2, pts-9, so expecting first, second, third shows the
// listing follows announcement order rather than name order.
void TestPortAnnouncement::announce_listsPortsOldestFirstUntilWithdrawn()
{
    QTemporaryDir dir;
    // Two levels below the temporary directory and not yet existing, so announce has to create the
    // folder and its missing run parent.
    const QString folder = dir.filePath(QStringLiteral("run/ruziro-rudi"));
    const QString first = makePort(dir, QStringLiteral("pts-9"));
    const QString second = makePort(dir, QStringLiteral("pts-10"));
    const QString third = makePort(dir, QStringLiteral("pts-2"));

    QVERIFY(PortAnnouncement::announcedPorts(folder).isEmpty()); // no folder yet
    const QString a = PortAnnouncement::announce(folder, first);
    const QString b = PortAnnouncement::announce(folder, second);
    const QString c = PortAnnouncement::announce(folder, third);
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty());
    struct stat st;
    // Only the permission bits are compared: the folder must be readable, writable and searchable
    // by its owner alone.
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));

    QCOMPARE(PortAnnouncement::announcedPorts(folder), (QStringList{first, second, third}));
    // Withdrawing the middle entry leaves the other two in their original relative order.
    PortAnnouncement::withdraw(b);
    QCOMPARE(PortAnnouncement::announcedPorts(folder), (QStringList{first, third}));
    PortAnnouncement::withdraw(a);
    PortAnnouncement::withdraw(c);
    QVERIFY(PortAnnouncement::announcedPorts(folder).isEmpty());
    // Besides an empty listing, the folder must contain no files at all, so withdraw deletes the
    // entry rather than hiding it.
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
}

void TestPortAnnouncement::listing_skipsAndRemovesStaleEntries()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ruziro-rudi"));
    const QString living = makePort(dir, QStringLiteral("living"));
    const QString vanished = makePort(dir, QStringLiteral("vanished"));
    const QString orphaned = makePort(dir, QStringLiteral("orphaned"));

    // A simulator that was killed: its process is gone, its port path still there.
    const pid_t child = ::fork();
    // The child announces and exits at once, leaving an entry whose announcing process no longer
    // exists; _exit skips the Qt and test-framework teardown of the forked copy.
    if (child == 0) {
        const bool made = !PortAnnouncement::announce(folder, orphaned).isEmpty();
        ::_exit(made ? 0 : 1);
    }
    QVERIFY(child > 0);
    int status = 0;
    // Reaping the child guarantees it has exited before the listing runs; a nonzero exit status
    // means announce failed inside the child.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    QVERIFY(!PortAnnouncement::announce(folder, living).isEmpty());
    // A simulator still running whose pseudo-terminal went away.
    QVERIFY(!PortAnnouncement::announce(folder, vanished).isEmpty());
    // Deleting the port file after announcing gives an entry whose owner still runs but whose port
    // path is missing.
    QVERIFY(QFile::remove(vanished));
    // Something else in the folder is none of the listing's business.
    QFile other(folder + QStringLiteral("/notes.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    // Only living survives; orphaned and vanished are skipped and, as the count below shows, also
    // deleted from the folder, while notes.txt is left alone.
    QCOMPARE(PortAnnouncement::announcedPorts(folder), QStringList{living});
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(left.size(), 2); // the living entry and notes.txt
    QVERIFY(left.contains(QStringLiteral("notes.txt")));
}

void TestPortAnnouncement::listing_ignoresAFolderThatIsALink()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real"));
    const QString port = makePort(dir, QStringLiteral("port"));
    QVERIFY(!PortAnnouncement::announce(real, port).isEmpty());
    const QString link = dir.filePath(QStringLiteral("link"));
    // link becomes a symbolic link to the real folder, which already holds one entry.
    QVERIFY(QFile::link(real, link));

    // Whoever can swap the folder for a link could make the panel open any path.
    QVERIFY(PortAnnouncement::announcedPorts(link).isEmpty());
    // Announcing through the link is refused as well, and the real folder still lists only the
    // entry made directly.
    QVERIFY(PortAnnouncement::announce(link, port).isEmpty());
    QCOMPARE(PortAnnouncement::announcedPorts(real), QStringList{port});
}

void TestPortAnnouncement::announce_refusesRelativeOrEmptyPaths()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ruziro-rudi"));
    // An empty port, a relative port such as pts/3, and an empty folder each give an empty result
    // instead of an entry; listing an empty folder path gives nothing.
    QVERIFY(PortAnnouncement::announce(folder, QString()).isEmpty());
    QVERIFY(PortAnnouncement::announce(folder, QStringLiteral("pts/3")).isEmpty());
    QVERIFY(PortAnnouncement::announce(QString(), makePort(dir, QStringLiteral("port"))).isEmpty());
    QVERIFY(PortAnnouncement::announcedPorts(QString()).isEmpty());
}

// A root shell or a service has no XDG_RUNTIME_DIR: the panel and the simulator
// still meet in the same private folder, and nothing is printed about it.
void TestPortAnnouncement::defaultFolder_withoutRuntimeVariableIsQuietAndPrivate()
{
    QTemporaryDir temp;
    // Both variables are saved and restored around the defaultFolder calls; TMPDIR points at the
    // temporary directory so the fallback lands where the test can inspect it.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    messages.clear();
    // The handler is installed only around the two defaultFolder calls, so any warning they print
    // ends up in messages.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    const QString folder = PortAnnouncement::defaultFolder();
    // The second call must return the same path and, since messages stays empty, must also stay
    // silent when the folder already exists.
    const QString again = PortAnnouncement::defaultFolder();
    qInstallMessageHandler(previous);
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", tmp);

    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    // The folder's parent must be named runtime-… and sit directly inside TMPDIR; it is that
    // parent whose mode is checked for 0700.
    QCOMPARE(QFileInfo(folder).dir().dirName().left(8), QStringLiteral("runtime-"));
    QCOMPARE(QFileInfo(QFileInfo(folder).path()).path(), temp.path());
    QCOMPARE(again, folder);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(folder).path()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));

    // The fallback folder has to work end to end: an entry there is listed and then withdrawn.
    const QString port = makePort(temp, QStringLiteral("pts-1"));
    const QString entry = PortAnnouncement::announce(folder, port);
    QVERIFY(!entry.isEmpty());
    QCOMPARE(PortAnnouncement::announcedPorts(folder), QStringList{port});
    PortAnnouncement::withdraw(entry);
}

void TestPortAnnouncement::announce_carriesTheIdentityWithThePort()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ruziro-rudi"));
    const QString plain = makePort(dir, QStringLiteral("plain"));
    const QString device = makePort(dir, QStringLiteral("device"));
    // Two numbers and a serial; the values only need to come back unchanged from the listing.
    const PortAnnouncement::Identity identity{0x1209, 0xbeef, QStringLiteral("RR0123ABCdef")};

    QVERIFY(!PortAnnouncement::announce(folder, plain).isEmpty());
    QVERIFY(!PortAnnouncement::announce(folder, device, identity).isEmpty());
    // A serial number that could break the entry's name is refused, not cut.
    for (const QString &bad : {QStringLiteral("RR-1"), QStringLiteral("a/b"), QString(65, QLatin1Char('x'))})
        QVERIFY(PortAnnouncement::announce(folder, device, {1, 2, bad}).isEmpty());

    // The entry made without an identity returns an invalid one, and the refused serials added
    // nothing, so exactly two entries remain, in announcement order.
    const QList<PortAnnouncement::Announced> listed = PortAnnouncement::announcements(folder);
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).port, plain);
    QVERIFY(!listed.at(0).identity.isValid());
    QCOMPARE(listed.at(1).port, device);
    QCOMPARE(listed.at(1).identity, identity);
    // announcedPorts gives the same ports as announcements, with the identities dropped.
    QCOMPARE(PortAnnouncement::announcedPorts(folder), (QStringList{plain, device}));
}

RUZIRO_TEST_MAIN(TestPortAnnouncement)
#include "tst_portannouncement.moc"
