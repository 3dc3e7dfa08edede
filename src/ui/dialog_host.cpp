/*
 * Holds the state that dialogs share through their host: the registry of open dialog windows with
 * the active one, font descriptions keyed by handles from a counter, and the dialog objects it
 * adopted. When a window leaves the registry, m_active_dialog and hglobal are cleared if they
 * named it. LocalExec runs a bounded pass over the window system's queue, and open_calendar hands
 * a date field to the date picker and posts the choice back. collect_garbage frees adopted dialogs
 * once they are finished and no handler runs in them.
 */
#include "ui/dialog_host.h"

#include <algorithm>

#include "ui/dialog_messages.h"
#include "ui/lr_wdialog.h"
#include "ui/platform/date_picker.h"

namespace ui {

using namespace platform;

namespace {
constexpr std::size_t kDueTimersPerPass = 8;
}  // namespace

DialogHost::DialogHost(WindowSystem& ws, Handle frame, Handle client) : m_ws(ws), m_frame(frame), m_client(client) {}

// Adopted dialogs go first, while the registry they update on destruction still exists.
DialogHost::~DialogHost() { m_adopted.clear(); }

void DialogHost::set_windows(Handle frame, Handle client) {
  m_frame = frame;
  m_client = client;
}

void DialogHost::AddDlgHandle(Handle window, int modal, std::string_view name) {
  if (window == 0) return;
  // Removing first keeps one entry per window, so registering a window again replaces its modal
  // flag and name and clears its active flag.
  DeleteDlgHandle(window);
  m_dialogs.push_back(DialogRegistryEntry{window, modal, std::string(name), false});
}

void DialogHost::DeleteDlgHandle(Handle window) {
  std::erase_if(m_dialogs, [&](const DialogRegistryEntry& entry) { return entry.window == window; });
  if (m_active_dialog == window) m_active_dialog = 0;
  if (hglobal == window) hglobal = 0;
}

void DialogHost::SetActiveDlg(Handle window) {
  m_active_dialog = window;
  for (DialogRegistryEntry& entry : m_dialogs) entry.is_active = entry.window == window;
}

void DialogHost::LocalExec() {
  // What was waiting on entry, and the timers that are due: a handler that posts again must not
  // keep this pass running.
  std::size_t waiting = m_ws.queued_messages() + kDueTimersPerPass;
  Message message;
  while (waiting-- > 0 && m_ws.PEEKMESSAGE(message, 0, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      m_ws.POSTQUITMESSAGE(static_cast<int>(message.wParam.number()));  // The loop must see it too.
      return;
    }
    m_ws.TRANSLATEMESSAGE(message);
    m_ws.DISPATCHMESSAGE(message);
  }
}

void DialogHost::MenuSet(int, WDIAG*, const data::Value&) {}

void DialogHost::NEW_LOG_DIAG(LR_WDIALOG&, std::string_view) {}

void DialogHost::open_calendar(Handle edit, const data::Date& date) {
  DatePicker* picker = date_picker();
  if (!picker) return;  // Nobody sees a calendar: the field keeps its date.
  WindowSystem* ws = &m_ws;
  // The callback captures the window system and the field handle, not this host. It posts only
  // while the field still exists and the chosen date is not blank.
  picker->pick(edit, CalendarDay{date.year(), date.month(), date.day()}, [ws, edit](CalendarDay day) {
    const data::Date chosen = data::Date::from_ymd(day.year, day.month, day.day);
    if (ws->ISWINDOW(edit) && !chosen.is_blank()) {
      ws->POSTMESSAGE(edit, kCalendarDateChosen, 0, Param::text(data::DTOS(chosen)));
    }
  });
}

Handle DialogHost::create_font(DialogFontDescription font) {
  // Pre-increment: the first handle is one past the counter's start, and handles only grow.
  const Handle handle = ++m_next_font;
  m_fonts.emplace_back(handle, std::move(font));
  return handle;
}

bool DialogHost::delete_font(Handle font) {
  return std::erase_if(m_fonts, [&](const auto& entry) { return entry.first == font; }) > 0;
}

const DialogFontDescription* DialogHost::font(Handle font) const {
  for (const auto& [handle, description] : m_fonts) {
    if (handle == font) return &description;
  }
  return nullptr;
}

void DialogHost::collect_garbage() {
  std::erase_if(m_adopted, [](const std::unique_ptr<LR_WDIALOG>& dialog) {
    return dialog->is_finished() && !dialog->is_busy();
  });
}

}  // namespace ui
