#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/server/pg_connection.h"
#include "data/server/server_catalogue.h"
#include "data/server/server_row.h"
#include "data/server/server_session.h"
#include "data/table.h"
#include "data/xbase/cdx_key.h"
#include "data/xbase/expr_expression.h"

namespace data {

// A suite table kept on the database server, navigated as a DBF table with its production index
// is: the same row numbers, deleted rows hidden, every tag walked in the order of its key bytes
// (computed by the same expression evaluator as the CDX keys, compared byte for byte, FOR tags
// and descending tags included), and the same put, commit and lock rules.
//
// Moves read rows in batches ahead of the pointer (up to the session's read-ahead), so a walk in
// any order costs one query per batch. A batch is dropped by every change, lock, seek and jump,
// and skip(0) re-reads the row. Each row change is one statement, so it reaches the server whole
// or not at all. Record and file locks are the session's advisory locks on the table. Not
// thread-safe.
class ServerTable final : public Table {
 public:
  // Opens table `name` of the session. Fails with TableErrorCode::NotFound when the server has no
  // such table, Busy when another program holds it in a conflicting mode, Io when the server
  // cannot be reached or refuses a statement (the message says why).
  // Requires: `session` outlives the table.
  static Result<std::unique_ptr<ServerTable>> open(ServerSession& session, std::string_view name,
                                                   const TableOpenOptions& options = {});

  ~ServerTable() override;

  Result<void> close() override;

  const std::filesystem::path& path() const override { return m_path; }
  Share share() const override { return m_options.share; }
  bool is_read_only() const override { return m_options.access == Access::ReadOnly; }
  int field_count() const override { return static_cast<int>(m_fields.size()); }
  int field_pos(std::string_view name) const override;
  FieldSpec field(int pos) const override;
  TableStructure structure() const override { return m_definition.fields; }
  const ServerTableDefinition& definition() const { return m_definition; }
  CodePage code_page() const { return m_definition.code_page; }

  std::uint32_t rec_no() const override { return m_recno; }
  std::uint32_t last_rec() override;
  bool eof() const override { return m_eof; }
  bool bof() const override { return m_bof; }
  bool found() const override { return m_found; }
  bool deleted() const override;
  Result<void> go_to(std::uint32_t recno) override;
  Result<void> go_top() override;
  Result<void> go_bottom() override;
  Result<void> skip(long count = 1) override;
  Result<bool> seek(const Value& key, SeekMode mode = SeekMode::Exact) override;

  Result<void> set_order(std::string_view tag) override;
  std::string order_name() const override;
  Result<std::unique_ptr<OrderScope>> order_scope(const Value& top, const Value& bottom,
                                                  std::string_view alias) override;

  Value get(int pos) const override;
  Value get(std::string_view name) const override;
  Result<void> put(int pos, const Value& value) override;
  Result<void> put(std::string_view name, const Value& value) override;

  Result<void> append() override;
  Result<void> delete_record() override;
  Result<void> recall() override;
  Result<void> commit() override;
  void discard_changes() override;
  Result<void> flush() override { return commit(); }

  bool lock_record(std::uint32_t recno) override;
  bool lock_current() override { return lock_record(m_recno); }
  bool lock_file() override;
  bool is_locked(std::uint32_t recno) const override;
  Result<void> unlock() override;

  // ---- Moving a site ----
  // The fields as a ServerRecord lays them out.
  const std::vector<DbfField>& record_fields() const { return m_fields; }
  const ServerRecord& blank_record() const { return m_blank; }
  // Fills the table, which must be empty and open exclusively, with rows numbered 1, 2, … in the
  // order `next` gives them (it fills the record and returns false when there is none left); the
  // tags' keys are computed as commits compute them. One COPY: every row or none. Returns the
  // number of rows.
  Result<std::uint32_t> load_rows(const std::function<Result<bool>(ServerRecord& record)>& next);

  // ---- For the order scope of a grid ----
  struct Tag {
    ServerTagDefinition definition;
    Expression key;
    std::optional<Expression> condition;
    CdxKeyType type = CdxKeyType::Character;
    int key_length = 0;
    std::string column;  // Quoted.
  };
  ServerSession& session() { return m_session; }
  const Tag* controlling_tag() const { return m_order; }
  const std::string& sql_table() const { return m_sql_table; }
  // The current row's key bytes in the controlling tag, whether or not it has an entry.
  std::string current_key() const;

 private:
  enum class Direction { Up, Down };  // In stored key order (ascending keys / record numbers).
  struct Token {
    explicit Token() = default;
  };

 public:
  ServerTable(Token, ServerSession& session, ServerTableDefinition definition, TableOpenOptions options);

 private:
  Result<void> compile_tags();
  // Runs a navigation query and lands on its first row (or the phantom row when it has none).
  Result<std::shared_ptr<PgRows>> query(const std::string& kind, const std::string& where,
                                         const std::string& order_by, std::vector<PgParam> params, int limit);
  // Takes `rows` as the batch read in `direction` and lands on its first row.
  void take_batch(std::shared_ptr<PgRows> rows, Direction direction, int limit);
  Result<void> reload_current();
  // Moves one row in the stored order, from the batch when it holds the next row.
  Result<bool> step(Direction direction);
  Result<std::shared_ptr<PgRows>> query_after(Direction direction, int limit);
  Result<std::shared_ptr<PgRows>> query_edge(Direction direction, int limit);
  void land(int row);
  void set_phantom(bool bof);
  void ensure_loaded() const;
  void drop_batch() { m_batch.reset(); }
  Direction forward() const;
  Result<void> check_change_allowed() const;
  void prepare_change();
  std::string select_list() const;
  std::string key_of(const Tag& tag, const ServerRecord& record, std::uint32_t recno, bool* in_order) const;
  Error server_error(const Error& error, std::string_view doing) const;
  void release_record_lock();

  ServerSession& m_session;
  ServerTableDefinition m_definition;
  TableOpenOptions m_options;
  std::filesystem::path m_path;
  std::string m_sql_table;
  std::int32_t m_lock_space = 0;
  std::vector<DbfField> m_fields;
  std::size_t m_record_length = 1;
  std::vector<Tag> m_tags;
  const Tag* m_order = nullptr;
  mutable ServerRecordSource m_source;
  bool m_open = true;

  // The batch read ahead and the row of it the pointer is on; the row's bytes are decoded when
  // something reads them.
  std::shared_ptr<PgRows> m_batch;
  int m_batch_row = 0;
  Direction m_batch_direction = Direction::Up;
  int m_batch_size = 0;
  bool m_batch_complete = false;  // The query returned fewer rows than asked: nothing lies beyond.
  mutable bool m_loaded = true;

  mutable ServerRecord m_record;
  ServerRecord m_before;
  ServerRecord m_blank;
  std::string m_key;  // The current row's key in the controlling tag as stored.
  bool m_key_known = false;
  std::uint32_t m_recno = 1;
  bool m_eof = true;
  bool m_bof = true;
  bool m_found = false;
  bool m_dirty = false;
  bool m_is_new = false;

  std::uint32_t m_last_rec = 0;  // The row count as last read.

  std::uint32_t m_locked_record = 0;
  bool m_file_locked = false;
};

}  // namespace data
