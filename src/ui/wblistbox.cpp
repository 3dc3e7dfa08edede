/*
 * Shows a WBROWSE grid's rows in a list box inside a dialog and drives the grid from that
 * control's messages. hook subclasses the list box so that handle sees each message first, and the
 * previous procedure gets it when handle answers 0. hook also starts a refresh timer and binds
 * rows built on m_self in the grid registry. Keys, clicks, scrolling and commands move the grid
 * model, and redraw then rebuilds the list box from the visible rows. m_self is nulled on
 * destruction or at WM_NCDESTROY, after which the subclass block stops calling into the grid.
 */
#include "ui/wblistbox.h"

#include <algorithm>

#include "base/runtime_error.h"
#include "startup/settings.h"
#include "ui/browse_grid_rows.h"
#include "ui/browse_messages.h"
#include "ui/grid_export_table.h"

namespace ui {

namespace {

using platform::Handle;
using platform::MessageId;
using platform::Param;

constexpr int kLinePixels = kBrowseLinePixels;
constexpr int kHeadingPixels = kBrowseHeadingPixels;

// Tabs only between cells: {"a", "b"} gives "a\tb".
std::string joined(const std::vector<std::string>& cells) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) out += '\t';
    out += cells[i];
  }
  return out;
}

// Refresh is on only when the setting is the number 1; any other number or kind turns it off.
bool is_refresh_on() {
  const data::Value& setting = startup::settings().XREFRESH_BROWSE;
  return setting.is_number() && setting.number() == 1;
}

}  // namespace

// Throws RuntimeError when the dialog has no control with `id`; page rows follow the list box's
// current height.
WBLISTBOX::WBLISTBOX(platform::WindowSystem& ws, Handle dialog, std::int64_t id, data::WDBTable& table,
                     std::string dialog_name)
    : WBROWSE(table),
      m_ws(&ws),
      m_dialog(dialog),
      m_list(ws.GETDLGITEM(dialog, id)),
      m_id(id),
      m_dialog_name(std::move(dialog_name)),
      m_self(std::make_shared<WBLISTBOX*>(this)) {
  if (m_list == 0)
    throw data::RuntimeError("WBLISTBOX:INIT", "BROWSE", m_dialog_name + ": no control " + std::to_string(id));
  model().set_page_rows(visible_lines());
}

WBLISTBOX::~WBLISTBOX() {
  *m_self = nullptr;
  if (m_hooked) platform::grid_registry().unbind(m_list);
  if (m_hooked && m_ws->ISWINDOW(m_list)) m_ws->KILLTIMER(m_list, kBrowseRefreshTimer);
}

int WBLISTBOX::visible_lines() const {
  const platform::Rect client = m_ws->GETCLIENTRECT(m_list);
  // The heading strip is taken off the client height before dividing by the line height; a box
  // shorter than the heading still counts one line.
  return std::max(1, (client.bottom - client.top - kHeadingPixels) / kLinePixels);
}

void WBLISTBOX::hook(IsActive is_active, CommandHandler commands) {
  m_is_active = std::move(is_active);
  m_commands = std::move(commands);
  // A weak pointer lets the block find out whether the WBLISTBOX* it points at has been nulled or
  // released.
  std::weak_ptr<WBLISTBOX*> self = m_self;
  // Shared so the block can read the level SUBCLASSWINDOW returns, which is only known after the
  // block is built.
  auto level = std::make_shared<int>(0);
  platform::WindowSystem* ws = m_ws;
  platform::Handler block = [self, level, ws](Handle window, MessageId message, const Param& wParam,
                                              const Param& lParam) -> std::int64_t {
    const auto grid = self.lock();
    // After destruction or WM_NCDESTROY the grid is null, and the message goes straight to the
    // previous procedure.
    if (grid && *grid) {
      const std::int64_t answer = (*grid)->handle(message, wParam, lParam);
      if (answer != 0) return answer;
    }
    return ws->CALLWINDOWPROC(*level, window, message, wParam, lParam);
  };
  *level = m_ws->SUBCLASSWINDOW(m_list, std::move(block), platform::MessageFilter::all());
  m_ws->SETTIMER(m_list, kBrowseRefreshTimer, kBrowseRefreshMilliseconds);
  m_hooked = true;
  platform::grid_registry().bind(m_list, std::make_shared<BrowseGridRows>(m_self));
}

