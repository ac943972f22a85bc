#pragma once

#include "dialogs/dialogservices.h"
#include "profiles/profile.h"

#include <QDialog>
#include <QString>

class ProfileStore;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// Creates a profile or edits one profile of the store. Only the last step of a
// profile is shown and written; earlier steps of a multi-step profile are kept.
// The dialog writes its result into the store itself and closes accepted after a
// save or a delete.
class ProfileEditorDialog : public QDialog
{
    Q_OBJECT
public:
    // index: the profile's place in the store's full list; outside it, a new profile.
    ProfileEditorDialog(ProfileStore *store, int index, QWidget *parent = nullptr,
                        DialogServices services = {});

    void setGroup(const QString &group);
    void setGroupFixed(bool fixed);

    // What an accepted dialog did, so that a caller holding a store index (the main
    // window's loaded profile) can find its profile again after the store re-sorted.
    bool isNewProfile() const { return m_isNew; }
    int profileIndex() const { return m_index; } // index at opening; -1 for a new profile
    bool wasSaved() const { return m_saved; }
    bool wasDeleted() const { return m_deleted; }
    // The profile as the successful save wrote it (before one: the working copy).
    Profile savedProfile() const { return m_profile; }

public slots:
    void onSaveClicked();
    void onLockToggled(bool checked);
    void onAddImageClicked();
    void onDeleteClicked();

public:
    // Greys out every input while the profile is a typical (protected) one; the lock
    // itself, save and cancel stay usable.
    void applyLockState(bool locked);

private:
    QLineEdit *nameEdit = nullptr;
    QComboBox *typeCombo = nullptr;
    QComboBox *groupCombo = nullptr;
    QComboBox *packageCombo = nullptr;
    QListWidget *imageList = nullptr;
    QPushButton *addImageButton = nullptr;
    QSpinBox *workSpin = nullptr;
    QSpinBox *repeatSpin = nullptr;
    QCheckBox *boostCheckBox = nullptr;
    QSpinBox *boostCountSpin = nullptr;
    QDoubleSpinBox *boostMultiplierSpin = nullptr;
    QDoubleSpinBox *padWidthSpin = nullptr;
    QDoubleSpinBox *padHeightSpin = nullptr;
    QCheckBox *lockCheckBox = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *cancelButton = nullptr;

    void buildWidgets();
    void loadProfile();
    void updateBoostInputs();
    static void selectOrKeep(QComboBox *combo, const QString &text);

    ProfileStore *m_store;
    int m_index;
    bool m_isNew;
    DialogServices m_services;
    Profile m_profile;
    QString m_group;
    bool m_groupFixed = false;
    QString selectedImageName;
    bool m_saved = false;
    bool m_deleted = false;
};
