/*
 * Drives the profile editor dialog through its child widgets, found by object name, against a
 * temporary profile file and scripted prompt answers from DialogFixture. Each test builds a
 * fixture holding the profiles it needs and opens the editor on a store index, or on -1 for a new
 * profile. It then clicks or fills inputs and checks three things: what the dialog shows, which
 * prompts it raised, and what profilesInFile reads back from disk. The cases cover the
 * typical-profile lock, the boost inputs, name checks on save, pictures offered and imported,
 * confirmed deletion and clamping of odd stored values.
 */
#include "common/testmain.h"
#include "dialogfixture.h"
#include "dialogs/buttondimming.h"
#include "dialogs/profileeditordialog.h"
#include "profiles/profileimages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

class ProfileEditorDialogTest : public QObject
{
    Q_OBJECT

private:
    // Inputs the typical-profile lock greys out.
    static const QList<const char *> &lockedInputs()
    {
        // Built once on first call. Every name goes to child, which ends the run with qFatal if
        // the dialog has no widget of that name.
        static const QList<const char *> names{
            "nameEdit",   "typeCombo",     "packageCombo", "imageList",     "addImageButton", "workSpin",
            "repeatSpin", "boostCheckBox", "padWidthSpin", "padHeightSpin", "deleteButton"};
        return names;
    }

    // Linear search in store order. Returns -1 when no profile has the name; it supplies the
    // editor's index and checks order after a delete.
    static int indexOf(const ProfileStore &store, const QString &name)
    {
        for (int i = 0; i < store.profiles().size(); ++i) {
            if (store.profiles().at(i).name == name)
                return i;
        }
        return -1;
    }

    // Reads the file afresh on each call, so the result is what was written to disk. When no name
    // matches it returns a default Profile, so a missing save shows up as field mismatches.
    static Profile savedNamed(const DialogFixture &f, const QString &name)
    {
        for (const Profile &p : f.profilesInFile()) {
            if (p.name == name)
                return p;
        }
        return Profile();
    }

private slots:
    // Runs with boost off and on, because once the lock is lifted the boost spins follow the boost
    // box.
    void lock_data()
    {
        QTest::addColumn<bool>("boost");
        QTest::newRow("boost off") << false;
        QTest::newRow("boost on") << true;
    }
    void lock()
    {
        QFETCH(bool, boost);
        Profile typical = makeProfile("0603", "Резистор");
        // isDefault makes this a typical profile, so the editor opens locked.
        typical.isDefault = true;
        typical.boostEnabled = boost;
        DialogFixture f({typical});
        // The delete button's sheet is compared against ButtonDimming::dimmedSheet below, so
        // dimming is installed before the editor is built.
        ButtonDimming::install(); // as the main window does
        ProfileEditorDialog editor(f.store.get(), 0, nullptr, f.services());
        auto *lock = child<QCheckBox>(&editor, "lockCheckBox");
        auto *remove = child<QPushButton>(&editor, "deleteButton");
        const QString deleteStyle =
            QStringLiteral("background-color: #f38ba8; color: #1e1e2e; font-weight: bold;");

        QCOMPARE(editor.windowTitle(), QStringLiteral("✏️ Редактирование профиля"));
        QVERIFY(lock->isChecked());
        QCOMPARE(lock->text(), QStringLiteral("🔒 ТИПОВОЙ ПРОФИЛЬ (защищён)"));
        QCOMPARE(lock->styleSheet(), QStringLiteral("color: #f38ba8;"));
        for (const char *name : lockedInputs())
            QVERIFY2(!child<QWidget>(&editor, name)->isEnabled(), name);
        // While locked, the boost count spin stays off even for a profile with boost on. The group
        // combo stays off here and after unlocking.
        QVERIFY(!child<QWidget>(&editor, "boostCountSpin")->isEnabled());
        QVERIFY(!child<QWidget>(&editor, "groupCombo")->isEnabled());
        // Lock, save and cancel stay usable, so a locked dialog can still be unlocked or closed.
        for (const char *name : {"lockCheckBox", "saveButton", "cancelButton"})
            QVERIFY2(child<QWidget>(&editor, name)->isEnabled(), name);
        // A protected profile's delete button looks as unusable as it is.
        QCOMPARE(remove->styleSheet(), ButtonDimming::dimmedSheet(deleteStyle));

        // One click on the lock unlocks the profile, and the delete button gets its plain sheet
        // back.
        lock->click();
        QCOMPARE(remove->styleSheet(), deleteStyle);

        QCOMPARE(lock->text(), QStringLiteral("🔓 ИНДИВИДУАЛЬНЫЙ ПРОФИЛЬ (редактируемый)"));
        QCOMPARE(lock->styleSheet(), QStringLiteral("color: #a6e3a1;"));
        for (const char *name : lockedInputs())
            QVERIFY2(child<QWidget>(&editor, name)->isEnabled(), name);
        QCOMPARE(child<QWidget>(&editor, "boostCountSpin")->isEnabled(), boost);
        QCOMPARE(child<QWidget>(&editor, "boostMultiplierSpin")->isEnabled(), boost);
        QVERIFY(!child<QWidget>(&editor, "groupCombo")->isEnabled());

        // Saving after unlocking writes isDefault as false, so the typical profile becomes an
        // individual one.
        child<QPushButton>(&editor, "saveButton")->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(savedNamed(f, "0603").isDefault, false);
    }

