/*
 * Adds list-box selection to the shared item list. Single-selection boxes use the current item;
 * multiple or extended ones use per-item LB_GETSEL and LB_SETSEL. Positions are 1-based and become
 * 0-based control indexes. Out-of-range positions, and an unbound control, are ignored. Cargo
 * lookups use POS_CARGO, where 0 means not found, and read the store at the same position.
 */
#include "ui/control_clistbox.h"

#include "base/text.h"

namespace ui {

using namespace platform;

bool CListBox::is_multiple() const {
  const auto style = static_cast<Style>(ws().GETWINDOWLONG(hWnd(), GWL_STYLE));
  // The style is read from the window on each call rather than cached.
  return style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
}

bool CListBox::ISSELECTED(std::size_t position) const {
  if (!hWnd() || position == 0 || position > RecCount()) return false;
  if (!is_multiple()) return Position() == position;
  return ws().SENDMESSAGE(hWnd(), LB_GETSEL, static_cast<std::int64_t>(position - 1)) > 0;
}

void CListBox::SELECTITEM(std::size_t position, bool selected) const {
  if (!hWnd() || position == 0 || position > RecCount()) return;
  if (is_multiple()) {
    // LB_SETSEL takes the flag first and the 0-based index second.
    ws().SENDMESSAGE(hWnd(), LB_SETSEL, selected ? 1 : 0, static_cast<std::int64_t>(position - 1));
  } else if (selected) {
    _Position(position);
  } else if (Position() == position) {
    DESELECT();
  }
}

bool CListBox::SELECTCARGO(const data::Value& cargo, bool selected) const {
  const std::size_t position = POS_CARGO(cargo);
  if (position) SELECTITEM(position, selected);
  return position != 0;
}

data::ValueList CListBox::GetCargos() const {
  data::ValueList cargos;
  for (std::size_t position = 1; position <= RecCount(); ++position) {
    if (ISSELECTED(position)) cargos.push_back(bItems.GET(position));
  }
  return cargos;
}

std::vector<std::pair<std::size_t, data::Value>> CListBox::GetBCargos() const {
  std::vector<std::pair<std::size_t, data::Value>> cargos;
  for (std::size_t position = 1; position <= RecCount(); ++position) {
    if (ISSELECTED(position)) cargos.emplace_back(position, bItems.GET(position));
  }
  return cargos;
}

std::string CListBox::GetInfoCargo(const data::Value& cargo) const {
  const std::size_t position = POS_CARGO(cargo);
  return position ? aItems.GET(position).text() : std::string();
}

void CListBox::SET_TEXT(std::size_t position, std::string_view text) {
  if (!hWnd() || position == 0 || position > RecCount()) return;
  const std::string trimmed = data::RTRIM(text);
  // The control's text is replaced by deleting and reinserting at the same index. The selection is
  // noted first and reapplied afterwards.
  const bool was_selected = ISSELECTED(position);
  const auto index = static_cast<std::int64_t>(position - 1);
  ws().SENDMESSAGE(hWnd(), LB_DELETESTRING, index);
  ws().SENDMESSAGE(hWnd(), LB_INSERTSTRING, index, Param::text(trimmed));
  // Only the text store changes; the cargo at this position is kept.
  aItems.PUT(position, data::Value(trimmed));
  if (was_selected) SELECTITEM(position);
}

}  // namespace ui