void WBLISTBOX::redraw() {
  const GridModel& grid = model();
  m_ws->SENDMESSAGE(m_list, platform::LB_RESETCONTENT);
  for (const GridRow& row : grid.visible_rows()) {
    // The index LB_ADDSTRING returns attaches the row's record number to the new item.
    const std::int64_t index = m_ws->SENDMESSAGE(m_list, platform::LB_ADDSTRING, 0, Param::text(joined(row.cells)));
    m_ws->SENDMESSAGE(m_list, platform::LB_SETITEMDATA, index, static_cast<std::int64_t>(row.recno));
  }
  // ROWPOS counts from 1 and list indexes from 0; -1 clears the selection when there are no rows.
  m_ws->SENDMESSAGE(m_list, platform::LB_SETCURSEL, grid.visible_rows().empty() ? -1 : grid.ROWPOS - 1);
  // A negative NMAXREC is clamped to a range of 0.
  m_ws->SETSCROLLRANGE(m_list, platform::SB_VERT, 0, static_cast<int>(std::max(grid.NMAXREC, 0L)));
  m_ws->SETSCROLLPOS(m_list, platform::SB_VERT, static_cast<int>(grid.NCURREC));
  if (m_hooked) platform::grid_registry().changed(m_list);
}

void WBLISTBOX::sync_selection() {
  const std::int64_t selected = m_ws->SENDMESSAGE(m_list, platform::LB_GETCURSEL);
  if (selected < 0) return;
  // Converts the 0-based list index to the model's 1-based line; with nothing selected the grid is
  // left as it is.
  model().select_line(static_cast<int>(selected) + 1);
  redraw();
}

bool WBLISTBOX::copy_current_cell() {
  // current_column counts from 1; a column of 0 or less is read as the first one.
  const std::size_t column = static_cast<std::size_t>(std::max(current_column, 1) - 1);
  // NCRECNO 0 means there is no current record, so nothing is copied.
  if (column >= columns().size() || model().NCRECNO == 0) return false;
  const data::Value value = columns()[column].value();
  // Only text values are copied; any other kind shows an error box.
  if (!value.is_text()) {
    m_ws->MESSAGE_BOX("El dato debe ser tipo Caracter", "Error", platform::MB_OK | platform::MB_ICONSTOP);
    return false;
  }
  m_copied = value.text();
  search_list.push_back(m_copied);
  return true;
}

// Ids from kFirstDialogOption run CARGO's options in order, and the id right after the last option
// seeks. With three options, offsets 0 to 2 run them, +3 seeks the last copied text and +5 clears
// the list.
std::int64_t WBLISTBOX::handle_command(std::int64_t command) {
  const auto options = static_cast<std::int64_t>(CARGO.options.size());
  const std::int64_t search = kFirstDialogOption + options;
  if (command >= kFirstDialogOption && command < search) {
    const BrowseOption& option = CARGO.options[static_cast<std::size_t>(command - kFirstDialogOption)];
    if (option.action) option.action();
    return 1;
  }
  switch (command) {
    case kCopyCell: copy_current_cell(); return 1;
    case kClearSearchList: search_list.clear(); return 1;
    default: break;
  }
  if (command == search + 2) {  // Clear the search list, as offered after the searches.
    search_list.clear();
    return 1;
  }
  // With an empty search list the command falls through to the dialog's handler.
  if (command == search && !search_list.empty()) {
    model().seek(data::Value(search_list.back()));
    redraw();
    return 1;
  }
  // The dialog's handler sees commands before the export commands, so it can take them over.
  if (m_commands && m_commands(command)) return 1;
  if (command == kExportTable && !export_folder.empty()) {
    const data::Result<GridExport> written = export_grid_table(model(), export_folder);
    if (written) {
      m_ws->MESSAGE_BOX("Se exportaron " + std::to_string(written->rows) + " filas a " + written->file.string(),
                        "Exportar", platform::MB_OK | platform::MB_ICONINFORMATION);
    } else {
      m_ws->MESSAGE_BOX("No se pudo exportar la tabla: " + written.error().text, "Exportar",
                        platform::MB_OK | platform::MB_ICONSTOP);
    }
    return 1;
  }
  if (command == kExportSpreadsheet) {
    // FIXME: the spreadsheet writer is not in this program yet; the command stays in the menu.
    m_ws->MESSAGE_BOX("La exportación a hoja de cálculo todavía no está disponible.", "Exportar",
                      platform::MB_OK | platform::MB_ICONINFORMATION);
    return 1;
  }
  // 0 lets the subclass block hand the command to the previous procedure.
  return 0;
}

std::int64_t WBLISTBOX::handle_click(int x, int y) {
  // Columns are laid out left to right, each width() characters wide plus padding; a heading click
  // past the last column answers 1 without changing anything.
  if (y < kHeadingPixels) {
    int left = 0;
    for (std::size_t i = 0; i < columns().size(); ++i) {
      const int right = left + columns()[i].width() * kBrowseCharPixels + kBrowseCellPadding;
      if (x >= left && x < right) {
        current_column = static_cast<int>(i) + 1;
        click_heading(current_column);
        return 1;
      }
      left = right;
    }
    return 1;
  }
  int left = 0;
  for (std::size_t i = 0; i < columns().size(); ++i) {
    left += columns()[i].width() * kBrowseCharPixels + kBrowseCellPadding;
    if (x < left) {
      current_column = static_cast<int>(i) + 1;
      break;
    }
  }
  model().select_line((y - kHeadingPixels) / kLinePixels + 1);
  clear_search();
  redraw();
  return 1;
}