    // makeProfile leaves boost off, so both boost spins start disabled.
    void boostBox_enablesItsInputsAndKeepsValues()
    {
        DialogFixture f({makeProfile("0603", "Резистор")});
        ProfileEditorDialog editor(f.store.get(), 0, nullptr, f.services());
        auto *boost = child<QCheckBox>(&editor, "boostCheckBox");
        auto *count = child<QSpinBox>(&editor, "boostCountSpin");
        auto *factor = child<QDoubleSpinBox>(&editor, "boostMultiplierSpin");
        QVERIFY(!count->isEnabled());

        boost->click();
        QVERIFY(count->isEnabled() && factor->isEnabled());
        QCOMPARE(count->maximum(), 10);
        QCOMPARE(factor->maximum(), 10.0);
        count->setValue(4);
        factor->setValue(2.25);
        // Unticking only greys the spins out; 4 and 2.25 are still saved, with boostEnabled false.
        boost->click();
        QVERIFY(!count->isEnabled() && !factor->isEnabled());

        child<QPushButton>(&editor, "saveButton")->click();
        const Profile saved = savedNamed(f, "0603");
        QCOMPARE(saved.boostEnabled, false);
        QCOMPARE(saved.boostCount, 4);
        QCOMPARE(saved.boostMultiplier, 2.25);
    }

