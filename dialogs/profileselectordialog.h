#pragma once

#include "dialogs/dialogservices.h"
#include "profiles/profile.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

class ProfileEditorDialog;
class ProfileStore;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Lists the profiles of one group ("Паста" or "Флюс") under type headers, loads the
// chosen one, and adds, edits and deletes profiles of the group.
class ProfileSelectorDialog : public QDialog
{
    Q_OBJECT
public:
    // Each profile item carries its key (name "|" type) under KeyRole and, since
    // neither names nor name+type are unique and names may hold "|", the profile's
    // index in the store's full list under StoreIndexRole; the index is what
    // loading, editing and deleting go by.
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int StoreIndexRole = Qt::UserRole + 1;

    ProfileSelectorDialog(const QString &group, ProfileStore *store, QWidget *parent = nullptr,
                          DialogServices services = {});

    QString group() const { return m_group; }

    // Rebuilds the list from the store for a search text.
    void populateList(const QString &searchText);
    // Load, edit and delete are usable only while a profile item is current.
    void updateButtons();
    // Whether profiles may be added, edited and deleted here (the supervisor lock
    // may forbid it); loading is always allowed.
    void setEditingAllowed(bool allowed);
    bool editingAllowed() const { return m_editingAllowed; }

signals:
    void profileLoaded(const Profile &profile);
    // Emitted right after each change of the store made here, so that whoever holds
    // a store index (the main window's loaded profile) can follow its profile.
    // oldIndex is the profile's index before the change (-1 for a new profile);
    // saved is the profile as written, which the store has since sorted into place.
    void profileSaved(int oldIndex, const Profile &saved);
    void profileRemoved(int oldIndex);
    // After any add, edit or delete, once the list shows the new state.
    void storeChanged();
    // An add, edit or delete was asked for while editing is not allowed.
    void editingRefused();
    // The editor or the delete confirmation opens (true) or closes (false).
    void editingDialogOpen(bool open);

public slots:
    void onItemClicked(QListWidgetItem *item);
    void onItemDoubleClicked(QListWidgetItem *item);
    void onSearchTextChanged(const QString &text);
    void onLoadClicked();
    void onEditClicked();
    void onAddClicked();
    void onDeleteClicked();

protected:
    // Runs the editor opened for an add or an edit and returns its result; tests
    // override it to fill and save the editor without a modal loop.
    virtual int runEditor(ProfileEditorDialog &editor);

private:
    struct Shown
    {
        int storeIndex;
        Profile profile;
    };

    const Shown *shownOf(const QListWidgetItem *item) const;
    const Shown *storedOf(const QListWidgetItem *item);
    QIcon iconFor(const QString &imageName);
    void loadItem(QListWidgetItem *item);
    bool runEditorFor(int index);
    bool admitEditing();

    QString m_group;
    ProfileStore *m_store;
    DialogServices m_services;
    QList<Shown> m_shown;
    // Icons by picture name for this dialog's life, so a search keystroke does not
    // even look at the pictures folder again.
    QHash<QString, QIcon> m_icons;
    bool m_editingAllowed = true;

    QLineEdit *searchEdit = nullptr;
    QListWidget *profileList = nullptr;
    QLabel *countLabel = nullptr;
    QPushButton *loadButton = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *cancelButton = nullptr;
};