std::int64_t WBLISTBOX::handle_scroll(std::int64_t request, long position) {
  GridModel& grid = model();
  switch (request) {
    case kScrollLineUp: grid.skip(-1); break;
    case kScrollLineDown: grid.skip(1); break;
    case kScrollPageUp: grid.page_up(); break;
    case kScrollPageDown: grid.page_down(); break;
    case kScrollTop: grid.go_top(); break;
    case kScrollBottom: grid.go_bottom(); break;
    case kScrollThumbPosition:
    // The scroll bar's position counts from 0 and go_to_position from 1.
    case kScrollThumbTrack: grid.go_to_position(position + 1); break;
    // Unknown requests answer 0 and skip the redraw.
    default: return 0;
  }
  redraw();
  return 1;
}

std::int64_t WBLISTBOX::handle_key(int key) {
  GridModel& grid = model();
  switch (key) {
    case kKeyUp: grid.skip(-1); break;
    case kKeyDown: grid.skip(1); break;
    case kKeyPageUp: grid.page_up(); break;
    case kKeyPageDown: grid.page_down(); break;
    case kKeyHome: grid.go_top(); break;
    case kKeyEnd: grid.go_bottom(); break;
    // Space toggles the mark and returns before the search text is cleared or the list redrawn.
    case platform::VK_SPACE: toggle_mark(); return 1;
    default: return 0;
  }
  clear_search();
  redraw();
  return 1;
}

std::int64_t WBLISTBOX::handle(MessageId message, const Param& wParam, const Param& lParam) {
  switch (message) {
    case platform::WM_TIMER:
      if (wParam.number() == kBrowseRefreshTimer) {
        const bool is_due = is_refresh_on() && m_ws->ISWINDOW(m_dialog) && m_ws->ISWINDOWENABLED(m_dialog) &&
                            m_is_active && m_is_active() && is_enabled;
        // Posting runs the refresh later from the queue instead of inside WM_TIMER; the timer
        // message answers 1 even when no refresh is due.
        if (is_due) m_ws->POSTMESSAGE(m_list, kBrowseRefresh);
        return 1;
      }
      return 0;
    case kBrowseRefresh: REFRESHALL(); return 1;
    case kBrowseLoadFont:
      if (font_source) {
        // The current font stays when font_source gives none.
        if (std::optional<BrowseFont> loaded = font_source()) font = std::move(loaded);
      }
      redraw();
      return 1;
    // The command id is the low 16 bits of wParam.
    case platform::WM_COMMAND: return handle_command(wParam.number() & 0xFFFF);
    case platform::WM_KEYDOWN: return handle_key(static_cast<int>(wParam.number()));
    case platform::WM_CHAR: {
      const auto typed = wParam.number();
      // Only character codes 32 to 255 start a search, and only while searching is on; others go
      // to the previous procedure.
      if (typed < 32 || typed > 255 || !CARGO.is_search_on) return 0;
      incremental_search(static_cast<char>(typed));
      return 1;
    }
    case platform::WM_LBUTTONDOWN:
      // x is in the low word of lParam and y in the high word.
      return handle_click(static_cast<int>(platform::C4W_LOWORD(lParam.number())),
                          static_cast<int>(platform::C4W_HIWORD(lParam.number())));
    case platform::WM_VSCROLL:
      return handle_scroll(platform::C4W_LOWORD(wParam.number()), static_cast<long>(platform::C4W_HIWORD(wParam.number())));
    case kBrowseHeadingClick: return click_heading(static_cast<int>(wParam.number())) ? 1 : 0;
    case kBrowseScrollTo:
      model().go_to_position(wParam.number());
      redraw();
      return 1;
    case kBrowseRowCount: return model().row_count();
    case kBrowseGetRow: {
      const GridRow row = model().row(wParam.number());
      // The row's text is written only when lParam carries writable text; the record number is
      // returned either way.
      if (std::string* out = lParam.writable_text()) *out = joined(row.cells);
      return row.recno;
    }
    case kBrowseGetHeadings:
      if (std::string* out = lParam.writable_text()) *out = joined(model().headings());
      return 1;
    case kBrowseCurrentRow: return model().current_index();
    case platform::WM_DESTROY:
      m_ws->KILLTIMER(m_list, kBrowseRefreshTimer);
      return 0;
    // WM_NCDESTROY is the window's last message; clearing m_hooked keeps the destructor from
    // unbinding again or killing the timer.
    case platform::WM_NCDESTROY:
      platform::grid_registry().unbind(m_list);
      m_hooked = false;
      *m_self = nullptr;
      return 0;
    default: return 0;
  }
}

}  // namespace ui
