/*
 * Builds dialogs from templates and runs them. create_dialog turns the template's dialog units
 * into pixels and creates the frame. It then creates each control and delivers WM_INITDIALOG.
 * dialog_procedure hands each message of a dialog window first to the caller's block at the front
 * of the handler record's dialog level, and falls back to default dialog handling when the block
 * answers 0. DIALOGBOX loops until ENDDIALOG sets has_ended, passing each message through
 * ISDIALOGMESSAGE, which turns Tab, Enter and Escape into focus moves and WM_COMMAND clicks. A
 * modal block reaches the new window through m_next_dialog's pending_block, while a modeless block
 * is installed after creation.
 */
#include "ui/platform/window_system.h"

#include <cstdio>

#include "ui/platform/dialog_units.h"
#include "ui/platform/text_case.h"

namespace ui::platform {

namespace {
// Longest text LOADSTRING returns; a longer string resource is cut to this many bytes.
constexpr std::size_t kMaxStringResource = 1023;
// Longest text GETDLGITEMTEXT returns; a longer window text is cut to this many bytes.
constexpr std::size_t kMaxDialogItemText = 64455;
}  // namespace

// Window procedure of dialog windows; answers 0 for a handle that is not a live dialog window.
std::int64_t WindowSystem::dialog_procedure(WindowSystem& ws, Handle handle, MessageId message,
                                            const Param& wParam, const Param& lParam) {
  Window* window = ws.find(handle);
  if (!window || !window->dialog) return 0;
  DialogState& dialog = *window->dialog;
  // Inserting at the front makes this block the one consulted below, and the flag keeps any later
  // message from inserting it a second time.
  if (dialog.pending_block && !dialog.is_block_installed) {
    // A modal dialog's block answers from the very first message on.
    if (!window->handlers) window->handlers = std::make_unique<HandlerRecord>();
    window->handlers->dialog_level.insert(window->handlers->dialog_level.begin(), std::move(dialog.pending_block));
    dialog.pending_block.reset();
    dialog.is_block_installed = true;
  }
  // A modeless dialog answers 0 to whatever arrives before its block is installed, and so
  // does a dialog whose handler record was released at WM_NCDESTROY.
  if (!window->handlers || window->handlers->dialog_level.empty() || !window->handlers->dialog_level.front()) {
    return 0;
  }
  // A copy of the shared pointer keeps the block alive for this call even if the handler record is
  // changed or released while it runs.
  const std::shared_ptr<const Handler> block = window->handlers->dialog_level.front();
  ws.record_last_params(wParam, lParam);
  const std::int64_t answer = (*block)(handle, message, wParam, lParam);
  // A nonzero answer counts as handled and is returned as it is, so default handling runs only for
  // 0.
  if (answer != 0) return answer;

  // What the system's dialog procedure does with a message the block left alone.
  window = ws.find(handle);
  if (!window || !window->dialog) return 0;
  switch (message) {
    case WM_CLOSE:
      // Posting queues an IDCANCEL click that arrives later through the message loop, with the
      // cancel button's handle (0 when there is none) as lParam.
      ws.POSTMESSAGE(handle, WM_COMMAND, MAKELPARAM(IDCANCEL, BN_CLICKED), ws.GETDLGITEM(handle, IDCANCEL));
      return 0;
    // Packs the default id in the low word and DC_HASDEFID in the high word, as ISDIALOGMESSAGE
    // reads it back; default_id 1 gives MAKELPARAM(1, DC_HASDEFID).
    case DM_GETDEFID: return MAKELPARAM(window->dialog->default_id, DC_HASDEFID);
    case DM_SETDEFID: window->dialog->default_id = static_cast<int>(wParam.number()); return 1;
    case WM_INITDIALOG: return 0;
    default: return ws.DEFWINDOWPROC(handle, message, wParam, lParam);
  }
}

// Returns 0 when the frame or any control cannot be created, or when the dialog is destroyed
// during creation or WM_INITDIALOG.
Handle WindowSystem::create_dialog(const DialogTemplate& dialog, Handle owner, Handler block, bool is_modal) {
  // An owner handle that names no window is treated as no owner at all.
  if (owner && !find(owner)) owner = 0;
  // Uses the backend's measurement of the template font, or dialog_base_units of that font when
  // the backend gives none.
  const DialogBaseUnits units = m_backend.measure_dialog_font(dialog.font).value_or(dialog_base_units(dialog.font));
  Rect rect = dialog_units_to_pixels(dialog.x, dialog.y, dialog.width, dialog.height, units);
  const bool is_child = dialog.style & WS_CHILD;
  if (!is_child && owner) {
    // A pop-up dialog is placed relative to its owner's client area.
    const Point origin = client_origin(owner);
    // With the owner's client origin at (100, 50), a rect of (10, 20, 210, 120) becomes (110, 70,
    // 310, 170).
    rect = Rect{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
  }
  auto state = std::make_unique<DialogState>();
  state->is_modal = is_modal;
  // Only a modal dialog gets its block here, which is installed on its first message; a modeless
  // block is installed after the controls exist.
  if (is_modal) state->pending_block = block ? std::make_shared<const Handler>(std::move(block)) : nullptr;
  m_next_dialog = std::move(state);
  // The template's class is taken only when it is registered with dialog_procedure as its
  // procedure; otherwise the frame uses the class named "#32770".
  const std::string class_name =
      !dialog.class_name.empty() && find_class(dialog.class_name) &&
              find_class(dialog.class_name)->proc == &WindowSystem::dialog_procedure
          ? dialog.class_name
          : std::string("#32770");
  // WS_VISIBLE is removed so the frame stays hidden while its controls are built and WM_INITDIALOG
  // runs; it is shown at the end or by DIALOGBOX.
  const Handle handle = CREATEWINDOWEX(dialog.ex_style, class_name, dialog.caption, dialog.style & ~WS_VISIBLE,
                                       rect.left, rect.top, rect.width(), rect.height(), owner, 0);
  // Cleared whether or not creation succeeded, so the state cannot attach to a later window.
  m_next_dialog.reset();
  if (!handle) return 0;

  for (const DialogItem& item : dialog.items) {
    const Rect item_rect = dialog_units_to_pixels(item.x, item.y, item.width, item.height, units);
    // WS_CHILD is forced on each control, and item.id becomes the id that GETDLGITEM searches for.
    const Handle control = CREATEWINDOWEX(item.ex_style, item.class_name, item.text, item.style | WS_CHILD,
                                          item_rect.left, item_rect.top, item_rect.width(), item_rect.height(),
                                          handle, item.id);
    if (!control) {
      // A template naming an unknown control class makes no dialog at all.
      std::fprintf(stderr, "dialog %s: control %d of unknown class %s\n", dialog.name.c_str(), item.id,
                   item.class_name.c_str());
      DESTROYWINDOW(handle);
      return 0;
    }
    // Each button of type BS_DEFPUSHBUTTON sets the default id, so the last such button in the
    // template wins.
    if (equals_ignoring_case(item.class_name, "Button") && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      find(handle)->dialog->default_id = item.id;
    }
  }
  // Creating a control can run code that destroys the dialog, so its existence is checked again.
  if (!find(handle)) return 0;

  // Control 0 is not among the children, so the forward search starts at the first child.
  const Handle first_tab = GETNEXTDLGTABITEM(handle, 0, false);
  if (!is_modal) {
    // The system's own WM_INITDIALOG went by while the block was not yet installed; the
    // block gets one of its own, with both parameters 0.
    Window* window = find(handle);
    window->handlers->dialog_level.insert(window->handlers->dialog_level.begin(),
                                          block ? std::make_shared<const Handler>(std::move(block)) : nullptr);
    window->dialog->is_block_installed = true;
    // A nonzero answer to WM_INITDIALOG asks for focus on the first tab stop; a modal dialog gets
    // that control as wParam, a modeless one gets 0.
    if (deliver(handle, WM_INITDIALOG, 0, 0) != 0 && first_tab) SETFOCUS(first_tab);
  } else if (deliver(handle, WM_INITDIALOG, first_tab, 0) != 0 && first_tab) {
    SETFOCUS(first_tab);
  }
  // WM_INITDIALOG's handler may destroy the dialog.
  if (!find(handle)) return 0;
  if (dialog.style & DS_CENTER) CENTERWINDOW(handle);
  // A modal dialog is shown by DIALOGBOX after it has disabled the owner.
  if ((dialog.style & WS_VISIBLE) && !is_modal) SHOWWINDOW(handle, SW_SHOW);
  return handle;
}

// Returns 0 for an unknown template name.
Handle WindowSystem::CREATEDIALOGEX(std::string_view template_name, Handle owner, Handler block) {
  const DialogTemplate* dialog = m_resources.dialog(template_name);
  return dialog ? create_dialog(*dialog, owner, std::move(block), false) : 0;
}

Handle WindowSystem::WDCREATEDIALOGINDIRECT(const DialogTemplate& dialog, Handle owner, Handler block) {
  return create_dialog(dialog, owner, std::move(block), false);
}

// Runs a nested message loop and returns the value given to ENDDIALOG; returns -1 when the
// template is unknown or creation fails, and 0 when the dialog disappears without ENDDIALOG.
std::int64_t WindowSystem::DIALOGBOX(std::string_view template_name, Handle owner, Handler block) {
  const DialogTemplate* dialog = m_resources.dialog(template_name);
  if (!dialog) return -1;
  // Only an owner that was enabled is disabled and later re-enabled, so an owner that was already
  // disabled stays disabled.
  const bool disables_owner = owner && ISWINDOWENABLED(owner);
  const Handle handle = create_dialog(*dialog, owner, std::move(block), true);
  if (!handle) return -1;
  // Runs on normal exit and also before a RuntimeError is rethrown, so the owner is re-enabled and
  // the dialog destroyed on both paths.
  const auto finish = [&] {
    if (disables_owner) ENABLEWINDOW(owner, true);
    if (find(handle)) DESTROYWINDOW(handle);
  };
  std::int64_t result = 0;
  try {
    if (disables_owner) ENABLEWINDOW(owner, false);
    // A dialog that ENDDIALOG ended during WM_INITDIALOG is never shown.
    if (find(handle) && !find(handle)->dialog->has_ended) SHOWWINDOW(handle, SW_SHOW);
    for (;;) {
      const Window* window = find(handle);
      if (!window || window->dialog->has_ended) break;
      Message message;
      if (!GETMESSAGE(message, 0, 0, 0)) {
        POSTQUITMESSAGE(static_cast<int>(message.wParam.number()));  // The outer loop must see it too.
        break;
      }
      if (!ISDIALOGMESSAGE(handle, message)) {
        TRANSLATEMESSAGE(message);
        DISPATCHMESSAGE(message);
      }
    }
    // The result is read before finish destroys the window.
    if (const Window* window = find(handle)) result = window->dialog->result;
  } catch (const data::RuntimeError&) {
    finish();
    throw;
  }
  finish();
  return result;
}

// Only marks the dialog as ended; DIALOGBOX's loop sees the flag on its next pass and destroys the
// window, and nothing here destroys a modeless one.
bool WindowSystem::ENDDIALOG(Handle handle, std::int64_t result) {
  Window* window = find(handle);
  if (!window || !window->dialog) return false;
  window->dialog->has_ended = true;
  window->dialog->result = result;
  return true;
}

// Returns false for a message aimed outside the dialog and its descendants; otherwise it handles
// or dispatches the message itself and returns true, so the caller must not dispatch it again.
bool WindowSystem::ISDIALOGMESSAGE(Handle dialog, const Message& record) {
  if (!find(dialog) || (record.window != dialog && !is_descendant(record.window, dialog))) return false;
  if (record.message == WM_KEYDOWN) {
    const std::int64_t key = record.wParam.number();
    // The target control states through WM_GETDLGCODE which keys it keeps for itself.
    const std::int64_t wants = deliver(record.window, WM_GETDLGCODE, key, 0);
    if (key == VK_TAB && !(wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
      // Moves forward from the focused window, or backward while Shift is down.
      if (const Handle next = GETNEXTDLGTABITEM(dialog, m_focus, m_is_shift_down)) SETFOCUS(next);
      return true;
    }
    if (key == VK_RETURN && !(wants & DLGC_WANTALLKEYS)) {
      std::int64_t id = IDOK;
      // A focused push button clicks itself; otherwise the dialog's default id is used, and IDOK
      // when there is none. A DM_GETDEFID answer of MAKELPARAM(5, DC_HASDEFID) clicks id 5.
      if (wants & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        id = GETDLGCTRLID(record.window);
      } else if (const std::int64_t defid = deliver(dialog, DM_GETDEFID, 0, 0); C4W_HIWORD(defid) == DC_HASDEFID) {
        id = C4W_LOWORD(defid);
      }
      const Handle button = GETDLGITEM(dialog, id);
      // The click is sent when no control has that id or when the control is enabled; a disabled
      // button takes the key without any click.
      if (!button || ISWINDOWENABLED(button)) deliver(dialog, WM_COMMAND, MAKELPARAM(id, BN_CLICKED), button);
      return true;
    }
    if (key == VK_ESCAPE && !(wants & DLGC_WANTALLKEYS)) {
      const Handle button = GETDLGITEM(dialog, IDCANCEL);
      if (!button || ISWINDOWENABLED(button)) {
        deliver(dialog, WM_COMMAND, MAKELPARAM(IDCANCEL, BN_CLICKED), button);
      }
      return true;
    }
  }
  TRANSLATEMESSAGE(record);
  DISPATCHMESSAGE(record);
  return true;
}

// Searches direct children only, in their stored order, and returns the first with the id, or 0.
Handle WindowSystem::GETDLGITEM(Handle dialog, std::int64_t id) const {
  const Window* window = find(dialog);
  if (!window) return 0;
  for (Handle child : window->children) {
    if (find(child)->id == id) return child;
  }
  return 0;
}

// Top-level windows and unknown handles give 0.
std::int64_t WindowSystem::GETDLGCTRLID(Handle control) const {
  const Window* window = find(control);
  return window && (window->style & WS_CHILD) ? window->id : 0;
}

std::string WindowSystem::GETDLGITEMTEXT(Handle dialog, std::int64_t id) {
  const Handle item = GETDLGITEM(dialog, id);
  return item ? GETWINDOWTEXT(item).substr(0, kMaxDialogItemText) : std::string();
}

bool WindowSystem::SETDLGITEMTEXT(Handle dialog, std::int64_t id, std::string_view text) {
  const Handle item = GETDLGITEM(dialog, id);
  return item && SETWINDOWTEXT(item, text);
}

std::int64_t WindowSystem::SENDDLGITEMMESSAGE(Handle dialog, std::int64_t id, MessageId message,
                                              const Param& wParam, const Param& lParam) {
  const Handle item = GETDLGITEM(dialog, id);
  return item ? SENDMESSAGE(item, message, wParam, lParam) : 0;
}

// Each id from first to last that names a control is set checked or unchecked; missing ids are
// skipped, and a check outside the range unchecks them all.
bool WindowSystem::CHECKRADIOBUTTON(Handle dialog, std::int64_t first, std::int64_t last, std::int64_t check) {
  if (!find(dialog)) return false;
  for (std::int64_t id = first; id <= last; ++id) {
    if (const Handle button = GETDLGITEM(dialog, id)) {
      SENDMESSAGE(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  return true;
}

// Searches the children cyclically from `control`. When it is not among them, a forward search
// starts at the first child and a backward one at the last. With 3 children, forward from an
// unknown control starts at 2 and tries index 0 first. Returns `control` itself when it is the
// only focusable child.
Handle WindowSystem::GETNEXTDLGTABITEM(Handle dialog, Handle control, bool previous) {
  const Window* window = find(dialog);
  if (!window) return 0;
  const std::vector<Handle>& items = window->children;
  const auto can_focus = [&](Handle item) {
    const Window* w = find(item);
    return w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
  };
  const std::size_t count = items.size();
  if (count == 0) return 0;
  std::size_t start = previous ? 0 : count - 1;  // So the first step lands on the first (or last) item.
  for (std::size_t i = 0; i < count; ++i) {
    if (items[i] == control) start = i;
  }
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t index = previous ? (start + count - step) % count : (start + step) % count;
    if (can_focus(items[index])) return items[index];
  }
  return 0;
}

// Unknown numbers give an empty string.
std::string WindowSystem::LOADSTRING(int number) const {
  const std::string* text = m_resources.string(number);
  return text ? text->substr(0, kMaxStringResource) : std::string();
}

}  // namespace ui::platform