    // A blank or space-only name is refused. Name and type are saved trimmed, and an empty type is
    // accepted.
    void save_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("saved");
        QTest::newRow("empty name") << ""
                                    << "Резистор" << false;
        QTest::newRow("spaces only") << "   "
                                     << "Резистор" << false;
        QTest::newRow("trimmed name and new type") << "  LED 3  "
                                                   << "  Светодиод " << true;
        QTest::newRow("no type") << "X1"
                                 << "" << true;
    }
    void save()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, saved);
        DialogFixture f;
        // Index -1 opens the editor for a new profile. The group is set and fixed before any input
        // is filled.
        ProfileEditorDialog editor(f.store.get(), -1, nullptr, f.services());
        editor.setGroup("Флюс");
        editor.setGroupFixed(true);
        child<QLineEdit>(&editor, "nameEdit")->setText(name);
        child<QComboBox>(&editor, "typeCombo")->setEditText(type);
        child<QSpinBox>(&editor, "workSpin")->setValue(250);
        child<QSpinBox>(&editor, "repeatSpin")->setValue(4);

        child<QPushButton>(&editor, "saveButton")->click();

        QCOMPARE(editor.wasSaved(), saved);
        // A refused save raises exactly one warning and leaves the dialog Rejected. Nothing
        // reaches the store, and the typed name stays for correction.
        if (!saved) {
            QCOMPARE(editor.result(), int(QDialog::Rejected));
            QCOMPARE(f.prompts->asked().size(), 1);
            QCOMPARE(f.prompts->asked().first().kind, QStringLiteral("warning"));
            QCOMPARE(f.prompts->asked().first().title, QStringLiteral("Ошибка"));
            QCOMPARE(f.prompts->asked().first().text,
                     QStringLiteral("Название профиля не может быть пустым!"));
            QVERIFY(f.store->profiles().isEmpty());
            QCOMPARE(child<QLineEdit>(&editor, "nameEdit")->text(), name); // the input stays
            return;
        }
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(f.prompts->asked().size(), 0);
        const QList<Profile> inFile = f.profilesInFile();
        QCOMPARE(inFile.size(), 1);
        const Profile p = inFile.first();
        QCOMPARE(p.name, name.trimmed());
        QCOMPARE(p.type, type.trimmed());
        QCOMPARE(p.group, QStringLiteral("Флюс"));
        // The test never touches the package, so SMD is what a new profile's editor starts with.
        QCOMPARE(p.package, QStringLiteral("SMD"));
        QCOMPARE(p.imageName, QString()); // no picture chosen
        QCOMPARE(p.isDefault, false);
        QCOMPARE(p.steps, (QList<ProfileStep>{{250, 4}}));
        // savedProfile matches what the file holds after the save.
        QCOMPARE(editor.savedProfile(), p);
        // A type the operator typed is offered from then on; an empty one adds nothing.
        QCOMPARE(f.store->types().contains(type.trimmed()), !type.trimmed().isEmpty());
        // The type list grows by exactly one over the built-in types for a non-empty new type, and
        // by none for an empty one.
        QCOMPARE(f.store->types().size(),
                 ProfileStore::builtInTypes().size() + (type.trimmed().isEmpty() ? 0 : 1));
    }

    // A new profile gets the creation title, a hidden delete button, an empty type and an open
    // lock.
    void newProfile_startsBlankWithPicturesOffered()
    {
        DialogFixture f;
        f.addPicture("chip.png");
        ProfileEditorDialog editor(f.store.get(), -1, nullptr, f.services());

        QCOMPARE(editor.windowTitle(), QStringLiteral("➕ Создание нового профиля"));
        QVERIFY(child<QPushButton>(&editor, "deleteButton")->isHidden());
        QCOMPARE(child<QComboBox>(&editor, "typeCombo")->currentText(), QString());
        QCOMPARE(child<QCheckBox>(&editor, "lockCheckBox")->isChecked(), false);
        auto *pictures = child<QListWidget>(&editor, "imageList");
        QStringList offered;
        for (int row = 0; row < pictures->count(); ++row)
            offered << pictures->item(row)->text();
        // The folder's pictures, then the built-in ones under the names a profile stores.
        QCOMPARE(offered, QStringList({"default.png", "chip.png"}) + builtInPictures());
        QVERIFY(pictures->selectedItems().isEmpty());

        // Choosing one makes it the profile's picture.
        pictures->setCurrentItem(pictures->item(1));
        // A name is needed, or the save would be refused and nothing would reach the file.
        child<QLineEdit>(&editor, "nameEdit")->setText("N1");
        child<QPushButton>(&editor, "saveButton")->click();
        QCOMPARE(savedNamed(f, "N1").imageName, QStringLiteral("chip.png"));
    }

    // The editor shows and edits only the last of several steps: (300, 3) is shown, and setting
    // work to 350 leaves the first two steps as they were.
    void existingProfile_keepsWhatTheEditorDoesNotShow()
    {
        Profile p = makeProfile("SOT-23", "Транзистор");
        p.steps = {{100, 1}, {200, 2}, {300, 3}};
        p.package = "SOT-23-5";
        // An empty picture name is shown as default.png and is saved as default.png.
        p.imageName = "";
        p.padWidth = 0.6;
        p.padHeight = 1.25;
        DialogFixture f({p});
        ProfileEditorDialog editor(f.store.get(), 0, nullptr, f.services());
        QVERIFY(!child<QPushButton>(&editor, "deleteButton")->isHidden());
        QCOMPARE(child<QSpinBox>(&editor, "workSpin")->value(), 300);
        QCOMPARE(child<QSpinBox>(&editor, "repeatSpin")->value(), 3);
        QCOMPARE(child<QComboBox>(&editor, "packageCombo")->currentText(), QStringLiteral("SOT-23-5"));
        QCOMPARE(child<QListWidget>(&editor, "imageList")->currentItem()->text(),
                 QStringLiteral("default.png"));

        child<QSpinBox>(&editor, "workSpin")->setValue(350);
        child<QPushButton>(&editor, "saveButton")->click();

        const Profile saved = savedNamed(f, "SOT-23");
        QCOMPARE(saved.steps, (QList<ProfileStep>{{100, 1}, {200, 2}, {350, 3}}));
        QCOMPARE(saved.package, QStringLiteral("SOT-23-5"));
        QCOMPARE(saved.imageName, QStringLiteral("default.png"));
        QCOMPARE(saved.padWidth, 0.6);
        QCOMPARE(saved.padHeight, 1.25);
        QCOMPARE(saved.group, QStringLiteral("Паста"));
    }

    // Values from a hand-edited file are shown clamped to the inputs' ranges and
    // never stop the dialog.
    void oddValuesFromFile_clampInTheInputs()
    {
        // Work 0 shows as 1 and repeat -5 as 0. Boost count 1000 shows as the maximum 10,
        // multiplier 0 as 1.0, and pad width 1e9 as 100.0.
        Profile p = makeProfile("odd", "Резистор", "Паста", 0, -5);
        p.boostCount = 1000;
        p.boostMultiplier = 0;
        p.padWidth = 1e9;
        DialogFixture f({p});
        ProfileEditorDialog editor(f.store.get(), 0, nullptr, f.services());
        QCOMPARE(child<QSpinBox>(&editor, "workSpin")->value(), 1);
        QCOMPARE(child<QSpinBox>(&editor, "repeatSpin")->value(), 0);
        QCOMPARE(child<QSpinBox>(&editor, "boostCountSpin")->value(), 10);
        QCOMPARE(child<QDoubleSpinBox>(&editor, "boostMultiplierSpin")->value(), 1.0);
        QCOMPARE(child<QDoubleSpinBox>(&editor, "padWidthSpin")->value(), 100.0);
    }

    // Deleting is tried with the confirmation answered yes and answered no.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, yes);
        DialogFixture f({makeProfile("0402", "Резистор"), makeProfile("0603", "Резистор")});
        ProfileEditorDialog editor(f.store.get(), indexOf(*f.store, "0603"), nullptr, f.services());
        // The scripted answer is queued before the click that raises the question.
        f.prompts->answer(yes);

        child<QPushButton>(&editor, "deleteButton")->click();

        QCOMPARE(f.prompts->asked().size(), 1);
        QCOMPARE(f.prompts->asked().first().title, QStringLiteral("Подтверждение удаления"));
        // The question names the profile as "name (type)".
        QCOMPARE(f.prompts->asked().first().text,
                 QStringLiteral("Вы действительно хотите удалить профиль \"0603 (Резистор)\"?"));
        QCOMPARE(editor.wasDeleted(), yes);
        // A yes closes the dialog as accepted; a no leaves it Rejected, with both profiles still
        // in the file.
        QCOMPARE(editor.result(), yes ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(f.profilesInFile().size(), yes ? 1 : 2);
        // Either way 0402 stays first, so deleting 0603 does not disturb the other entry.
        QCOMPARE(indexOf(*f.store, "0402"), 0);
    }

    // chip.png and chip_1.png already exist, so an imported chip.png is stored as chip_2.png. A
    // cancelled chooser or a missing folder stores nothing.
    void importPicture_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("folderMissing");
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::newRow("name taken twice") << false << false << "chip_2.png";
        QTest::newRow("dialog cancelled") << true << false << "";
        QTest::newRow("no pictures folder") << false << true << "";
    }
    void importPicture()
    {
        QFETCH(bool, cancel);
        QFETCH(bool, folderMissing);
        QFETCH(QString, stored);
        Profile p = makeProfile("0603", "Резистор");
        p.imageName = "chip.png";
        DialogFixture f({p});
        f.addPicture("chip.png");
        f.addPicture("chip_1.png");
        QTemporaryDir elsewhere;
        const QString source = elsewhere.filePath("chip.png");
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(source));
        DialogServices services = f.services();
        // The folder is pointed at a path that was never created, so the copy fails and an error
        // prompt follows the chooser.
        if (folderMissing)
            services.picturesFolder = f.dir.filePath("absent");
        ProfileEditorDialog editor(f.store.get(), 0, nullptr, services);
        if (cancel)
            f.prompts->cancel();
        else
            f.prompts->answer(source);

        child<QPushButton>(&editor, "addImageButton")->click();

        // The first prompt is always the file chooser, with the image filter passed in detail.
        const ScriptedPrompts::Asked &asked = f.prompts->asked().first();
        QCOMPARE(asked.kind, QStringLiteral("file"));
        QCOMPARE(asked.title, QStringLiteral("Выберите изображение корпуса"));
        QCOMPARE(asked.text, QString());
        QCOMPARE(asked.detail.toString(), QStringLiteral("Изображения (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (folderMissing) {
            QCOMPARE(f.prompts->asked().size(), 2);
            QCOMPARE(f.prompts->asked().last().title, QStringLiteral("Ошибка"));
            QCOMPARE(f.prompts->asked().last().text,
                     QStringLiteral("Не удалось скопировать изображение в папку images/"));
        } else {
            QCOMPARE(f.prompts->asked().size(), 1);
        }
        auto *pictures = child<QListWidget>(&editor, "imageList");
        // Only a stored copy is checked: it must exist in the pictures folder and be the selected
        // list item.
        if (!stored.isEmpty()) {
            QVERIFY(QFile::exists(QDir(f.picturesFolder()).filePath(stored)));
            QCOMPARE(pictures->currentItem()->text(), stored);
        }

        child<QPushButton>(&editor, "saveButton")->click();
        // When nothing was stored, the profile keeps its earlier chip.png.
        QCOMPARE(savedNamed(f, "0603").imageName, stored.isEmpty() ? QStringLiteral("chip.png") : stored);
    }
};

RUZIRO_TEST_MAIN(ProfileEditorDialogTest)
#include "tst_profileeditordialog.moc"
