/*
 * A modal editor for one profile of a ProfileStore. The constructor builds the inputs, fills the
 * type box from the store, copies the stored profile (or a fresh one) into the inputs, then greys
 * them out if the profile is locked. m_profile is the working copy that the lock toggle and save
 * write to, and selectedImageName follows the picture list's selection. Save and delete write
 * straight to the store, set m_saved or m_deleted, and accept. Message and file prompts go through
 * m_services, so a caller can supply its own.
 */
#include "dialogs/profileeditordialog.h"

#include "dialogs/picturelist.h"
#include "dialogs/titlewidth.h"
#include "profiles/profileimages.h"
#include "profiles/profilestore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const char *const SaveStyle = "background-color: #a6e3a1; color: #1e1e2e; font-weight: bold;";
const char *const DeleteStyle = "background-color: #f38ba8; color: #1e1e2e; font-weight: bold;";
const char *const CancelStyle = "background-color: #6c7086; color: #1e1e2e; font-weight: bold;";
// LockedStyle and UnlockedStyle colour the lock box's text; applyLockState picks one along with
// the box's label.
const char *const LockedStyle = "color: #f38ba8;";
const char *const UnlockedStyle = "color: #a6e3a1;";

QFrame *sunkenLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Returns the same pointer with its own type, so a widget can be made, named and stored in a typed
// member in one expression.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Both pad sizes share range 0–100 with two decimals and 0.1 steps; only the prefix tells width
// from height.
QDoubleSpinBox *padSpin(QWidget *parent, const char *name, const QString &prefix)
{
    auto *spin = named(new QDoubleSpinBox(parent), name);
    spin->setRange(0.0, 100.0);
    spin->setSingleStep(0.1);
    spin->setDecimals(2);
    spin->setValue(0.0);
    spin->setPrefix(prefix);
    return spin;
}

} // namespace

ProfileEditorDialog::ProfileEditorDialog(ProfileStore *store, int index, QWidget *parent,
                                         DialogServices services)
    : QDialog(parent), m_store(store), m_index(index),
      m_isNew(!store || index < 0 || index >= store->profiles().size()), m_services(std::move(services))
{
    // A null store, a negative index or one past the end all mean a new profile. With three stored
    // profiles, index 3 gives m_isNew true and m_index -1, which profileIndex then reports.
    if (m_isNew)
        m_index = -1;
    setWindowTitle(m_isNew ? QStringLiteral("➕ Создание нового профиля")
                           : QStringLiteral("✏️ Редактирование профиля"));
    setMinimumSize(620, 550);
    TitleWidth::keepTitleWhole(this);
    setModal(true);

    // Must come first: every widget member is null until buildWidgets creates it.
    buildWidgets();

    // The placeholder goes on before the entries and no entry is chosen, so a new
    // profile starts with an empty type field.
    typeCombo->clear();
    typeCombo->setPlaceholderText(QStringLiteral("Выберите или введите свой тип"));
    if (m_store)
        typeCombo->addItems(m_store->types());
    // Made editable after the store's types are added, so the operator may also type a type that
    // is not listed; a typed type is appended to the list.
    typeCombo->setEditable(true);
    typeCombo->setInsertPolicy(QComboBox::InsertAtBottom);
    typeCombo->lineEdit()->setPlaceholderText(QStringLiteral("Выберите или введите свой тип"));
    // After the items are added, the box would show the first one; index -1 leaves it empty so the
    // placeholder shows.
    typeCombo->setCurrentIndex(-1);
    typeCombo->clearEditText();

    // The group comes from the selector the editor was opened from.
    groupCombo->setEnabled(false);

    loadProfile();
    // The lock box gets its label only from applyLockState. For an unlocked profile,
    // setChecked(false) changes nothing and emits no toggled, so this call is what labels the box
    // and sets the inputs' enabled state.
    applyLockState(m_profile.isDefault);
}

