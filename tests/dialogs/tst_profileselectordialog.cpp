/*
 * Tests a ProfileSelectorDialog built over a DialogFixture store, covering the grouped list,
 * search filtering, button state, loading, deleting, editing and adding. Each test makes a fresh
 * fixture and dialog, then reaches the dialog's widgets by object name. The helpers find list
 * items by their text and use nth to pick among items with the same text. ScriptedSelector
 * overrides runEditor so the editor runs a test-supplied script instead of blocking, and it
 * records whether the group combo was fixed. Answers to prompts are queued in the fixture before
 * each action, and QSignalSpy captures what the dialog reports.
 */
#include "common/testmain.h"
#include "dialogfixture.h"
#include "dialogs/profileeditordialog.h"
#include "dialogs/profileselectordialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <functional>

// The selector with its modal editor replaced by a script that fills and closes it.
class ScriptedSelector : public ProfileSelectorDialog
{
public:
    using ProfileSelectorDialog::ProfileSelectorDialog;

    // Called with the editor before runEditor returns; if it is empty, nothing touches the editor
    // and runEditor hands back the editor's untouched result.
    std::function<void(ProfileEditorDialog &)> editorScript;
    // Counts editor openings, so a test can check that one click opened the editor exactly once.
    int editorRuns = 0;
    // Set when the editor's "groupCombo" was disabled on entry, meaning the selector opened the
    // editor with its group fixed.
    bool groupWasFixed = false;
    // The group combo's text as the editor was handed over, read before the script runs.
    QString editorGroup;

protected:
    // Stands in for the modal run: it records the group state, lets the script fill in the editor
    // and click one of its buttons, then returns editor.result() as the code the selector acts on.
    int runEditor(ProfileEditorDialog &editor) override
    {
        ++editorRuns;
        // Read before the script runs, so anything the script does to the editor cannot change
        // what is recorded.
        const auto *group = child<QComboBox>(&editor, "groupCombo");
        groupWasFixed = !group->isEnabled();
        editorGroup = group->currentText();
        if (editorScript)
            editorScript(editor);
        return editor.result();
    }
};

class ProfileSelectorDialogTest : public QObject
{
    Q_OBJECT

private:
    // Returns every row's text in display order, with headers and placeholder lines included.
    static QStringList listTexts(const ProfileSelectorDialog &dialog)
    {
        QStringList texts;
        const auto *list = child<QListWidget>(&dialog, "profileList");
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }

    // Returns the nth (0-based) item whose text matches exactly, or null when there are fewer
    // matches; with two "0805" rows, nth = 1 skips the first match and returns the second.
    static QListWidgetItem *itemNamed(const ProfileSelectorDialog &dialog, const QString &text, int nth = 0)
    {
        const auto *list = child<QListWidget>(&dialog, "profileList");
        for (int row = 0; row < list->count(); ++row) {
            // Because of short-circuit evaluation, nth is decremented only on a matching row, so
            // rows with other text never use up the count.
            if (list->item(row)->text() == text && nth-- == 0)
                return list->item(row);
        }
        return nullptr;
    }

    // When the item is missing, QVERIFY2 records the failure with the text as message and returns
    // from this helper only, so the calling test goes on.
    static void select(ProfileSelectorDialog &dialog, const QString &text, int nth = 0)
    {
        QListWidgetItem *item = itemNamed(dialog, text, nth);
        QVERIFY2(item, qPrintable(text));
        // As the operator's click does: the item becomes current, then the buttons follow.
        child<QListWidget>(&dialog, "profileList")->setCurrentItem(item);
        // Calls the click slot directly after setting the current item, because setting the
        // current item alone is not relied on to refresh the buttons.
        dialog.onItemClicked(item);
    }

    // Returns true only when load, edit and delete are all enabled; if they disagree, a warning is
    // logged and the result is false.
    static bool actionsEnabled(const ProfileSelectorDialog &dialog)
    {
        const bool load = child<QPushButton>(&dialog, "loadButton")->isEnabled();
        const bool edit = child<QPushButton>(&dialog, "editButton")->isEnabled();
        const bool remove = child<QPushButton>(&dialog, "deleteButton")->isEnabled();
        if (load != edit || edit != remove)
            qWarning("load/edit/delete disagree: %d %d %d", load, edit, remove);
        return load && edit && remove;
    }

