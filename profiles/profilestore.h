#pragma once

#include "profiles/profile.h"
#include "profiles/profiledocumentwriter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Owner of all profiles and of the type list, and the only reader and writer of
// the profile file. Every change is written to the file at once.
//
// The file is never lost or mangled by the store:
// - every write goes through a temporary file that replaces the old one only when
//   it is complete on disk, so the file always holds the old or the new document;
// - a file that was not taken in whole at load (not openable, not JSON, not the
//   expected layout, or with values of the wrong kind) is left as it is at
//   start-up, and before the first change overwrites it a copy
//   "<file>.bad-<yyyyMMdd-HHmmss>" is kept beside it (unreadableFileKept). When
//   no copy can be made the file is not written over (saveFailed);
// - a change creates the missing `profiles` folder; a change that still cannot
//   be written is reported through saveFailed. The write at start-up (for a
//   missing file or one with no profiles) creates no folder and reports nothing.
class ProfileStore : public QObject
{
    Q_OBJECT
public:
    // The file beside the executable: <application folder>/profiles/profiles.json.
    static QString defaultFilePath();
    static const QStringList &builtInTypes();

    // WORK values the calibration operations produce are bounded to this range
    // (the range the editor accepts).
    static constexpr int MinWork = 1;
    static constexpr int MaxWork = 3600000;
    // Files larger than this are not read (they are no profile file of ours and
    // would only exhaust memory); they count as unreadable.
    static constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;

    ProfileStore();                                 // uses defaultFilePath()
    explicit ProfileStore(const QString &filePath); // tests and tools choose the file
    ~ProfileStore() override;

    QString filePath() const { return m_filePath; }

    void load(const QString &path);
    // Writes the whole document to path; true when it reached the disk. Failures
    // are also reported through saveFailed.
    bool save(const QString &path);
    // The document a save would write now.
    QByteArray document();

    // Empty when the last load took the file in whole (or there was no file);
    // otherwise why it did not, in Russian, for the event log.
    QString loadProblem() const { return m_loadProblem; }

    const QList<Profile> &profiles() const { return m_profiles; }
    Profile profileAt(int index) const;
    QList<Profile> profilesInGroup(const QString &group) const;
    QStringList types() const { return m_types; }

    void addProfile(const Profile &profile);
    void updateProfile(int index, const Profile &profile);
    void removeProfile(int index);
    void addType(const QString &type);
    void clearAll();
    void rebuildTypes();
    void sortProfiles();

    // Calibration: see the main window's correction and area tools. Both return
    // true when the WORK values were changed (the file is then written; a failed
    // write comes through saveFailed) and false when they refused and changed
    // nothing: a factor that is not a positive finite number; a reference that
    // is missing, has no pad size or a last WORK of 0 or less; a newWork below 1.
    bool scaleAllWork(double factor);
    bool recalculateByArea(const QString &referenceName, const QString &referenceType, int newWork);
    // The same with the reference given by its store index: of several profiles
    // with one name and type, the one the operator chose gives refWork and refArea.
    bool recalculateByArea(int referenceIndex, int newWork);

signals:
    // A save did not reach the disk; the owner tells the operator. reason is a
    // short Russian text (with the system's own message where there is one).
    void saveFailed(const QString &filePath, const QString &reason);
    // A file that was not read in whole was copied aside before being replaced.
    void unreadableFileKept(const QString &copyPath);

private:
    enum class SaveMode
    {
        StartUp,
        Change
    };
    bool writeFile(const QString &path, SaveMode mode);
    bool keepCopyOfUnreadFile(const QString &path, QString *reason);
    void markUnread(const QString &path, const QString &problem);

    QString m_filePath;
    QList<Profile> m_profiles;
    QStringList m_types;
    // Absolute path of a file that exists but was not taken in whole by load;
    // empty once a copy of it was kept.
    QString m_unreadPath;
    QString m_loadProblem;
    // Keeps each profile's text between saves: a save at thousands of profiles
    // converts only what changed.
    ProfileDocumentWriter m_writer;
};
