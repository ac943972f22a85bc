#pragma once

#include <QString>

class QWidget;

// A dialog as narrow as its contents cuts its own title short («Сброс… стики»):
// the title bar also holds the window's buttons. Every dialog of the panel is at
// least as wide as its title in the application font plus room for those buttons.
namespace TitleWidth {

// Room for a title bar's buttons and margins, in the dialog's own pixels.
inline constexpr int ButtonsRoom = 120;

// The least width a dialog with this title takes.
int minimumFor(const QString &title);

// Makes the dialog at least as wide as its current title needs (never narrower
// than it was). Call once its title and contents are set.
void keepTitleWhole(QWidget *dialog);

} // namespace TitleWidth
