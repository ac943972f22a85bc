#pragma once

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

// Measures every text a window shows on its visible widgets against the room the
// style leaves for it: the contents rectangle of a button or check box, the edit
// field of a combo box, the contents of a label. It walks whatever widgets are
// there, so widgets added later are measured without naming them here.
//
// A widget that shows user data and shortens what does not fit says so with the
// dynamic property "elidesText" = true: its longest text is not a fault, but the
// caller measures it with a typical text.
namespace CaptionWalk {

struct Fit
{
    QString widget; // object name, or class and parent's name for unnamed widgets
    QString text;
    int needed = 0;
    int room = 0;
    bool fits() const { return needed <= room; }
};

inline QString describe(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString name = QString::fromLatin1(w->metaObject()->className());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty())
            return name + QStringLiteral(" in ") + p->objectName();
        if (p->isWindow())
            return name + QStringLiteral(" in ") + QString::fromLatin1(p->metaObject()->className());
    }
    return name;
}

// The text as drawn: a single '&' marks a mnemonic and takes no room.
inline QString shownText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

inline bool elides(const QWidget *w)
{
    return w->property("elidesText").toBool();
}

// initStyleOption is protected; a pointer to it taken through a subclass calls it
// on the widget itself.
struct ButtonOption : QPushButton
{
    static QStyleOptionButton of(const QPushButton *b)
    {
        QStyleOptionButton opt;
        (b->*(&ButtonOption::initStyleOption))(&opt);
        return opt;
    }
};
struct CheckOption : QCheckBox
{
    static QStyleOptionButton of(const QCheckBox *b)
    {
        QStyleOptionButton opt;
        (b->*(&CheckOption::initStyleOption))(&opt);
        return opt;
    }
};
struct ComboOption : QComboBox
{
    static QStyleOptionComboBox of(const QComboBox *c)
    {
        QStyleOptionComboBox opt;
        (c->*(&ComboOption::initStyleOption))(&opt);
        return opt;
    }
};
struct GroupOption : QGroupBox
{
    static QStyleOptionGroupBox of(const QGroupBox *g)
    {
        QStyleOptionGroupBox opt;
        (g->*(&GroupOption::initStyleOption))(&opt);
        return opt;
    }
};

inline int advance(const QFontMetrics &fm, const QString &text)
{
    return fm.horizontalAdvance(shownText(text));
}

// The room for the text of a line edit: its contents less the text margins and the
// two pixels Qt keeps on each side.
inline int lineEditRoom(const QLineEdit *edit)
{
    const QMargins m = edit->textMargins();
    return edit->contentsRect().width() - m.left() - m.right() - 4;
}

// The texts a combo box can show closed, with the room for them.
inline void measureCombo(const QComboBox *combo, QList<Fit> &out)
{
    int room = 0;
    if (combo->isEditable() && combo->lineEdit()) {
        room = lineEditRoom(combo->lineEdit());
    } else {
        const QStyleOptionComboBox opt = ComboOption::of(combo);
        room = combo->style()
                   ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
                   .width() -
               2;
    }
    const QFontMetrics fm =
        combo->isEditable() && combo->lineEdit() ? combo->lineEdit()->fontMetrics() : combo->fontMetrics();
    if (elides(combo))
        return; // the caller measures a typical text and the shortening
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    if (texts.isEmpty() || (combo->isEditable() && !texts.contains(combo->currentText())))
        texts << combo->currentText();
    for (const QString &text : std::as_const(texts)) {
        if (!text.isEmpty())
            out.append({describe(combo), text, fm.horizontalAdvance(text), room});
    }
}

inline QList<Fit> measure(const QWidget *root)
{
    QList<Fit> out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(const_cast<QWidget *>(root));
    for (const QWidget *w : std::as_const(widgets)) {
        if (!w->isVisible() || elides(w))
            continue;
        QStyle *style = w->style();
        if (const auto *button = qobject_cast<const QPushButton *>(w)) {
            if (button->text().isEmpty())
                continue;
            const QStyleOptionButton opt = ButtonOption::of(button);
            int needed = advance(button->fontMetrics(), button->text());
            if (!button->icon().isNull())
                needed += button->iconSize().width() + 4;
            const int room = style->subElementRect(QStyle::SE_PushButtonContents, &opt, button).width();
            out.append({describe(w), button->text(), needed, room});
        } else if (const auto *check = qobject_cast<const QCheckBox *>(w)) {
            if (check->text().isEmpty())
                continue;
            const QStyleOptionButton opt = CheckOption::of(check);
            const int room = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, check).width();
            out.append({describe(w), check->text(), advance(check->fontMetrics(), check->text()), room});
        } else if (const auto *label = qobject_cast<const QLabel *>(w)) {
            if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
                continue;
            const int room = label->contentsRect().width() - 2 * label->margin();
            out.append({describe(w), label->text(), advance(label->fontMetrics(), label->text()), room});
        } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
            measureCombo(combo, out);
        } else if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
            // A combo box's own edit is measured with the combo box.
            if (qobject_cast<const QComboBox *>(edit->parentWidget()))
                continue;
            const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->displayText();
            if (!text.isEmpty())
                out.append(
                    {describe(w), text, edit->fontMetrics().horizontalAdvance(text), lineEditRoom(edit)});
        } else if (const auto *group = qobject_cast<const QGroupBox *>(w)) {
            if (group->title().isEmpty())
                continue;
            // The title is drawn in its own sub-control; its rule may make it bold.
            const QStyleOptionGroupBox opt = GroupOption::of(group);
            const QRect title =
                style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
            QFont font = group->font();
            if (group->styleSheet().contains(QLatin1String("::title")) &&
                group->styleSheet().contains(QLatin1String("bold")))
                font.setBold(true);
            const int needed = QFontMetrics(font).horizontalAdvance(shownText(group->title()));
            out.append({describe(w), group->title(), needed, group->width() - title.left()});
        }
    }
    return out;
}

} // namespace CaptionWalk
