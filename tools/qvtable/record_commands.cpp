// qvtable append, replace, delete and lock: one record at a time, under its lock.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "command.h"
#include "data/xbase/expr_expression.h"
#include "data/xbase/file_lock.h"
#include "data/xbase/table_field_source.h"
#include "data/xbase/unique_fd.h"

namespace qvtable {
namespace {

// Positions on `recno` and takes its lock, or reports why not.
int lock_for_change(data::DbfTable& table, std::uint32_t recno) {
  // Checking against last_rec first lets the message state how many records exist.
  if (recno > table.last_rec()) {
    return fail(kDataProblem, "record " + std::to_string(recno) + " does not exist (the table has " +
                                  std::to_string(table.last_rec()) + ")");
  }
  if (data::Result<void> moved = table.go_to(recno); !moved) return fail(kDataProblem, moved.error().text);
  // A false result is taken to mean another program holds this record's lock, so no field is
  // changed.
  if (!table.lock_current()) {
    return fail(kDataProblem, "record " + std::to_string(recno) + " is locked by another program");
  }
  return kOk;
}

// Releases the lock before closing and reports the first of the two steps that fails. Each change
// command ends here only after all its edits succeeded.
int finish(data::DbfTable& table) {
  if (data::Result<void> unlocked = table.unlock(); !unlocked) return fail(kDataProblem, unlocked.error().text);
  if (data::Result<void> closed = table.close(); !closed) return fail(kDataProblem, closed.error().text);
  return kOk;
}

// Appends as the other programs' drivers do: while another program holds the append lock
// it tries again every 100 ms, for `--wait SECONDS` (5 unless given), then gives up with
// the reason.
int run_append(std::span<const std::string> arguments) {
  const Command self = record_commands()[0];  // A copy: the list is a temporary.
  std::vector<std::string> assignments;
  std::uint32_t wait_seconds = 5;
  // Every argument after FILE that is not --wait, or the number after it, is an assignment, so
  // --wait may appear anywhere. parse_recno gives 0 for unreadable text, so a real 0 is told apart
  // by its text.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != "--wait") {
      assignments.push_back(arguments[i]);
      continue;
    }
    if (i + 1 >= arguments.size()) return usage_error(self);
    wait_seconds = parse_recno(arguments[++i]);
    if (wait_seconds == 0 && arguments[i] != "0") return usage_error(self);
  }
  if (arguments.empty()) return usage_error(self);
  auto table = open_for_tool(arguments[0], data::Access::ReadWrite);
  if (!table) return kDataProblem;
  // With the default of 5 seconds and a pause of 100 ms this allows about fifty tries; a wait of 0
  // still tries once.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  for (;;) {
    data::Result<void> appended = table->append();
    if (appended) break;
    // Only a Locked error is retried. Any other failure, or a Locked one after the deadline, is
    // printed and ends the command.
    if (!data::has_code(appended.error(), data::TableErrorCode::Locked) || std::chrono::steady_clock::now() >= give_up)
      return fail(kDataProblem, appended.error().text);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Fields are filled on the new record while it is current.
  if (const int code = assign_fields(*table, assignments); code != kOk) return code;
  // The new record's number is read before finish closes the table, then printed on standard
  // output.
  const std::uint32_t recno = table->rec_no();
  if (const int code = finish(*table); code != kOk) return code;
  std::cout << recno << std::endl;
  return kOk;
}

int run_replace(std::span<const std::string> arguments) {
  // At least one NAME=value must follow FILE and RECNO. A missing, zero or unreadable RECNO makes
  // recno 0 and a usage error.
  const std::uint32_t recno = arguments.size() >= 3 ? parse_recno(arguments[1]) : 0;
  if (recno == 0) return usage_error(record_commands()[1]);
  auto table = open_for_tool(arguments[0], data::Access::ReadWrite);
  if (!table) return kDataProblem;
  if (const int code = lock_for_change(*table, recno); code != kOk) return code;
  if (const int code = assign_fields(*table, arguments.subspan(2)); code != kOk) return code;
  return finish(*table);
}

int run_delete(std::span<const std::string> arguments) {
  // Exactly FILE and RECNO are accepted; anything else, or a RECNO of 0, is a usage error.
  const std::uint32_t recno = arguments.size() == 2 ? parse_recno(arguments[1]) : 0;
  if (recno == 0) return usage_error(record_commands()[2]);
  auto table = open_for_tool(arguments[0], data::Access::ReadWrite);
  if (!table) return kDataProblem;
  if (const int code = lock_for_change(*table, recno); code != kOk) return code;
  if (data::Result<void> deleted = table->delete_record(); !deleted) return fail(kDataProblem, deleted.error().text);
  return finish(*table);
}