void ProfileEditorDialog::buildWidgets()
{
    // A four-column grid of inputs sits above a row of buttons pushed to the right by a stretch.
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const auto label = [this](const QString &text) {
        return new QLabel(text, this);
    };

    nameEdit = named(new QLineEdit(this), "nameEdit");
    grid->addWidget(label(QStringLiteral("Название:")), 0, 0);
    grid->addWidget(nameEdit, 0, 1, 1, 2);

    typeCombo = named(new QComboBox(this), "typeCombo");
    grid->addWidget(label(QStringLiteral("Тип:")), 1, 0);
    grid->addWidget(typeCombo, 1, 1, 1, 2);

    groupCombo = named(new QComboBox(this), "groupCombo");
    groupCombo->addItems({QStringLiteral("Паста"), QStringLiteral("Флюс")});
    grid->addWidget(label(QStringLiteral("Группа:")), 2, 0);
    grid->addWidget(groupCombo, 2, 1, 1, 2);

    packageCombo = named(new QComboBox(this), "packageCombo");
    packageCombo->addItems({QStringLiteral("SMD"), QStringLiteral("DIP"), QStringLiteral("SOIC"),
                            QStringLiteral("QFP"), QStringLiteral("QFN")});
    grid->addWidget(label(QStringLiteral("Корпус:")), 3, 0);
    grid->addWidget(packageCombo, 3, 1, 1, 2);

    // The picture list has its own row and its button the row below, so neither
    // covers the other.
    imageList = named(new QListWidget(this), "imageList");
    imageList->setMaximumHeight(120);
    imageList->setIconSize(QSize(50, 50));
    grid->addWidget(label(QStringLiteral("Изображение:")), 4, 0);
    grid->addWidget(imageList, 4, 1, 1, 2);

    addImageButton = named(new QPushButton(QStringLiteral("➕ Добавить картинку"), this), "addImageButton");
    // Enter in a text field saves rather than opening the file dialog of this first button.
    addImageButton->setAutoDefault(false);
    grid->addWidget(addImageButton, 5, 1, 1, 2);

    grid->addWidget(sunkenLine(this), 6, 0, 1, 4);

    workSpin = named(new QSpinBox(this), "workSpin");
    // The work time runs from 1 ms up to 3 600 000 ms, which is one hour.
    workSpin->setRange(1, 3600000);
    workSpin->setSuffix(QStringLiteral(" мс"));
    repeatSpin = named(new QSpinBox(this), "repeatSpin");
    repeatSpin->setRange(0, 999);
    repeatSpin->setToolTip(QStringLiteral("0 = бесконечно"));
    grid->addWidget(label(QStringLiteral("WORK (мс):")), 7, 0);
    grid->addWidget(workSpin, 7, 1);
    grid->addWidget(label(QStringLiteral("REPEAT:")), 7, 2);
    grid->addWidget(repeatSpin, 7, 3);

    grid->addWidget(sunkenLine(this), 8, 0, 1, 4);

    boostCheckBox = named(new QCheckBox(QStringLiteral("🔝 Усилить последние дозы"), this), "boostCheckBox");
    grid->addWidget(boostCheckBox, 9, 0, 1, 4);

    boostCountSpin = named(new QSpinBox(this), "boostCountSpin");
    boostCountSpin->setRange(1, 10);
    boostCountSpin->setValue(1);
    // Both boost inputs start disabled; updateBoostInputs and applyLockState enable them once
    // boost is checked and the profile is not locked.
    boostCountSpin->setEnabled(false);
    boostMultiplierSpin = named(new QDoubleSpinBox(this), "boostMultiplierSpin");
    boostMultiplierSpin->setRange(1.0, 10.0);
    boostMultiplierSpin->setSingleStep(0.1);
    boostMultiplierSpin->setDecimals(2);
    boostMultiplierSpin->setValue(1.5);
    boostMultiplierSpin->setEnabled(false);
    grid->addWidget(label(QStringLiteral("Количество последних доз:")), 10, 0);
    grid->addWidget(boostCountSpin, 10, 1);
    grid->addWidget(label(QStringLiteral("Множитель:")), 10, 2);
    grid->addWidget(boostMultiplierSpin, 10, 3);

    padWidthSpin = padSpin(this, "padWidthSpin", QStringLiteral("Ш "));
    padHeightSpin = padSpin(this, "padHeightSpin", QStringLiteral("В "));
    grid->addWidget(label(QStringLiteral("Размер площадки (мм):")), 11, 0);
    grid->addWidget(padWidthSpin, 11, 1);
    grid->addWidget(padHeightSpin, 11, 2);

    grid->addWidget(sunkenLine(this), 12, 0, 1, 4);

    lockCheckBox = named(new QCheckBox(this), "lockCheckBox");
    grid->addWidget(lockCheckBox, 13, 0, 1, 4);

    layout->addLayout(grid);

    saveButton = named(new QPushButton(QStringLiteral("💾 СОХРАНИТЬ"), this), "saveButton");
    saveButton->setStyleSheet(QLatin1String(SaveStyle));
    // As default button, Enter anywhere in the dialog saves.
    saveButton->setDefault(true);
    deleteButton = named(new QPushButton(QStringLiteral("🗑 Удалить"), this), "deleteButton");
    deleteButton->setStyleSheet(QLatin1String(DeleteStyle));
    // Hidden while the profile is new; loadProfile shows it only for a stored profile.
    deleteButton->hide();
    cancelButton = named(new QPushButton(QStringLiteral("✖ ОТМЕНА"), this), "cancelButton");
    cancelButton->setStyleSheet(QLatin1String(CancelStyle));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(deleteButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(saveButton, &QPushButton::clicked, this, &ProfileEditorDialog::onSaveClicked);
    connect(deleteButton, &QPushButton::clicked, this, &ProfileEditorDialog::onDeleteClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(addImageButton, &QPushButton::clicked, this, &ProfileEditorDialog::onAddImageClicked);
    connect(lockCheckBox, &QCheckBox::toggled, this, &ProfileEditorDialog::onLockToggled);
    // toggled passes a bool that updateBoostInputs does not take, so a lambda drops it.
    connect(boostCheckBox, &QCheckBox::toggled, this, [this] { updateBoostInputs(); });
    // Selection rather than clicks, so choosing with the keyboard counts too; the
    // current item that a list takes on focus alone is not selected and chooses nothing.
    connect(imageList, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> chosen = imageList->selectedItems();
        if (!chosen.isEmpty())
            selectedImageName = chosen.first()->data(Qt::UserRole).toString();
    });
}

void ProfileEditorDialog::loadProfile()
{
    if (m_isNew) {
        m_profile = Profile();
        m_profile.isDefault = false;
        lockCheckBox->setChecked(false);
        // A new profile is offered the available pictures at once; none is chosen
        // until the operator picks one.
        fillPictureList(imageList, QString(), m_services.picturesFolder);
        // Clears anything fillPictureList left current or selected, so selectedImageName stays
        // empty and saving without a pick writes an empty image name.
        imageList->setCurrentItem(nullptr);
        imageList->clearSelection();
        selectedImageName.clear();
        return;
    }

    // The index is valid here, because m_isNew is false only for an index inside the store's list.
    m_profile = m_store->profileAt(m_index);
    nameEdit->setText(m_profile.name);
    // On the editable box this shows the stored type even when the list does not offer it.
    typeCombo->setCurrentText(m_profile.type);
    selectOrKeep(packageCombo, m_profile.package);
    if (groupCombo->findText(m_profile.group) >= 0)
        groupCombo->setCurrentText(m_profile.group);
    typeCombo->setEnabled(true);
    deleteButton->show();

    // An empty image name becomes "default.png" so the default entry is selected. Saving without
    // another pick then writes "default.png", not an empty name.
    selectedImageName = m_profile.imageName.isEmpty() ? QStringLiteral("default.png") : m_profile.imageName;
    fillPictureList(imageList, selectedImageName, m_services.picturesFolder);

    // A profile with no steps leaves both spins at the values buildWidgets gave them.
    if (!m_profile.steps.isEmpty()) {
        workSpin->setValue(m_profile.steps.last().work);
        repeatSpin->setValue(m_profile.steps.last().repeat);
    }
    // If the checked state does not change, toggled does not fire, so updateBoostInputs below is
    // called explicitly.
    boostCheckBox->setChecked(m_profile.boostEnabled);
    boostCountSpin->setValue(m_profile.boostCount);
    boostMultiplierSpin->setValue(m_profile.boostMultiplier);
    padWidthSpin->setValue(m_profile.padWidth);
    padHeightSpin->setValue(m_profile.padHeight);
    // Checking the box emits toggled, which runs onLockToggled and so applyLockState(true) before
    // the constructor does the same.
    lockCheckBox->setChecked(m_profile.isDefault);
    updateBoostInputs();
}

// A package or group text the box does not offer (the record holds free text) is
// shown as an extra entry, so that saving keeps it rather than writing the first item.
void ProfileEditorDialog::selectOrKeep(QComboBox *combo, const QString &text)
{
    // Example: a stored package "smd" does not match the listed "SMD", so "smd" is appended and
    // becomes current.
    int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) {
        combo->addItem(text);
        at = combo->count() - 1;
    }
    combo->setCurrentIndex(at);
}

