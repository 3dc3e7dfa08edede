#include "ui/flatbtn.h"

#include "startup/settings.h"
#include "ui/lr_wdialog.h"
#include "ui/platform/window_system.h"

namespace ui {

using namespace platform;

FLATBTN::FLATBTN() = default;

void FLATBTN::Init(LR_WDIALOG& dialog, std::int64_t id, const FlatPictures& pictures) {
  m_pictures = pictures;
  WControlWindow::Init(dialog, id);
}

void FLATBTN::on_bound() {
  WindowSystem& system = ws();
  const Handle button = hWnd();
  if (!button) return;
  // The window system calls the block for as long as the window lives; the press state is shared
  // with it, so the block stays sound when this object goes first.
  auto level = std::make_shared<int>(0);
  *level = system.SUBCLASSWINDOW(
      button,
      [&system, level, press = m_press](Handle w, MessageId m, const Param& wp,
                                        const Param& lp) -> std::int64_t {
        if (m == WM_LBUTTONDOWN) {
          startup::settings().XOLD_DLGFOCUS = system.GETFOCUS();
          press->is_recorded = true;
        }
        return system.CALLWINDOWPROC(*level, w, m, wp, lp);
      },
      MessageFilter::only({WM_LBUTTONDOWN}));
}

void FLATBTN::CHANGE_ICONS(std::string_view normal, std::string_view hover, std::string_view pressed) {
  m_pictures.normal = std::string(normal);
  m_pictures.hover = std::string(hover);
  m_pictures.pressed = std::string(pressed);
}

void FLATBTN::on_command() {
  if (!m_press->is_recorded) startup::settings().XOLD_DLGFOCUS = ws().GETFOCUS();
  m_press->is_recorded = false;
}

}  // namespace ui
