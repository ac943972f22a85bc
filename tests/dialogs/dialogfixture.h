#pragma once

#include "common/scriptedprompts.h"
#include "dialogs/dialogservices.h"
#include "profiles/profile.h"
#include "profiles/profilestore.h"

#include <QDir>
#include <QImage>
#include <QObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A profile file and a pictures folder of one test's own, and scripted answers
// for the dialogs' message and input boxes.
struct DialogFixture
{
    QTemporaryDir dir;
    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    std::unique_ptr<ProfileStore> store;

    explicit DialogFixture(const QList<Profile> &profiles = {})
    {
        QDir(dir.path()).mkpath(QStringLiteral("images"));
        store = std::make_unique<ProfileStore>(profileFile());
        for (const Profile &p : profiles)
            store->addProfile(p);
    }

    QString profileFile() const { return dir.filePath(QStringLiteral("profiles.json")); }
    QString picturesFolder() const { return dir.filePath(QStringLiteral("images")); }
    DialogServices services() const { return {prompts, picturesFolder()}; }

    // What a restart would find in the file.
    QList<Profile> profilesInFile() const { return ProfileStore(profileFile()).profiles(); }

    void addPicture(const QString &name, const QSize &size = {100, 80}) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(QDir(picturesFolder()).filePath(name)));
    }
};

inline Profile makeProfile(const QString &name, const QString &type,
                           const QString &group = QStringLiteral("Паста"), int work = 500, int repeat = 3)
{
    Profile p;
    p.name = name;
    p.type = type;
    p.group = group;
    p.package = QStringLiteral("SMD");
    p.isDefault = false;
    p.steps = {ProfileStep{work, repeat}};
    return p;
}

// The dialogs' widgets are found by their object names; a missing one ends the
// test run loudly instead of crashing on a null pointer.
template <typename T> T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child widget named %s", name);
    return found;
}
