// The looks' style sheets: set at once when free, the last one per widget when a
// held read is done, never again when unchanged, and never on a deleted widget.
#include "app/sheetbatch.h"
#include "common/stylechanges.h"
#include "common/testmain.h"

#include <QLabel>

class SheetBatchTest : public QObject
{
    Q_OBJECT

private slots:
    void setsTheLastSheetOnce_data();
    void setsTheLastSheetOnce();
    void skipsAWidgetDeletedWhileHeld();
};

void SheetBatchTest::setsTheLastSheetOnce_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<QStringList>("sheets"); // set one after the other
    QTest::addColumn<QString>("meanwhile");  // the widget's sheet before release()
    QTest::addColumn<QString>("last");       // and after it
    QTest::addColumn<int>("set");            // how many sheets the widget was given

    const QString own = QStringLiteral("QLabel { color: black; }");
    const QString red = QStringLiteral("QLabel { color: red; }");
    const QString green = QStringLiteral("QLabel { color: green; }");
    QTest::newRow("free: each change at once") << false << QStringList{red, green} << green << green << 2;
    QTest::newRow("free: an unchanged sheet is not set") << false << QStringList{own, own} << own << own << 0;
    QTest::newRow("held: set at release") << true << QStringList{red} << own << red << 1;
    QTest::newRow("held: the last one wins")
        << true << QStringList{red, green, red, green} << own << green << 1;
    QTest::newRow("held: back to its own sheet") << true << QStringList{red, green, own} << own << own << 0;
}

void SheetBatchTest::setsTheLastSheetOnce()
{
    QFETCH(bool, held);
    QFETCH(QStringList, sheets);
    QFETCH(QString, meanwhile);
    QFETCH(QString, last);
    QFETCH(int, set);

    QLabel label;
    label.setStyleSheet(QStringLiteral("QLabel { color: black; }"));
    label.ensurePolished(); // a widget not yet polished takes a sheet without re-polishing
    StyleChangeCounter counter(&label);
    SheetBatch batch;
    if (held)
        batch.hold();
    for (const QString &sheet : sheets)
        batch.set(&label, sheet);
    QCOMPARE(label.styleSheet(), meanwhile);
    batch.release();
    QCOMPARE(label.styleSheet(), last);
    QCOMPARE(counter.count, set);
}

void SheetBatchTest::skipsAWidgetDeletedWhileHeld()
{
    auto gone = std::make_unique<QLabel>();
    QLabel kept;
    SheetBatch batch;
    batch.hold();
    batch.set(gone.get(), QStringLiteral("QLabel { color: red; }"));
    batch.set(&kept, QStringLiteral("QLabel { color: green; }"));
    gone.reset();
    batch.release();
    QCOMPARE(kept.styleSheet(), QStringLiteral("QLabel { color: green; }"));
}

RUZIRO_TEST_MAIN(SheetBatchTest)
#include "tst_sheetbatch.moc"
