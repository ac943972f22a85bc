#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QWidget;

// Lets an editable combo box whose items are wider than its edit field show them
// whole where it can: the closed box draws the current text shortened with "…"
// (its edit text is never changed: that text is what the panel sends), the whole
// text is the box's tooltip while tooltips are shown, and the drop-down list opens
// wide enough for its longest item. While the operator edits the field it shows
// the real text, scrolled as usual.
class ElidedComboText : public QObject
{
    Q_OBJECT
public:
    explicit ElidedComboText(QComboBox *combo);

    void setTooltipsShown(bool shown);
    // The text as the closed box draws it, and whether it is shortened.
    QString shownText() const;
    bool isShortened() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    int room() const;

    QComboBox *m_combo;
    // The same box seen as a widget: while Qt destroys it, its own destructor has
    // already run and its edit still reports events here, which must not reach
    // the combo box's functions.
    QWidget *m_widget;
    bool m_tooltipsShown = false;
};