// Holds a record lock (or, for record 0, the append lock) for SECONDS, so other programs
// and tests can watch it. Prints "locked" once the lock is held.
int run_lock(std::span<const std::string> arguments) {
  const Command self = record_commands()[3];  // A copy: the list is a temporary.
  if (arguments.size() != 3) return usage_error(self);
  // The text "0" selects the append lock, because parse_recno also returns 0 for unreadable text.
  // SECONDS may be 0 only when written as "0".
  const bool is_header = arguments[1] == "0";
  const std::uint32_t recno = parse_recno(arguments[1]);
  const std::uint32_t seconds = arguments[2] == "0" ? 0 : parse_recno(arguments[2]);
  if ((!is_header && recno == 0) || (seconds == 0 && arguments[2] != "0")) return usage_error(self);
  auto table = open_for_tool(arguments[0], data::Access::ReadWrite);
  if (!table) return kDataProblem;
  data::UniqueFd header_holder;
  if (is_header) {
    // A second descriptor on the same file carries the one-byte exclusive lock at the table's
    // append offset. header_holder lives until the function returns, so the lock lasts through the
    // sleep.
    header_holder = data::UniqueFd(::open(arguments[0].c_str(), O_RDWR | O_CLOEXEC));
    if (!header_holder ||
        !data::lock_bytes(header_holder.get(), table->lock_offsets().append(), 1, data::LockKind::Exclusive)) {
      return fail(kDataProblem, "the append lock is held by another program");
    }
  } else if (const int code = lock_for_change(*table, recno); code != kOk) {
    return code;
  }
  // endl flushes this before the sleep, so a watcher reading standard output knows the lock is
  // already held.
  std::cout << "locked" << std::endl;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return finish(*table);
}

// Evaluates an xBase expression on one record and prints its value: text as it is, numbers
// with the decimals the expression carries, dates as YYYY-MM-DD, logicals as T or F.
int run_eval(std::span<const std::string> arguments) {
  const std::uint32_t recno = arguments.size() == 3 ? parse_recno(arguments[1]) : 0;
  if (recno == 0) return usage_error(record_commands()[4]);
  // Opened read-only and without a record lock, since evaluation only reads the current record.
  auto table = open_for_tool(arguments[0], data::Access::ReadOnly);
  if (!table) return kDataProblem;
  if (recno > table->last_rec()) {
    return fail(kDataProblem, "record " + std::to_string(recno) + " does not exist (the table has " +
                                  std::to_string(table->last_rec()) + ")");
  }
  if (data::Result<void> moved = table->go_to(recno); !moved) return fail(kDataProblem, moved.error().text);
  // The same field source serves compiling and evaluating, so field names resolve against this
  // table at the record moved to above.
  const data::TableFieldSource fields(*table);
  data::Result<data::Expression> expression = data::Expression::compile(arguments[2], fields);
  if (!expression) return fail(kDataProblem, expression.error().text);
  const data::Value value = expression->evaluate(fields);
  switch (value.kind()) {
    case data::Value::Kind::Number: {
      char buffer[64];
      // The decimals come from the compiled expression, so a value of 3.5 with two result decimals
      // prints as 3.50.
      std::snprintf(buffer, sizeof buffer, "%.*f", expression->result_decimals(), value.number());
      std::cout << buffer << '\n';
      break;
    }
    case data::Value::Kind::Date: {
      const std::string s = data::DTOS(value.date());
      // The eight characters from DTOS are split 4-2-2 with hyphens between; a blank date prints
      // an empty line.
      std::cout << (value.date().is_blank() ? "" : s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2)) << '\n';
      break;
    }
    case data::Value::Kind::Logical: std::cout << (value.logical() ? "T" : "F") << '\n'; break;
    default: std::cout << value.text() << '\n'; break;
  }
  return kOk;
}

}  // namespace

// The order is relied on: the run functions fetch their own usage by index, from append at 0
// through eval at 4.
std::vector<Command> record_commands() {
  return {
      {"append", "FILE [NAME=value ...] [--wait SECONDS]", run_append},
      {"replace", "FILE RECNO NAME=value ...", run_replace},
      {"delete", "FILE RECNO", run_delete},
      {"lock", "FILE RECNO SECONDS   (RECNO 0 holds the append lock)", run_lock},
      {"eval", "FILE RECNO EXPRESSION", run_eval},
  };
}

}  // namespace qvtable
