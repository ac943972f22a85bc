#include "dialogs/titlewidth.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QWidget>
#include <algorithm>

namespace TitleWidth {

int minimumFor(const QString &title)
{
    return QFontMetrics(QApplication::font()).horizontalAdvance(title) + ButtonsRoom;
}

void keepTitleWhole(QWidget *dialog)
{
    const int needed = minimumFor(dialog->windowTitle());
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), needed));
    // Input boxes build their layout only when first measured, and they and message
    // boxes size themselves from their layout alone, over any minimum width set on
    // them: the width goes into the layout too.
    dialog->minimumSizeHint();
    QLayout *layout = dialog->layout();
    if (!layout)
        return;
    const QMargins margins = layout->contentsMargins();
    const int inner = std::max(0, needed - margins.left() - margins.right());
    if (auto *box = qobject_cast<QBoxLayout *>(layout);
        box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
        box->addStrut(inner);
    } else if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        // A row of its own under everything, across every column: width, no height.
        grid->addItem(new QSpacerItem(inner, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, std::max(1, grid->columnCount()));
    }
}

} // namespace TitleWidth
