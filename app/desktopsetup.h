#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class QCoreApplication;

// What the panel sets up on the application before its first window: the font its
// fixed layout is measured for, Qt's own texts in Russian, and a quiet console.
namespace DesktopSetup {

// The point size of the application font on Linux.
inline constexpr int FontPointSize = 9;
// The family the captions' emoji are drawn in where it is installed.
inline constexpr const char *EmojiFamily = "Noto Color Emoji";

// Sans families with full Cyrillic in the order the panel prefers them, measured
// against its fixed rectangles (every caption fits in each; see desktopsetup.cpp).
const QStringList &preferredFamilies();

// The first of preferred that is installed (families compare without regard to
// case, and the installed spelling is returned); empty when none is.
QString chooseFamily(const QStringList &preferred, const QStringList &installed);

// On Linux: sets the application font to the chosen family at FontPointSize, with
// EmojiFamily next for the glyphs it lacks, and returns the family; elsewhere (the layout was drawn for the
// Windows UI font), or when no preferred family is installed, leaves the platform font and returns an empty
// text.
QString applyFont(QApplication &app);

// Loads Qt's Russian texts (buttons of standard boxes, the file dialog, context
// menus) from folder, by default Qt's translations folder; false when the file is
// missing or unreadable, which leaves Qt's English texts and changes nothing else.
bool installQtTranslations(QCoreApplication &app, const QString &folder = QString());

// Drops the one warning Qt repeats about the big buttons' style sheets; every
// other message goes on to Qt's own handler. Call before the application exists.
void installMessageFilter();

// Without XDG_RUNTIME_DIR, points it at the folder Qt would fall back to (made
// private to the user), so Qt finds it without warning at every start; the device
// simulator announces its port there. Call before the application exists.
void settleRuntimeFolder();

// The font and the translations, once the application exists.
void prepare(QApplication &app);

} // namespace DesktopSetup
