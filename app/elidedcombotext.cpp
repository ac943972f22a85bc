/*
 * Attaches to an editable combo box as an event filter on both the box and its line edit. Text
 * changes, and resize, font, style and show events, call refresh, which sets the tooltip and
 * widens the drop-down list. Paint events on the unfocused, shortened edit are taken over to draw
 * the elided text in place of Qt's own drawing. room() is the width that both the elision and the
 * shortened test measure against.
 */
#include "app/elidedcombotext.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// A line edit keeps two pixels free on each side of its text.
constexpr int EditTextMargin = 2;

} // namespace

ElidedComboText::ElidedComboText(QComboBox *combo) : QObject(combo), m_combo(combo), m_widget(combo)
{
    // Tells a caption check that this box shortens what does not fit.
    combo->setProperty("elidesText", true);
    combo->installEventFilter(this);
    if (combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
    connect(combo, &QComboBox::currentTextChanged, this, &ElidedComboText::refresh);
    refresh();
}

void ElidedComboText::setTooltipsShown(bool shown)
{
    m_tooltipsShown = shown;
    refresh();
}

int ElidedComboText::room() const
{
    const QLineEdit *edit = m_combo->lineEdit();
    if (!edit)
        return 0;
    const QMargins margins = edit->textMargins();
    // Contents width minus the edit's text margins and the 2px Qt keeps on each side; for example,
    // contents of 140px with no text margins leave 136px.
    return edit->contentsRect().width() - margins.left() - margins.right() - 2 * EditTextMargin;
}

QString ElidedComboText::shownText() const
{
    const QLineEdit *edit = m_combo->lineEdit();
    if (!edit)
        return m_combo->currentText();
    return edit->fontMetrics().elidedText(edit->text(), Qt::ElideRight, room());
}

bool ElidedComboText::isShortened() const
{
    const QLineEdit *edit = m_combo->lineEdit();
    // Without a line edit the box never counts as shortened, so no tooltip is set and painting
    // stays with Qt.
    return edit && edit->fontMetrics().horizontalAdvance(edit->text()) > room();
}

void ElidedComboText::refresh()
{
    m_combo->setToolTip(m_tooltipsShown && isShortened() ? m_combo->currentText() : QString());

    // The list opens at least as wide as the box; wider when an item needs it.
    QAbstractItemView *view = m_combo->view();
    int widest = 0;
    for (int i = 0; i < m_combo->count(); ++i)
        widest = qMax(widest, view->sizeHintForIndex(m_combo->model()->index(i, 0)).width());
    // Adds the frame on both sides so the list border does not clip the widest item.
    view->setMinimumWidth(widest + 2 * view->frameWidth());

    if (m_combo->lineEdit())
        m_combo->lineEdit()->update();
}

bool ElidedComboText::eventFilter(QObject *watched, QEvent *event)
{
    // m_widget is checked because during destruction the QComboBox part is already gone while the
    // edit still sends events here; those events pass through untouched.
    if (!m_widget->inherits("QComboBox"))
        return QObject::eventFilter(watched, event);
    QLineEdit *edit = m_combo->lineEdit();
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Show:
        refresh();
        break;
    case QEvent::Paint:
        // While the edit has focus, Qt paints the real text and cursor. Returning true skips the
        // edit's own painting, so this branch must draw the panel as well as the text.
        if (watched == edit && !edit->hasFocus() && isShortened()) {
            QPainter painter(edit);
            QStyleOptionFrame panel;
            panel.initFrom(edit);
            panel.lineWidth = 0; // the combo box draws the frame
            panel.midLineWidth = 0;
            panel.state |= QStyle::State_Sunken;
            edit->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, edit);
            QRect area = edit->contentsRect().marginsRemoved(edit->textMargins());
            area.adjust(EditTextMargin, 0, -EditTextMargin, 0);
            painter.setPen(edit->palette().color(edit->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                 QPalette::Text));
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shownText());
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
