#pragma once

#include <QFont>

#include "ui/platform/dialog_units.h"

namespace ui::platform {

// The font every dialog is drawn with on the desktop: an 8-point sans serif at 96 dots per inch,
// the size the templates' dialog units were laid out for. The face is the system's sans serif,
// whose letters are wider than those the templates were measured with; dialog units are
// therefore taken from this font (base_units_of), never from a table of other faces.
QFont dialog_font();

// The base units of `font` the way the system computes them for a dialog font: the average
// width of "A".."Z" and "a".."z" (rounded as the system rounds it) and the character height.
DialogBaseUnits base_units_of(const QFont& font);

}  // namespace ui::platform
