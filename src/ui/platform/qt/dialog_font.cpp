#include "ui/platform/qt/dialog_font.h"

#include <QFontMetrics>
#include <QString>

#include "ui/platform/qt/qt_backend.h"

namespace ui::platform {

QFont dialog_font() {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

DialogBaseUnits base_units_of(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Twice the average width of the 52 letters, plus one, halved: the average rounded half up.
  return DialogBaseUnits{(letters / 26 + 1) / 2, metrics.height()};
}

std::optional<DialogBaseUnits> QtBackend::measure_dialog_font(const DialogFont&) {
  // Every dialog is drawn with the one dialog font, whatever face its template names.
  static const DialogBaseUnits units = base_units_of(dialog_font());
  return units;
}

}  // namespace ui::platform