void ProfileEditorDialog::setGroup(const QString &group)
{
    m_group = group;
    // A saved profile always carries the group of the selector it was opened from,
    // even one the box does not list.
    if (!group.isEmpty())
        selectOrKeep(groupCombo, group);
}

void ProfileEditorDialog::setGroupFixed(bool fixed)
{
    m_groupFixed = fixed;
    // The constructor already disables the box, so only setGroupFixed(false) makes the group
    // editable.
    groupCombo->setEnabled(!fixed);
}

void ProfileEditorDialog::updateBoostInputs()
{
    // Boost count and multiplier are usable only while boost is on and the profile is unlocked.
    const bool enabled = boostCheckBox->isChecked() && !lockCheckBox->isChecked();
    boostCountSpin->setEnabled(enabled);
    boostMultiplierSpin->setEnabled(enabled);
}

void ProfileEditorDialog::applyLockState(bool locked)
{
    // The lock box, save and cancel are left out of this list and stay usable. deleteButton is
    // switched here too, but for a new profile it stays hidden.
    for (QWidget *input : std::initializer_list<QWidget *>{
             nameEdit, typeCombo, packageCombo, imageList, addImageButton, workSpin, repeatSpin,
             boostCheckBox, padWidthSpin, padHeightSpin, deleteButton})
        input->setEnabled(!locked);
    // Works from the argument rather than the lock box, so the state applied is the one the caller
    // asks for.
    boostCountSpin->setEnabled(!locked && boostCheckBox->isChecked());
    boostMultiplierSpin->setEnabled(!locked && boostCheckBox->isChecked());

    if (locked) {
        lockCheckBox->setText(QStringLiteral("🔒 ТИПОВОЙ ПРОФИЛЬ (защищён)"));
        lockCheckBox->setStyleSheet(QLatin1String(LockedStyle));
    } else {
        lockCheckBox->setText(QStringLiteral("🔓 ИНДИВИДУАЛЬНЫЙ ПРОФИЛЬ (редактируемый)"));
        lockCheckBox->setStyleSheet(QLatin1String(UnlockedStyle));
    }
}

