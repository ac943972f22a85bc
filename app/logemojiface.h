#pragma once

// The face the log draws the device's and the panel's emoji from. Noto Color Emoji
// keeps its pictures as PNGs, and Qt keeps no glyph of a colour bitmap face: each
// time the log lays a new line out, FreeType decodes the emoji's whole picture again
// to learn its advance. The build derives a face with the same pictures, stored
// uncompressed at a size near the log's (resources/logemoji), and the log names it
// right after its text family: the same emoji at the same advances, copied instead
// of decoded. An emoji the face lacks comes from the system's font as before.

#include <QString>

class QWidget;

namespace LogEmojiFace {

// The derived face's family, loaded once per process; empty when this build has
// no such face or it did not load.
QString family();

// Names the face in widget's font right after its first family, so that only the
// glyphs that family lacks come from it; leaves the font as it is without a face.
void apply(QWidget *widget);

} // namespace LogEmojiFace
