/*
 * Builds LocalTable objects by opening or creating the engine's DbfTable and wrapping it, passing
 * each engine failure through unchanged. It also turns the table's controlling order into a
 * LocalOrderScope for a grid.
 */
#include "data/local_table.h"

#include "data/local_order_scope.h"

namespace data {

Result<std::unique_ptr<LocalTable>> LocalTable::open(const std::filesystem::path& path,
                                                     const TableOpenOptions& options) {
  Result<std::unique_ptr<DbfTable>> table = DbfTable::open(path, options);
  if (!table) return table.error();
  return std::make_unique<LocalTable>(std::move(*table));
}

Result<std::unique_ptr<LocalTable>> LocalTable::create(const std::filesystem::path& path,
                                                       const TableStructure& structure,
                                                       const TableCreateOptions& options) {
  Result<std::unique_ptr<DbfTable>> table = DbfTable::create(path, structure, options);
  if (!table) return table.error();
  return std::make_unique<LocalTable>(std::move(*table));
}

FieldSpec LocalTable::field(int pos) const {
  const DbfField& field = m_table->field(pos);
  return FieldSpec{field.name, field.type, field.width, field.decimals};
}

std::string LocalTable::order_name() const {
  const TableOrder* order = m_table->controlling_order();
  return order ? order->name() : std::string();
}

Result<std::unique_ptr<OrderScope>> LocalTable::order_scope(const Value& top, const Value& bottom,
                                                            std::string_view alias) {
  // Every tag of a production index here is a CDX tag; anything else is walked in physical order.
  auto* order = dynamic_cast<CdxTableOrder*>(m_table->controlling_order());
  // Having no controlling order, or one that is not a CdxTableOrder, gives a null scope rather
  // than an error, so callers must test the pointer before using it.
  if (!order) return std::unique_ptr<OrderScope>();
  // The scope keeps references to this table's DbfTable and order, so it must not outlive this
  // LocalTable.
  Result<std::unique_ptr<LocalOrderScope>> scope = LocalOrderScope::make(*m_table, *order, top, bottom, alias);
  if (!scope) return scope.error();
  return std::unique_ptr<OrderScope>(std::move(*scope));
}

}  // namespace data
