/*
 * Keeps two BIG_ARRAY stores, the texts and the cargo, aligned with the control's own items. Adds
 * and deletes go to the control first, then to both stores at the matching 1-based position.
 * Message ids come from ItemListMessages, so the same code drives combo boxes and list boxes.
 * Selection lives only in the control and is read back on each call. Lookups scan the stores, then
 * move the control's selection.
 */
#include "ui/control_item_list.h"

#include <algorithm>

#include "base/text.h"

namespace ui {

using namespace platform;

void ItemListControl::on_bound() {
  // A bound resource item starts empty; whatever it held is not in the stores.
  aItems.ZAP();
  bItems.ZAP();
  if (hWnd()) ws().SENDMESSAGE(hWnd(), m_messages.reset);
}

std::int64_t ItemListControl::Add(std::string_view text, std::size_t position, data::Value cargo) {
  if (!hWnd()) return -1;
  const std::string trimmed = data::RTRIM(text);
  std::int64_t index = -1;
  // Position 0 or past the end lets the control place the text, which a sorted control may put
  // anywhere. The stores then insert at the index the control reports, so they stay aligned.
  if (position == 0 || position > aItems.BLEN() + 1) {
    index = ws().SENDMESSAGE(hWnd(), m_messages.add, 0, Param::text(trimmed));
  } else {
    index = ws().SENDMESSAGE(hWnd(), m_messages.insert, static_cast<std::int64_t>(position - 1), Param::text(trimmed));
  }
  // A negative index means the control refused the item, and the stores are left untouched.
  if (index < 0) return index;
  const auto at = static_cast<std::size_t>(index) + 1;
  aItems.BAINS(at, data::Value(trimmed));
  bItems.BAINS(at, std::move(cargo));
  return index;
}

std::size_t ItemListControl::Position() const {
  if (!hWnd()) return 0;
  const std::int64_t current = ws().SENDMESSAGE(hWnd(), m_messages.get_current);
  // A negative index means no selection and maps to 0. For example, index 4 maps to position 5.
  return current < 0 ? 0 : static_cast<std::size_t>(current) + 1;
}

void ItemListControl::_Position(std::size_t position) const {
  if (!hWnd() || position == 0 || position > RecCount()) return;
  ws().SENDMESSAGE(hWnd(), m_messages.set_current, static_cast<std::int64_t>(position - 1));
}

std::string ItemListControl::CurItem() const {
  const std::size_t position = Position();
  return position ? aItems.GET(position).text() : std::string();
}

data::Value ItemListControl::CurCargo() const {
  const std::size_t position = Position();
  return position ? bItems.GET(position) : data::Value();
}

void ItemListControl::Skip(std::int64_t count) const {
  if (RecCount() == 0) return;
  const auto target = static_cast<std::int64_t>(Position()) + count;
  // Example: at position 3 of 5, Skip(10) clamps 13 to 5 and Skip(-10) clamps -7 to 1. With no
  // selection the count starts from 0, so Skip(1) selects item 1.
  _Position(static_cast<std::size_t>(std::clamp<std::int64_t>(target, 1, static_cast<std::int64_t>(RecCount()))));
}

bool ItemListControl::Seek(std::string_view text) const {
  for (std::size_t position = 1; position <= RecCount(); ++position) {
    // Compares with xbase_equals, and the first match in position order wins.
    if (data::xbase_equals(aItems.GET(position).text(), text)) {
      _Position(position);
      return true;
    }
  }
  return false;
}

bool ItemListControl::SeekCargo(const data::Value& cargo) const {
  const std::size_t position = bItems.BSEEK(cargo);
  if (position) _Position(position);
  return position != 0;
}

void ItemListControl::Delete() {
  const std::size_t position = Position();
  if (!position) return;
  // The same position is removed from the control and from both stores, so they stay aligned.
  ws().SENDMESSAGE(hWnd(), m_messages.remove, static_cast<std::int64_t>(position - 1));
  aItems.BADEL(position);
  bItems.BADEL(position);
}

void ItemListControl::CLEAR() {
  if (hWnd()) ws().SENDMESSAGE(hWnd(), m_messages.reset);
  aItems.ZAP();
  bItems.ZAP();
}

void ItemListControl::DESELECT() const {
  // An index of -1 clears the current item.
  if (hWnd()) ws().SENDMESSAGE(hWnd(), m_messages.set_current, -1);
}

data::ValueList ItemListControl::GET_CARGOS() const {
  data::ValueList cargos;
  // Answers every cargo in position order, whether selected or not.
  cargos.reserve(bItems.BLEN());
  for (std::size_t position = 1; position <= bItems.BLEN(); ++position) cargos.push_back(bItems.GET(position));
  return cargos;
}

}  // namespace ui
