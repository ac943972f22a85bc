/*
 * Checks the desktop setup helpers and widgets through their effects. Font choice walks the
 * preferred families in order and returns the installed spelling of the first one found, or an
 * empty string. The translation tests depend on slot order: the test with no file must run before
 * the test that loads Russian into the shared application. The dimming tests show that a disabled
 * button wears a dimmed form of its sheet and gets back the last sheet set once it is enabled
 * again.
 */
#include "app/desktopsetup.h"
#include "app/elidedcombotext.h"
#include "common/panelfixture.h"
#include "common/testmain.h"
#include "dialogs/buttondimming.h"
#include "dialogs/statisticsdialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

// How the panel looks on a desktop: its font, Qt's own texts in Russian, the
// shortened indication text and dimmed buttons.
class DesktopLookTest : public QObject
{
    Q_OBJECT

private slots:
    void chooseFamily_takesTheFirstInstalled_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("first installed")
            << QStringList{"A Condensed", "B Sans"} << QStringList{"B Sans", "A Condensed"} << "A Condensed";
        QTest::newRow("skips missing")
            << QStringList{"A Condensed", "B Sans"} << QStringList{"B Sans", "C"} << "B Sans";
        // Matching ignores case, and the installed spelling is what comes back.
        QTest::newRow("installed spelling")
            << QStringList{"dejavu sans condensed"} << QStringList{"DejaVu Sans Condensed"}
            << "DejaVu Sans Condensed";
        QTest::newRow("none installed") << QStringList{"A Condensed"} << QStringList{"B Sans"} << QString();
    }
    void chooseFamily_takesTheFirstInstalled()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QStringList, installed);
        QFETCH(QString, chosen);
        QCOMPARE(DesktopSetup::chooseFamily(preferred, installed), chosen);
    }

    // Runs first: before any translation is loaded, a missing file leaves Qt's
    // English texts and nothing else.
    void translations_aMissingFileLeavesEnglish()
    {
        QTemporaryDir empty;
        // An empty directory holds no translation file, so the call reports false.
        QVERIFY(!DesktopSetup::installQtTranslations(*qApp, empty.path()));
        QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
    }

    void translations_qtTextsAreRussian()
    {
        // Without a directory argument the call looks in its default place; it fails when the
        // Russian Qt file is not installed there.
        QVERIFY2(DesktopSetup::installQtTranslations(*qApp), "qtbase_ru.qm is not installed");
        QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Нет"));
        QMessageBox warning(QMessageBox::Warning, QStringLiteral("Ошибка"), QStringLiteral("!"),
                            QMessageBox::Ok | QMessageBox::Cancel);
        // Unlike Yes and No, the Cancel text carries no accelerator mark.
        QCOMPARE(warning.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));

        QLineEdit edit(QStringLiteral("текст"));
        // The caller owns the standard context menu, so the unique_ptr frees it at the end of the
        // test.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList actions;
        for (const QAction *action : menu->actions())
            actions << action->text();
        QVERIFY2(actions.join(QLatin1Char(' ')).contains(QStringLiteral("Копировать")),
                 qPrintable(actions.join(QLatin1Char(' '))));
    }

    // The box's edit text is what the panel sends: it stays whole while the closed
    // box draws it shortened.
    void indication_drawsALongItemShortenedKeepingItsText()
    {
        PanelFixture fixture;
        auto window = fixture.makeWindow();
        MainWindowProbe probe(*window);
        // The ready layout has to be shown before the indication box gets its real width.
        probe.showReadyLayout();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QComboBox *combo = probe.ui().indicationComboBox;
        auto *text = combo->findChild<ElidedComboText *>();
        QVERIFY(text);

        // Narrower than any font fits the item into.
        combo->setMaximumWidth(80);
        // Activating the layout applies the maximum width before the text is measured.
        probe.ui().settingsGroup->layout()->activate();
        combo->setCurrentIndex(2);
        QCOMPARE(combo->currentText(), QStringLiteral("Красный +зеленый"));
        // The edit text stays whole even though the box draws it shortened.
        QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Красный +зеленый"));
        QVERIFY(text->isShortened());
        QVERIFY(text->shownText().endsWith(QStringLiteral("…")));
        // The shortened text fits the edit's width, ellipsis included.
        QVERIFY(combo->lineEdit()->fontMetrics().horizontalAdvance(text->shownText()) <
                combo->lineEdit()->width());
        // While the text is shortened, the tooltip carries the full item. It follows the tooltip
        // check box in both directions.
        QCOMPARE(combo->toolTip(), QStringLiteral("Красный +зеленый"));

        probe.ui().tooltipCheckBox->setChecked(false);
        QCOMPARE(combo->toolTip(), QString());
        probe.ui().tooltipCheckBox->setChecked(true);
        QCOMPARE(combo->toolTip(), QStringLiteral("Красный +зеленый"));

        combo->setCurrentIndex(0);
        QVERIFY(!text->isShortened());
        QCOMPARE(text->shownText(), QStringLiteral("Выкл"));
        // A short item that fits gets no tooltip.
        QCOMPARE(combo->toolTip(), QString());

        // The list opens wide enough for every item.
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        // Every item's size hint fits within the open list's viewport.
        for (int i = 0; i < combo->count(); ++i)
            QVERIFY(combo->view()->sizeHintForIndex(combo->model()->index(i, 0)).width() <=
                    combo->view()->viewport()->width());
        combo->hidePopup();
    }

    void dimming_swapsTheSheetWhileDisabled_data()
    {
        QTest::addColumn<QString>("sheet");
        // Three forms of sheet: plain declarations, declarations without a closing semicolon, and
        // full rules with a hover state.
        QTest::newRow("declarations") << "background-color: #f38ba8; color: #1e1e2e; font-weight: bold;";
        QTest::newRow("declarations without the last semicolon") << "background-color: #a6e3a1; color: white";
        QTest::newRow("rules") << "QPushButton { background-color: #4a8f4a; color: white; }"
                                  "QPushButton:hover { background-color: #5a9f5a; }";
    }
    void dimming_swapsTheSheetWhileDisabled()
    {
        QFETCH(QString, sheet);
        ButtonDimming::install();
        QWidget window;
        // The window owns the button and deletes it.
        auto &button = *new QPushButton(QStringLiteral("🗑 Удалить"), &window);
        window.show();
        button.setStyleSheet(sheet);
        button.setEnabled(false);
        // The disabled sheet is exactly dimmedSheet of the sheet set, and differs from it.
        QCOMPARE(button.styleSheet(), ButtonDimming::dimmedSheet(sheet));
        QVERIFY(button.styleSheet() != sheet);
        button.setEnabled(true);
        // Enabling the button again restores the sheet as it was set, not a reworked copy.
        QCOMPARE(button.styleSheet(), sheet);

        // A look set while the button is disabled is dimmed too, and is the one it
        // gets back.
        button.setEnabled(false);
        button.setStyleSheet(QStringLiteral("background-color: #c45a5a;"));
        QCOMPARE(button.styleSheet(),
                 ButtonDimming::dimmedSheet(QStringLiteral("background-color: #c45a5a;")));
        button.setEnabled(true);
        QCOMPARE(button.styleSheet(), QStringLiteral("background-color: #c45a5a;"));

        // Disabling the window around it dims it as well.
        window.setEnabled(false);
        QVERIFY(button.styleSheet() != QStringLiteral("background-color: #c45a5a;"));
        window.setEnabled(true);
        QCOMPARE(button.styleSheet(), QStringLiteral("background-color: #c45a5a;"));
    }

    // Buttons nobody wrote dimming code for: plain ones keep no sheet, and a styled
    // one of a dialog dims as soon as it is disabled.
    void dimming_coversButtonsOfTheDialogs()
    {
        PanelFixture fixture;
        auto window = fixture.makeWindow(); // installs the watcher
        StatisticsDialog dialog(window.get(), fixture.environment().dialogServices());
        auto *reset = dialog.findChild<QPushButton *>(QStringLiteral("resetButton"));
        auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeButton"));
        QVERIFY(reset && close);
        // The reset button carries a sheet of its own, so it is the one to dim.
        const QString own = reset->styleSheet();
        reset->setEnabled(false);
        close->setEnabled(false);
        QCOMPARE(reset->styleSheet(), ButtonDimming::dimmedSheet(own));
        // The close button has no sheet, and disabling it gives it none.
        QCOMPARE(close->styleSheet(), QString());
        reset->setEnabled(true);
        QCOMPARE(reset->styleSheet(), own);
    }
};

RUZIRO_TEST_MAIN(DesktopLookTest)
#include "tst_desktoplook.moc"
