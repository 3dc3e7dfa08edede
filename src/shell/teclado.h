#pragma once

#include <string>
#include <string_view>

#include "ui/dialog_owner.h"
#include "ui/wdiag.h"

namespace shell {

// The on-screen keyboard "TECLADO" ("Teclado Virtual"): a text field (501) and one button per key.
// It types into the control that had the focus when it was asked for: an edit starts the field with
// its text; a list (class "LISTBOX") is asked for its text with message 2010 and the field starts
// with XVIRTUALTEXT. Every key appends its character ("SUPRI" removes the last one). Accept (1)
// writes the field into the edit, or puts it in XVIRTUALTEXT and posts 2011 to the list; cancel (2)
// writes nothing. Either way the focus goes back to that control.
class TECLADO : public ui::WDIAG {
 public:
  static constexpr std::int64_t kField = 501;
  static constexpr std::int64_t kDelete = 211;

  TECLADO(const ui::DialogOwner& owner, ui::Handle target);

  // The character a key button types; "" for the buttons that type none.
  static std::string_view key_text(std::int64_t id);

  void press(std::int64_t id);
  void accept();
  void cancel();
  ui::Handle target() const { return m_target; }

 private:
  void close_to_target();

  ui::Handle m_target = 0;
  bool m_is_list = false;
};

}  // namespace shell
