#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "ui/control_window.h"

namespace ui {

// The three pictures of a flat button and its tooltip: bitmap resources of the program or files of
// its BMP folder.
struct FlatPictures {
  std::string normal;
  std::string hover;
  std::string pressed;
  std::string tooltip;
};

// A flat bitmap button of the toolbar, drawn by the program (owner-drawn). It keeps a caller value
// (GETCARGO / _SETCARGO) beside the control's Cargo. Pressing it records the control that had the
// focus before the press in XOLD_DLGFOCUS (the on-screen keyboard types into that control) and sends
// the button's command to its dialog.
//
// A press with the mouse records the focus on the button going down; a press the display back end
// reports only as a click (the desktop's buttons) records it when the click arrives, before the
// dialog runs the command: the window system never moves the focus on a click.
class FLATBTN : public WControlWindow {
 public:
  FLATBTN();
  // Binds item `id` of `dialog` with its pictures (Init of the control, then the pictures).
  void Init(LR_WDIALOG& dialog, std::int64_t id, const FlatPictures& pictures);

  void CHANGE_ICONS(std::string_view normal, std::string_view hover, std::string_view pressed);
  const FlatPictures& pictures() const { return m_pictures; }
  const std::string& tooltip() const { return m_pictures.tooltip; }

  data::Value GETCARGO() const { return m_cargo; }
  void _SETCARGO(const data::Value& value) { m_cargo = value; }

  // Called by the dialog when the button's command arrives: records the focus if no press did.
  void on_command();

 protected:
  std::string_view native_class() const override { return "Button"; }
  platform::Style create_style() const override { return 0x5001000B; }
  void on_bound() override;

 private:
  struct PressState {
    bool is_recorded = false;  // A press recorded the focus since the last command.
  };
  FlatPictures m_pictures;
  data::Value m_cargo;
  std::shared_ptr<PressState> m_press = std::make_shared<PressState>();
};

}  // namespace ui
