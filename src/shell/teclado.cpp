/*
 * Runs the on-screen keyboard dialog. The constructor records the target control and fills the
 * text field from it. It sends every key button to press, which edits the field, and sends OK and
 * Cancel to accept and cancel. Both of those close through close_to_target, which ends the dialog
 * and gives the focus back to the target. accept copies the target and list flag into locals
 * before closing, then writes the text into an edit directly or hands it to a list through
 * XVIRTUALTEXT and a posted message.
 */
#include "shell/teclado.h"

#include "base/text.h"
#include "shell/toolbar_messages.h"
#include "startup/settings.h"
#include "ui/platform/text_case.h"
#include "ui/wpushbutton.h"

namespace shell {

using namespace ui::platform;

namespace {

// Each array is indexed by id minus the first id of its row, so 210 gives "0"; id 211 is kDelete
// and 234 has no key.
constexpr std::string_view kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};  // 201-210
constexpr std::string_view kTopRow[] = {"Q", "W", "E", "R", "T", "Y",
                                        "U", "I", "O", "P", "´", "+"};                         // 212-223
constexpr std::string_view kMiddleRow[] = {"A", "S", "D", "F", "G", "H", "J", "K", "L", "Ñ"};  // 224-233
constexpr std::string_view kBottomRow[] = {"Z", "X", "C", "V", "B", "N", "M", ",", ".", "-"};  // 235-244
constexpr std::int64_t kSpace = 245;
constexpr double kKeyPoints = 20;
constexpr double kFieldPoints = 13;

}  // namespace

// Maps an id to its key by the offset into its row's array: 226 gives kMiddleRow[2], "D". Ids 211
// and 234, and any id outside 201 to 245, fall through to "".
std::string_view TECLADO::key_text(std::int64_t id) {
  if (id >= 201 && id <= 210) return kDigits[id - 201];
  if (id >= 212 && id <= 223) return kTopRow[id - 212];
  if (id >= 224 && id <= 233) return kMiddleRow[id - 224];
  if (id >= 235 && id <= 244) return kBottomRow[id - 235];
  if (id == kSpace) return " ";
  return "";
}

TECLADO::TECLADO(const ui::DialogOwner& owner, ui::Handle target) : m_target(target) {
  if (!Init(owner, "TECLADO")) return;
  WindowSystem& system = ws();
  std::string start;
  // A handle that is not a live window is dropped to 0 here, so accept and close_to_target skip it
  // later.
  if (m_target && system.ISWINDOW(m_target)) {
    m_is_list = equals_ignoring_case(system.GETCLASSNAME(m_target), "LISTBOX");
    if (m_is_list) {
      // The list must have stored its text in XVIRTUALTEXT by the time the next line reads it.
      system.SENDMESSAGE(m_target, kListVirtualText);
      start = startup::settings().XVIRTUALTEXT;
    } else {
      start = system.GETWINDOWTEXT(m_target);
    }
  } else {
    m_target = 0;
  }
  set_item_text(kField, start);
  CHANGE_FONT(kField, "Times New Roman", kFieldPoints);
  // One handler serves every key and tells the keys apart by the pressed control's id.
  const auto key = [this](ui::WDIALOG&, ui::WControlWindow& control, int) -> std::int64_t {
    press(control.nId());
    return 1;
  };
  for (std::int64_t id = 201; id <= kSpace; ++id) {
    // Id 234 is never wired, and ids with no control in the resource are skipped. Delete (211)
    // falls in the range and is wired here too.
    if (id == 234 || !ws().GETDLGITEM(hWnd(), id)) continue;
    CHANGE_FONT(id, "Times New Roman", kKeyPoints);
    Add(Make<ui::WPushButton>(id), key);
  }
  Add(Make<ui::WPushButton>(IDOK), [this](ui::WDIALOG&, ui::WControlWindow&, int) -> std::int64_t {
    accept();
    return 1;
  });
  Add(Make<ui::WPushButton>(IDCANCEL), [this](ui::WDIALOG&, ui::WControlWindow&, int) -> std::int64_t {
    cancel();
    return 1;
  });
  CREATE("TECLADO");
}

void TECLADO::press(std::int64_t id) {
  std::string text = item_text(kField);
  // Delete trims one character ("ABC" becomes "AB") and leaves an empty field empty. Any other id
  // appends its key_text, which may be "".
  if (id == kDelete) {
    const std::size_t length = data::LEN(text);
    if (length > 0) text = data::LEFT(text, static_cast<long>(length) - 1);
  } else {
    text += key_text(id);
  }
  set_item_text(kField, text);
}

// The text, target and flag are read before the dialog is ended. The text is written only after
// the focus has gone back, and only if the target still exists.
void TECLADO::accept() {
  const std::string text = item_text(kField);
  const ui::Handle target = m_target;
  const bool is_list = m_is_list;
  close_to_target();
  if (!target || !ws().ISWINDOW(target)) return;
  if (is_list) {
    startup::settings().XVIRTUALTEXT = text;
    // The list does not read the text now: it takes XVIRTUALTEXT when the posted message arrives.
    ws().POSTMESSAGE(target, kListTakeVirtualText);
  } else {
    ws().SETWINDOWTEXT(target, text);
  }
}

void TECLADO::cancel() { close_to_target(); }

void TECLADO::close_to_target() {
  // Both the target and the window system are taken before ENDDIALOG, so nothing is read from the
  // dialog once it has ended.
  const ui::Handle target = m_target;
  WindowSystem& system = ws();
  ENDDIALOG();
  if (target && system.ISWINDOW(target)) system.SETFOCUS(target);
}

}  // namespace shell
