#include "dialogs/picturelist.h"

#include <QIcon>
#include <QListWidget>
#include <QListWidgetItem>

void fillPictureList(QListWidget *list, const QString &currentName, const QString &picturesFolder)
{
    const QSize iconSize(50, 50);
    list->clear();
    const QStringList names = offeredPictures(picturesFolder);
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name);
        item->setData(Qt::UserRole, name);
        // An empty name resolves to the default picture, never to a file of the folder.
        const QString shown = name == QLatin1String("default.png") ? QString() : name;
        item->setIcon(QIcon(cachedProfileIcon(shown, picturesFolder, iconSize)));
        list->addItem(item);
        if (name == currentName)
            list->setCurrentItem(item);
    }
}