    // Holds thirteen profiles. "0805" is in "Флюс" and "lower" is in lowercase "паста", so the
    // list for "Паста" is expected to show the other eleven. The names test the number sort: Q10,
    // R10 and R100 all carry numbers next to 0402, 0603 and 1206.
    static QList<Profile> pasteMix()
    {
        return {makeProfile("1206", "Резистор"),          makeProfile("LED6", "Светодиод"),
                makeProfile("0402", "Резистор"),          makeProfile("C1", "Конденсатор"),
                makeProfile("R100", "Резистор"),          makeProfile("L7", "Дроссель"),
                makeProfile("R10", "Резистор"),           makeProfile("L5", "Дроссель"),
                makeProfile("Q10", "Резистор"),           makeProfile("0603", "Резистор"),
                makeProfile("СМД 0805", "Микросхема"),    makeProfile("0805", "Резистор", "Флюс"),
                makeProfile("lower", "Резистор", "паста")};
    }

private slots:
    // Worked order under "Резистор": the numbers in the names are 10, 10, 100, 402, 603 and 1206.
    // Q10 and R10 tie on 10 and are then ordered by name.
    void list_groupsByTypeWithHeadersInOrder()
    {
        DialogFixture f(pasteMix());
        ProfileSelectorDialog dialog("Паста", f.store.get(), nullptr, f.services());

        // The window title carries the group passed to the constructor.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Выбор профиля — Паста"));
        // The five common types first in their fixed order, then the other types by
        // their text, each type under one header; within a type by the number in the
        // name, then by the name.
        QCOMPARE(listTexts(dialog),
                 (QStringList{"── Резистор ──", "Q10", "R10", "R100", "0402", "0603", "1206",
                              "── Конденсатор ──", "C1", "── Микросхема ──", "СМД 0805", "── Дроссель ──",
                              "L5", "L7", "── Светодиод ──", "LED6"}));
        // Only profiles are counted: 16 rows minus 5 headers gives 11.
        QCOMPARE(child<QLabel>(&dialog, "countLabel")->text(), QStringLiteral("Всего профилей: 11"));

        const auto *list = child<QListWidget>(&dialog, "profileList");
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem *item = list->item(row);
            // Headers are recognised by their leading "── " and must be inert: no flags, bold font
            // and no key.
            if (item->text().startsWith(QStringLiteral("── "))) {
                QCOMPARE(item->flags(), Qt::NoItemFlags);
                QVERIFY(item->font().bold());
                QVERIFY(!item->data(ProfileSelectorDialog::KeyRole).isValid());
                continue;
            }
            QVERIFY(item->flags() & Qt::ItemIsSelectable);
            // StoreIndexRole must lead back to the very profile shown, and KeyRole is its name and
            // type joined by "|".
            const Profile stored =
                f.store->profileAt(item->data(ProfileSelectorDialog::StoreIndexRole).toInt());
            QCOMPARE(stored.name, item->text());
            QCOMPARE(item->data(ProfileSelectorDialog::KeyRole).toString(), stored.name + "|" + stored.type);
        }
    }

    // The columns are the search text, the expected rows (an empty list means rows are not
    // compared) and the expected count label.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("count");
        QTest::newRow("name ignoring case")
            << "смд" << QStringList{"── Микросхема ──", "СМД 0805"} << "Всего профилей: 1";
        QTest::newRow("type") << "ДРОСС" << QStringList{"── Дроссель ──", "L5", "L7"} << "Всего профилей: 2";
        // Searching for part of the group's own name still lists all eleven profiles; the rows are
        // left uncompared.
        QTest::newRow("group text shows all") << "паст" << QStringList() << "Всего профилей: 11";
        // An empty result shows the same placeholder line that an empty group shows.
        QTest::newRow("nothing matches")
            << "xyz" << QStringList{"Нет профилей в группе \"Паста\""} << "Нет профилей";
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        QFETCH(QString, count);
        DialogFixture f(pasteMix());
        ProfileSelectorDialog dialog("Паста", f.store.get(), nullptr, f.services());
        // A profile is selected before searching, so the test can see the button state survive the
        // rebuilt list.
        select(dialog, "0603");
        QVERIFY(actionsEnabled(dialog));

        child<QLineEdit>(&dialog, "searchEdit")->setText(text);

        if (!shown.isEmpty())
            QCOMPARE(listTexts(dialog), shown);
        QCOMPARE(child<QLabel>(&dialog, "countLabel")->text(), count);
        // The rebuilt list has no current item; the buttons keep their state until
        // the next click, and acting on nothing does nothing.
        QVERIFY(!child<QListWidget>(&dialog, "profileList")->currentItem());
        QVERIFY(actionsEnabled(dialog));
        QSignalSpy loaded(&dialog, &ProfileSelectorDialog::profileLoaded);
        // Load with no current item must emit nothing and leave the dialog rejected.
        dialog.onLoadClicked();
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void emptyGroup_showsOneInertLine()
    {
        // The only profile does not belong to "Флюс", so the dialog for that group has nothing to
        // list.
        DialogFixture f({makeProfile("0402", "Резистор")});
        ProfileSelectorDialog flux("Флюс", f.store.get(), nullptr, f.services());
        QSignalSpy loaded(&flux, &ProfileSelectorDialog::profileLoaded);

        QCOMPARE(listTexts(flux), QStringList{"Нет профилей в группе \"Флюс\""});
        QCOMPARE(child<QLabel>(&flux, "countLabel")->text(), QStringLiteral("Нет профилей"));
        QListWidgetItem *line = child<QListWidget>(&flux, "profileList")->item(0);
        QCOMPARE(line->flags(), Qt::NoItemFlags);

        // Even when the placeholder is forced to be current, actions stay off, and every action
        // slot called on it does nothing: no signal and no prompt.
        child<QListWidget>(&flux, "profileList")->setCurrentItem(line);
        QVERIFY(!actionsEnabled(flux));
        flux.onItemDoubleClicked(line);
        flux.onLoadClicked();
        flux.onEditClicked();
        flux.onDeleteClicked();
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(f.prompts->asked().size(), 0);
        // Adding stays possible in an empty group.
        QVERIFY(child<QPushButton>(&flux, "addButton")->isEnabled());
    }

    void buttons_followTheCurrentItemUnderTheMouse()
    {
        DialogFixture f(pasteMix());
        ProfileSelectorDialog dialog("Паста", f.store.get(), nullptr, f.services());
        // The dialog must be shown and exposed so visualItemRect gives real coordinates for the
        // mouse clicks.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *list = child<QListWidget>(&dialog, "profileList");
        // Nothing is current at the start, so all three action buttons are off.
        QVERIFY(!actionsEnabled(dialog));

        // Clicks the centre of the item's rectangle on the viewport, the way an operator's click
        // arrives.
        const auto click = [list](QListWidgetItem *item) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        };
        click(itemNamed(dialog, "R10"));
        QCOMPARE(list->currentItem()->text(), QStringLiteral("R10"));
        QVERIFY(actionsEnabled(dialog));

        // A header can be neither selected nor made current by the operator.
        click(itemNamed(dialog, "── Конденсатор ──"));
        QCOMPARE(list->currentItem()->text(), QStringLiteral("R10"));
        // The selection is unchanged as well as the current item.
        QVERIFY(list->selectedItems() == QList<QListWidgetItem *>{itemNamed(dialog, "R10")});

        // Made current some other way, a header still offers no action.
        list->setCurrentItem(itemNamed(dialog, "── Конденсатор ──"));
        // updateButtons is called by hand because setCurrentItem here is not a click.
        dialog.updateButtons();
        QVERIFY(!actionsEnabled(dialog));
    }

    void load_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("loads");
        QTest::newRow("load button") << "button" << true;
        QTest::newRow("double click") << "double" << true;
        QTest::newRow("cancel") << "cancel" << false;
    }
    void load()
    {
        QFETCH(QString, how);
        QFETCH(bool, loads);
        // Non-default fields are set so that the whole-Profile comparison proves the emitted
        // profile is the stored one.
        Profile wanted = makeProfile("0603", "Резистор", "Паста", 120, 7);
        wanted.boostEnabled = true;
        DialogFixture f({makeProfile("0402", "Резистор"), wanted});
        ProfileSelectorDialog dialog("Паста", f.store.get(), nullptr, f.services());
        QSignalSpy loaded(&dialog, &ProfileSelectorDialog::profileLoaded);
        select(dialog, "0603");

        if (how == "button")
            child<QPushButton>(&dialog, "loadButton")->click();
        else if (how == "double")
            dialog.onItemDoubleClicked(itemNamed(dialog, "0603"));
        else
            child<QPushButton>(&dialog, "cancelButton")->click();

        // Cancel rejects and emits nothing; both load routes accept and emit once.
        QCOMPARE(dialog.result(), loads ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(loaded.size(), loads ? 1 : 0);
        if (loads)
            QCOMPARE(loaded.first().first().value<Profile>(), wanted);
    }

    // Names with "|" and two profiles of one name and type can each be loaded and
    // deleted: items go by their place in the store, not by name and type.
    void sameNameAndType_eachProfileReachable()
    {
        // The two "0805" profiles are told apart only by steps.last().work, which the test expects
        // to be 100 and 200.
        DialogFixture f({makeProfile("0805", "Резистор", "Паста", 100, 1),
                         makeProfile("0805", "Резистор", "Паста", 200, 2), makeProfile("A|B", "Резистор")});
        ProfileSelectorDialog dialog("Паста", f.store.get(), nullptr, f.services());
        QSignalSpy loaded(&dialog, &ProfileSelectorDialog::profileLoaded);

        QSet<int> works;
        // The results are compared as a set, because the order of two items with the same key is
        // not fixed.
        for (int nth = 0; nth < 2; ++nth) {
            dialog.onItemDoubleClicked(itemNamed(dialog, "0805", nth));
            QCOMPARE(loaded.size(), nth + 1);
            works << loaded.last().first().value<Profile>().steps.last().work;
        }
        QCOMPARE(works, (QSet<int>{100, 200}));
        dialog.onItemDoubleClicked(itemNamed(dialog, "A|B"));
        QCOMPARE(loaded.last().first().value<Profile>().name, QStringLiteral("A|B"));

        // The deleted profile's work is read first, so the test can predict which of the two equal
        // profiles survives.
        const int secondWork =
            f.store
                ->profileAt(itemNamed(dialog, "0805", 1)->data(ProfileSelectorDialog::StoreIndexRole).toInt())
                .steps.last()
                .work;
        // Each answer is queued just before the delete that asks for it.
        select(dialog, "0805", 1);
        f.prompts->answer(true);
        dialog.onDeleteClicked();
        select(dialog, "A|B");
        f.prompts->answer(true);
        dialog.onDeleteClicked();

        QCOMPARE(f.store->profiles().size(), 1);
        QCOMPARE(f.store->profileAt(0).name, QStringLiteral("0805"));
        // The survivor is the other profile: if the deleted one had 100, the remaining one has
        // 200.
        QCOMPARE(f.store->profileAt(0).steps.last().work, secondWork == 100 ? 200 : 100);
        QCOMPARE(f.prompts->asked().size(), 2); // the two questions, no "not found" warning
        // Every queued answer must have been used.
        QCOMPARE(f.prompts->pending(), 0);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes removes") << true;
        QTest::newRow("no keeps") << false;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, yes);
        DialogFixture f(pasteMix());
        ProfileSelectorDialog dialog("Паста", f.store.get(), nullptr, f.services());
        QSignalSpy changed(&dialog, &ProfileSelectorDialog::storeChanged);
        QSignalSpy removed(&dialog, &ProfileSelectorDialog::profileRemoved);
        select(dialog, "0603");
        // The store index is read before deletion, because the item disappears and profileRemoved
        // must carry this index.
        const int index = itemNamed(dialog, "0603")->data(ProfileSelectorDialog::StoreIndexRole).toInt();
        // The answer is queued before the click so the confirmation question receives it.
        f.prompts->answer(yes);

        child<QPushButton>(&dialog, "deleteButton")->click();

        QCOMPARE(f.prompts->asked().size(), 1);
        QCOMPARE(f.prompts->asked().first().kind, QStringLiteral("question"));
        QCOMPARE(f.prompts->asked().first().title, QStringLiteral("Подтверждение удаления"));
        QCOMPARE(f.prompts->asked().first().text, QStringLiteral("Удалить профиль \"0603 (Резистор)\"?"));
        const auto has0603 = [](const QList<Profile> &profiles) {
            return std::any_of(profiles.cbegin(), profiles.cend(),
                               [](const Profile &p) { return p.name == "0603"; });
        };
        QCOMPARE(has0603(f.store->profiles()), !yes);
        // Deletion must reach both the store and the file on disk.
        QCOMPARE(has0603(f.profilesInFile()), !yes);
        QCOMPARE(itemNamed(dialog, "0603") != nullptr, !yes);
        QCOMPARE(changed.size(), yes ? 1 : 0);
        QCOMPARE(removed.size(), yes ? 1 : 0);
        if (yes)
            QCOMPARE(removed.first().first().toInt(), index);
        // The count goes from 11 to 10 only when the deletion is confirmed.
        QCOMPARE(child<QLabel>(&dialog, "countLabel")->text(),
                 yes ? QStringLiteral("Всего профилей: 10") : QStringLiteral("Всего профилей: 11"));
    }

    void edit_refreshesAndKeepsTheEditedProfileCurrent()
    {
        DialogFixture f(pasteMix());
        ScriptedSelector dialog("Паста", f.store.get(), nullptr, f.services());
        QSignalSpy changed(&dialog, &ProfileSelectorDialog::storeChanged);
        QSignalSpy saved(&dialog, &ProfileSelectorDialog::profileSaved);
        QSignalSpy removed(&dialog, &ProfileSelectorDialog::profileRemoved);
        select(dialog, "0603");
        const int oldIndex = itemNamed(dialog, "0603")->data(ProfileSelectorDialog::StoreIndexRole).toInt();
        // The script checks that the editor opened on the selected profile, renames it to "C0603",
        // moves it to "Конденсатор" and saves.
        dialog.editorScript = [](ProfileEditorDialog &editor) {
            QCOMPARE(child<QLineEdit>(&editor, "nameEdit")->text(), QStringLiteral("0603"));
            child<QLineEdit>(&editor, "nameEdit")->setText("C0603");
            child<QComboBox>(&editor, "typeCombo")->setEditText("Конденсатор");
            child<QPushButton>(&editor, "saveButton")->click();
        };

        child<QPushButton>(&dialog, "editButton")->click();

        QCOMPARE(dialog.editorRuns, 1);
        QVERIFY(dialog.groupWasFixed);
        QCOMPARE(dialog.editorGroup, QStringLiteral("Паста"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(saved.size(), 1);
        // profileSaved carries the old store index followed by the saved profile.
        QCOMPARE(saved.first().at(0).toInt(), oldIndex);
        QCOMPARE(saved.first().at(1).value<Profile>().name, QStringLiteral("C0603"));
        QVERIFY(!itemNamed(dialog, "0603"));
        // Rows 0 to 5 are the "Резистор" header and five resistors, now that 0603 is gone, so row
        // 6 is the "Конденсатор" header. C1 sorts before C0603 because 1 < 603.
        QCOMPARE(listTexts(dialog).mid(6, 4),
                 (QStringList{"── Конденсатор ──", "C1", "C0603", "── Микросхема ──"}));
        // Renamed and moved to another type, no item carries its old key: the rebuilt
        // list has no current item, and the buttons follow that.
        QVERIFY(!child<QListWidget>(&dialog, "profileList")->currentItem());
        QVERIFY(!actionsEnabled(dialog));

        // Edited without a rename, the item of its key is current again.
        select(dialog, "C0603");
        // Only the work value changes, so the key stays the same and its item is current again
        // after the rebuild.
        dialog.editorScript = [](ProfileEditorDialog &editor) {
            child<QSpinBox>(&editor, "workSpin")->setValue(333);
            child<QPushButton>(&editor, "saveButton")->click();
        };
        child<QPushButton>(&dialog, "editButton")->click();
        QCOMPARE(child<QListWidget>(&dialog, "profileList")->currentItem()->text(), QStringLiteral("C0603"));
        QVERIFY(actionsEnabled(dialog));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(saved.size(), 2);

        // A cancelled editor changes nothing.
        dialog.editorScript = [](ProfileEditorDialog &editor) {
            child<QLineEdit>(&editor, "nameEdit")->setText("ignored");
            child<QPushButton>(&editor, "cancelButton")->click();
        };
        // Taken before the cancelled edit so the list can be compared afterwards, along with the
        // unchanged storeChanged count.
        const QStringList before = listTexts(dialog);
        child<QPushButton>(&dialog, "editButton")->click();
        QCOMPARE(listTexts(dialog), before);
        QCOMPARE(changed.size(), 2);

        // Deleted from within the editor.
        const int editedIndex =
            itemNamed(dialog, "C0603")->data(ProfileSelectorDialog::StoreIndexRole).toInt();
        // Answers the confirmation that the editor's delete button is expected to ask.
        f.prompts->answer(true);
        dialog.editorScript = [](ProfileEditorDialog &editor) {
            child<QPushButton>(&editor, "deleteButton")->click();
        };
        child<QPushButton>(&dialog, "editButton")->click();
        QVERIFY(!itemNamed(dialog, "C0603"));
        // Deleting from the editor reports a removal and a store change, but no save.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().first().toInt(), editedIndex);
        QCOMPARE(saved.size(), 2);
        QCOMPARE(changed.size(), 3);
    }

    void add_refreshesListAndSavesInTheGroup()
    {
        DialogFixture f(pasteMix());
        // In pasteMix only "0805" belongs to "Флюс".
        ScriptedSelector dialog("Флюс", f.store.get(), nullptr, f.services());
        QSignalSpy changed(&dialog, &ProfileSelectorDialog::storeChanged);
        QSignalSpy saved(&dialog, &ProfileSelectorDialog::profileSaved);
        dialog.editorScript = [](ProfileEditorDialog &editor) {
            child<QLineEdit>(&editor, "nameEdit")->setText("0201");
            child<QComboBox>(&editor, "typeCombo")->setEditText("Резистор");
            child<QPushButton>(&editor, "saveButton")->click();
        };

        child<QPushButton>(&dialog, "addButton")->click();

        QVERIFY(dialog.groupWasFixed);
        QCOMPARE(dialog.editorGroup, QStringLiteral("Флюс"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(saved.size(), 1);
        // A new profile is reported with -1 in place of a store index.
        QCOMPARE(saved.first().at(0).toInt(), -1);
        QCOMPARE(saved.first().at(1).value<Profile>().group, QStringLiteral("Флюс"));
        // 0201 sorts before 0805 because 201 < 805.
        QCOMPARE(listTexts(dialog), (QStringList{"── Резистор ──", "0201", "0805"}));
        // The last profile item becomes current, not necessarily the new one.
        QCOMPARE(child<QListWidget>(&dialog, "profileList")->currentItem()->text(), QStringLiteral("0805"));
        QVERIFY(actionsEnabled(dialog));
        // The file is read back from disk to confirm the new profile was written with its fixed
        // group.
        const QList<Profile> inFile = f.profilesInFile();
        QVERIFY(std::any_of(inFile.cbegin(), inFile.cend(),
                            [](const Profile &p) { return p.name == "0201" && p.group == "Флюс"; }));
    }

    void missingOrBrokenPicture_stillListed()
    {
        DialogFixture f;
        f.addPicture("chip.png");
        QFile broken(QDir(f.picturesFolder()).filePath("broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The file has a picture's name but its bytes are not an image.
        broken.write("not a picture");
        broken.close();
        Profile withPicture = makeProfile("1", "Диод");
        withPicture.imageName = "chip.png";
        Profile brokenPicture = makeProfile("2", "Диод");
        brokenPicture.imageName = "broken.png";
        Profile missing = makeProfile("3", "Диод");
        missing.imageName = "missing.png";
        // The profiles are added to the store before the dialog exists, and the dialog reads them
        // when it is constructed.
        for (const Profile &p : {withPicture, brokenPicture, missing})
            f.store->addProfile(p);

        ProfileSelectorDialog dialog("Паста", f.store.get(), nullptr, f.services());

        QCOMPARE(listTexts(dialog), (QStringList{"── Диод ──", "1", "2", "3"}));
        const QIcon icon = itemNamed(dialog, "1")->icon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().value(0), QSize(40, 32)); // 100 × 80 kept in proportion
        // A picture that is unreadable or absent gives no icon, yet the item is still listed.
        QVERIFY(itemNamed(dialog, "2")->icon().isNull());
        QVERIFY(itemNamed(dialog, "3")->icon().isNull());
    }
};

RUZIRO_TEST_MAIN(ProfileSelectorDialogTest)
#include "tst_profileselectordialog.moc"