void ProfileEditorDialog::onLockToggled(bool checked)
{
    // The working copy follows the toggle at once; onSaveClicked reads the box again anyway.
    m_profile.isDefault = checked;
    applyLockState(checked);
}

void ProfileEditorDialog::onSaveClicked()
{
    // The inputs go into a copy, so a save refused below leaves m_profile, and with it
    // savedProfile, unchanged.
    Profile profile = m_profile;
    profile.name = nameEdit->text().trimmed();

    // The typed type is registered even when the name is refused below, so the
    // operator finds it offered the next time.
    const QString type = typeCombo->currentText().trimmed();
    if (!type.isEmpty() && m_store)
        m_store->addType(type);
    profile.type = type;

    // The group box holds the selector's group that setGroup put there, even one it did not list
    // before.
    profile.group = groupCombo->currentText();
    profile.package = packageCombo->currentText();
    profile.imageName = selectedImageName;
    profile.isDefault = lockCheckBox->isChecked();
    profile.padWidth = padWidthSpin->value();
    profile.padHeight = padHeightSpin->value();
    profile.boostEnabled = boostCheckBox->isChecked();
    profile.boostCount = boostCountSpin->value();
    profile.boostMultiplier = boostMultiplierSpin->value();

    // Only the last step is edited; the steps before it stay as they were.
    if (profile.steps.isEmpty())
        profile.steps.append(ProfileStep{workSpin->value(), repeatSpin->value()});
    else
        profile.steps.last() = ProfileStep{workSpin->value(), repeatSpin->value()};

    // The name is checked only after the copy is built. A refused save returns with the dialog
    // still open and the store untouched, apart from the type registered above.
    if (profile.name.isEmpty()) {
        m_services.ask().warning(this, QStringLiteral("Ошибка"),
                                 QStringLiteral("Название профиля не может быть пустым!"));
        return;
    }
    // Without a store nothing is written and the dialog stays open.
    if (!m_store)
        return;

    // Updated before the store call, so savedProfile returns exactly what was written.
    m_profile = profile;
    if (m_isNew)
        m_store->addProfile(profile);
    else
        m_store->updateProfile(m_index, profile);
    m_saved = true;
    accept();
}

void ProfileEditorDialog::onDeleteClicked()
{
    // A new profile has no stored record to delete.
    if (m_isNew || !m_store)
        return;
    // Named as stored: a refused save may have left the inputs half changed.
    const Profile stored = m_store->profileAt(m_index);
    const QString text =
        QStringLiteral("Вы действительно хотите удалить профиль \"%1 (%2)\"?").arg(stored.name, stored.type);
    if (!m_services.ask().question(this, QStringLiteral("Подтверждение удаления"), text))
        return;
    // m_index stays the index at opening, so callers can map the removal through profileIndex.
    m_store->removeProfile(m_index);
    m_deleted = true;
    accept();
}

void ProfileEditorDialog::onAddImageClicked()
{
    const QString source =
        m_services.ask().getOpenFileName(this, QStringLiteral("Выберите изображение корпуса"), QString(),
                                         QStringLiteral("Изображения (*.png *.jpg *.jpeg *.bmp *.gif)"));
    // An empty path means the operator cancelled the file dialog.
    if (source.isEmpty())
        return;

    // importImage returns the name the picture now has in the pictures folder, or an empty string
    // on failure.
    const QString stored = importImage(source, m_services.picturesFolder);
    if (stored.isEmpty()) {
        m_services.ask().warning(this, QStringLiteral("Ошибка"),
                                 QStringLiteral("Не удалось скопировать изображение в папку images/"));
        return;
    }
    fillPictureList(imageList, stored, m_services.picturesFolder);
    // Also set directly, so the imported picture counts as chosen even if the refilled list offers
    // no item of that name to select.
    selectedImageName = stored;
}
