/*
 * Builds a table's compound index tags from its records: one new tag in cdx_create_tag, or every
 * existing tag in cdx_reindex. Each tag definition is compiled into a TagPlan holding its key and
 * FOR expressions and a sorted-run collector. collect reads all records, on one or two threads,
 * and adds each qualifying record's key to the collectors, which CdxIndex then writes into the
 * file. The index is afterwards reopened and attached as the table's production index. The table
 * is committed before anything is read, since records are read straight from the file.
 */
#include "data/xbase/cdx_table_builder.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cctype>
#include <optional>
#include <thread>
#include <vector>

#include "data/xbase/cdx_index.h"
#include "data/xbase/cdx_raw_key.h"
#include "data/xbase/cdx_record_source.h"
#include "data/xbase/cdx_table_index.h"
#include "data/xbase/cdx_table_order.h"
#include "data/xbase/expr_expression.h"
#include "data/xbase/unique_fd.h"

namespace data {
namespace {

// One tag being built: its definition, compiled expressions and collected entries.
struct TagPlan {
  CdxIndex::NewTag tag;
  std::optional<Expression> key;
  std::optional<Expression> condition;
  // Owned here; the NewTag's runs pointer is set to it only after collection, so the plan must
  // outlive the write.
  std::unique_ptr<CdxSortedRuns> entries;
  // Set only for character tags whose expression CdxRawKey could plan; empty means every key is
  // evaluated.
  std::optional<CdxRawKey> raw;
};

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

Result<TagPlan> plan_tag(const CdxTagDefinition& d, const FieldSource& fields) {
  // Tag names are upper-cased before validation, so "cust" and "CUST" name the same tag.
  const std::string name = upper(d.name);
  if (!CdxIndex::is_valid_tag_name(name)) return Error{-1, "invalid tag name \"" + d.name + "\""};
  auto key = Expression::compile(d.key_expression, fields);
  if (!key) return Error{-1, "tag " + name + ": key expression: " + key.error().text};
  TagPlan plan;
  plan.tag.name = name;
  CdxTagHeader& header = plan.tag.header;
  header.key_expression = d.key_expression;
  header.for_expression = d.for_expression;
  header.descending = d.descending;
  if (d.unique) header.options |= CdxTagHeader::kUnique;
  if (!d.for_expression.empty()) {
    auto condition = Expression::compile(d.for_expression, fields);
    if (!condition) return Error{-1, "tag " + name + ": FOR expression: " + condition.error().text};
    if (condition->result_kind() != ResultKind::Logical) return Error{-1, "tag " + name + ": FOR expression is not logical"};
    header.options |= CdxTagHeader::kHasFor;
    plan.condition = std::move(*condition);
  }
  // The key's result decides the tag's type and key length: text keys take the expression's width,
  // numbers and dates 8 bytes, logicals 1.
  switch (key->result_kind()) {
    case ResultKind::Text:
      plan.tag.type = CdxKeyType::Character;
      header.key_length = key->result_width();
      break;
    case ResultKind::Number:
      plan.tag.type = CdxKeyType::Numeric;
      header.key_length = 8;
      break;
    case ResultKind::Date:
      plan.tag.type = CdxKeyType::Date;
      header.key_length = 8;
      break;
    case ResultKind::Logical:
      plan.tag.type = CdxKeyType::Logical;
      header.key_length = 1;
      break;
  }
  // A text key outside 1 to kCdxMaxKeyLength bytes, say 250 bytes wide, is refused here.
  if (header.key_length < 1 || header.key_length > kCdxMaxKeyLength)
    return Error{-1, "tag " + name + ": key length " + std::to_string(header.key_length) + " (1 to 240 bytes)"};
  plan.key = std::move(*key);
  // The collector is sized for this key length; reindex replaces it when the stored length
  // differs.
  plan.entries = std::make_unique<CdxSortedRuns>(header.key_length, cdx_pad_byte(plan.tag.type), header.is_unique());
  return plan;
}

// Reads every record in large blocks, straight from the file, and adds each entry of the
// tags in `plans` to their runs.
Result<void> collect_some(DbfTable& table, std::span<TagPlan* const> plans, std::uint32_t count) {
  // Each call opens its own descriptor, and pread keeps no file position, so two threads can read
  // at once.
  const UniqueFd fd(::open(table.path().c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Error{-1, table.path().string() + ": cannot read"};
  const std::size_t length = table.header().record_length;
  const off_t start = table.header().header_length;
  CdxRecordSource source(table, upper(table.path().stem().string()));
  constexpr std::uint32_t kBlock = 2048;
  std::vector<std::byte> block(kBlock * length);
  std::string key;
  // Records are read 2048 at a time: with 100-byte records a block is 204,800 bytes, and 25,000
  // records take 13 reads.
  for (std::uint32_t first = 1; first <= count; first += kBlock) {
    const std::uint32_t n = std::min(kBlock, count - first + 1);
    const std::size_t bytes = n * length;
    std::size_t done = 0;
    // pread may return fewer bytes than asked; the loop resumes where it stopped, and zero or an
    // error means the file holds fewer records than counted.
    while (done < bytes) {
      const ssize_t got = ::pread(fd.get(), block.data() + done, bytes - done,
                                  start + static_cast<off_t>((first - 1) * length + done));
      if (got <= 0) return Error{-1, table.path().string() + ": records end before record " + std::to_string(count)};
      done += static_cast<std::size_t>(got);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::span<const std::byte> record = std::span<const std::byte>(block).subspan(i * length, length);
      source.set_record(record, first + i);
      for (TagPlan* plan : plans) {
        // Records failing the FOR condition add no entry; deleted records are not skipped here.
        if (plan->condition && !plan->condition->evaluate_logical(source)) continue;
        // The raw key is tried first; when it refuses, the expression is evaluated into the same
        // buffer.
        if (!plan->raw || !plan->raw->build(record, key))
          cdx_key_bytes(*plan->key, plan->tag.type, plan->tag.header.key_length, source, key);
        plan->entries->add(key, first + i);
      }
    }
  }
  // Consolidated only once every record has been added.
  for (TagPlan* plan : plans) plan->entries->consolidate();
  return {};
}

// Collects every tag's entries. With several tags a second thread takes half of them, so
// that a reindex uses both processors of the machine: each thread reads the table on its
// own and fills runs of its own tags only. Expressions and the table's field decoding
// are safe to use from two threads; nothing else is shared.
Result<void> collect(DbfTable& table, std::vector<TagPlan>& plans) {
  const std::uint32_t count = table.last_rec();
  for (TagPlan& plan : plans) {
    // Only character tags get a raw plan, since CdxRawKey makes character keys only.
    if (plan.tag.type == CdxKeyType::Character)
      plan.raw = CdxRawKey::plan(plan.tag.header.key_expression, table.header().fields, table.code_page(),
                                 plan.tag.header.key_length);
  }
  std::vector<TagPlan*> mine, theirs;
  // Tags alternate between threads: with five tags this thread takes 0, 2 and 4, the helper 1 and
  // 3.
  for (std::size_t i = 0; i < plans.size(); ++i) (i % 2 == 0 ? mine : theirs).push_back(&plans[i]);
  // A single tag, or a table under 10,000 records, is collected on this thread without a helper.
  if (theirs.empty() || count < 10000) {
    std::vector<TagPlan*> all;
    for (TagPlan& plan : plans) all.push_back(&plan);
    return collect_some(table, all, count);
  }
  Result<void> their_result;
  // The helper turns exceptions into its result, since one escaping a std::thread's function calls
  // std::terminate.
  std::thread helper([&] {
    try {
      their_result = collect_some(table, theirs, count);
    } catch (const std::exception& fault) {
      their_result = Error{-1, fault.what()};
    }
  });
  Result<void> my_result;
  try {
    my_result = collect_some(table, mine, count);
  } catch (...) {
    helper.join();
    throw;
  }
  helper.join();
  // When both fail, this thread's error is the one returned.
  if (!my_result) return my_result;
  return their_result;
}

// Opens the written file through the cache and hands it to the table as its production index.
Result<void> attach(DbfTable& table, const std::filesystem::path& path, CdxPageCache& cache) {
  auto index = CdxTableIndex::open_file(table, path, cache);
  if (!index) return index.error();
  return table.attach_production_index(std::move(*index));
}

Result<void> create_tag(DbfTable& table, CdxPageCache& cache, const CdxTagDefinition& definition) {
  if (Result<void> committed = table.commit(); !committed) return committed;
  const CdxRecordSource fields(table, upper(table.path().stem().string()));
  auto plan = plan_tag(definition, fields);
  if (!plan) return plan.error();
  std::vector<TagPlan> plans;
  plans.push_back(std::move(*plan));
  if (auto r = collect(table, plans); !r) return r;
  // Points into `plans`, which lives until add_tag has returned.
  plans.front().tag.runs = plans.front().entries.get();

  const std::filesystem::path path = CdxTableIndex::path_for(table.path());
  const CdxShare share = table.share() == Share::Shared ? CdxShare::Shared : CdxShare::Exclusive;
  // Adds the tag to the existing index file or creates one, opened in the table's share mode.
  auto index = std::filesystem::exists(path) ? CdxIndex::open(path.string(), cache, share, false)
                                             : CdxIndex::create(path.string(), cache, share);
  if (!index) return index.error();
  auto added = (*index)->add_tag(plans.front().tag);
  if (!added) return added.error();
  // The handle used for writing is dropped before attach opens the file again.
  index->reset();
  return attach(table, path, cache);
}

Result<void> reindex(DbfTable& table, CdxPageCache& cache) {
  if (Result<void> committed = table.commit(); !committed) return committed;
  const std::filesystem::path path = CdxTableIndex::path_for(table.path());
  if (!std::filesystem::exists(path)) return Error{-1, table.path().filename().string() + " has no index file"};
  const CdxShare share = table.share() == Share::Shared ? CdxShare::Shared : CdxShare::Exclusive;
  auto index = CdxIndex::open(path.string(), cache, share, false);
  if (!index) return index.error();
  const CdxRecordSource fields(table, upper(table.path().stem().string()));
  std::vector<TagPlan> plans;
  for (std::size_t i = 0; i < (*index)->tag_count(); ++i) {
    const CdxTag& tag = (*index)->tag(i);
    // Each stored tag is planned again from its own name, expressions, direction and uniqueness.
    CdxTagDefinition d{tag.name(), tag.header().key_expression, tag.header().for_expression,
                       tag.header().descending, tag.header().is_unique()};
    auto plan = plan_tag(d, fields);
    // Errors carry the index file's name.
    if (!plan) return Error{-1, (*index)->file().name() + ", " + plan.error().text};
    // The tag keeps the key length and options the program that made it chose.
    plan->tag.header.options = tag.header().options;
    // A character tag stored with another length keeps it, with a collector rebuilt to match: a
    // 20-byte tag whose expression now gives 30 bytes stays 20, its keys cut to fit.
    if (plan->tag.type == CdxKeyType::Character && plan->tag.header.key_length != tag.key_length()) {
      plan->tag.header.key_length = tag.key_length();
      plan->entries =
          std::make_unique<CdxSortedRuns>(tag.key_length(), cdx_pad_byte(plan->tag.type), tag.header().is_unique());
    }
    plans.push_back(std::move(*plan));
  }
  // Every cached page of the file is stale once it is rewritten: its memory goes to the
  // entries instead.
  (*index)->file().forget_cached_pages();
  ::malloc_trim(0);
  if (auto r = collect(table, plans); !r) return r;
  std::vector<CdxIndex::NewTag> tags;
  for (TagPlan& plan : plans) {
    plan.tag.runs = plan.entries.get();
    tags.push_back(plan.tag);
  }
  // The file is rewritten with every tag at once, their runs still owned by `plans`.
  if (auto r = (*index)->rewrite(tags); !r) return r;
  index->reset();
  return attach(table, path, cache);
}

}  // namespace

// The entries of a build take tens of megabytes in many pieces, freed at its end; the
// allocator would keep most of them for the process otherwise.
Result<void> cdx_create_tag(DbfTable& table, CdxPageCache& cache, const CdxTagDefinition& definition) {
  Result<void> created = create_tag(table, cache, definition);
  ::malloc_trim(0);
  return created;
}

Result<void> cdx_reindex(DbfTable& table, CdxPageCache& cache) {
  Result<void> rebuilt = reindex(table, cache);
  ::malloc_trim(0);
  return rebuilt;
}

}  // namespace data
