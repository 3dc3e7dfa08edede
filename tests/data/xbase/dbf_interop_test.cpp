// Tables this engine writes must read the same in an independent DBF reader (python3-dbf).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "data/xbase/dbf_table.h"
#include "support/dbf_test_folder.h"

namespace data {
namespace {

// An absolute path, so the test does not depend on PATH; when the file is absent the test is
// skipped.
constexpr const char* kPython = "/usr/bin/python3";

// Runs a Python script on `table` and returns what it printed, or "" when it failed.
std::string run_reader(const std::filesystem::path& folder, const std::filesystem::path& table) {
  const std::filesystem::path script = folder / "read.py";
  // The script prints the code page name, the structure joined by ';', then one line per record:
  // '*' or '-' for the deletion flag, then each value with strings right-trimmed and None as an
  // empty cell; CR and LF are escaped so a memo with line breaks stays on one line.
  std::ofstream(script) << R"(import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(t.codepage.name if hasattr(t.codepage, 'name') else t.codepage)
print(';'.join(t.structure()))
for r in t:
    cells = ['*' if dbf.is_deleted(r) else '-']
    for name in t.field_names:
        v = r[name]
        cells.append('' if v is None else (v.rstrip() if isinstance(v, str) else str(v)))
    print('|'.join(cells).replace('\r', '\\r').replace('\n', '\\n'))
)";
  // Standard error is merged into the output, so a Python failure such as a missing dbf module
  // shows up in the final mismatch.
  const std::string command = std::string(kPython) + " " + script.string() + " " + table.string() + " 2>&1";
  // pclose as the deleter closes the pipe and waits for Python on every return.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

TEST(DbfInterop, AnIndependentReaderSeesTheSameStructureAndValues) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << "no python3";
  testing::TestFolder folder;
  const std::filesystem::path path = folder / "HUESPED.DBF";
  {
    TableCreateOptions shared;
    // Shared, so each put needs the record locked: append locks the new record, and unlock writes
    // it and lets go.
    shared.share = Share::Shared;
    Result<std::unique_ptr<DbfTable>> created = DbfTable::create(
        path, {{"NOMBRE", 'C', 20, 0}, {"LLEGADA", 'D', 8, 0}, {"MONTO", 'N', 12, 2}, {"TASA", 'F', 10, 4},
               {"ACTIVO", 'L', 1, 0}, {"NOTA", 'M', 10, 0}},
        shared);
    ASSERT_TRUE(created) << created.error().text;
    DbfTable& table = **created;
    struct Row {
      const char* nombre;
      Date llegada;
      double monto, tasa;
      bool activo;
      std::string nota;
      bool deleted;
    };
    const Row rows[] = {
        {"Peña Núñez", Date::from_ymd(2026, 12, 11), -1234.5, 0.125, true, "Habitación con vista\r\nsegunda línea",
         false},
        {"Begoña Agüero", Date::from_ymd(1999, 12, 31), 0, 3.1416, false, std::string(700, 'x'), true},
        {"", Date{}, 123456789.12, -1, true, "", false},
    };
    for (const Row& row : rows) {
      ASSERT_TRUE(table.append());
      ASSERT_TRUE(table.put("NOMBRE", row.nombre));
      ASSERT_TRUE(table.put("LLEGADA", row.llegada));
      ASSERT_TRUE(table.put("MONTO", row.monto));
      ASSERT_TRUE(table.put("TASA", row.tasa));
      ASSERT_TRUE(table.put("ACTIVO", row.activo));
      ASSERT_TRUE(table.put("NOTA", row.nota));
      if (row.deleted) {
        ASSERT_TRUE(table.delete_record());
      }
      ASSERT_TRUE(table.unlock());
    }
    // A memo rewritten shorter and another longer, so reuse and moves are read back too.
    ASSERT_TRUE(table.go_to(1));
    ASSERT_TRUE(table.lock_current());
    ASSERT_TRUE(table.put("NOTA", "corta"));
    ASSERT_TRUE(table.go_to(3));
    ASSERT_TRUE(table.lock_current());
    ASSERT_TRUE(table.put("NOTA", std::string(150, 'y') + "ñ"));
    // Closing before the reader runs puts row 3's memo change in the file, since no unlock
    // followed that put.
    ASSERT_TRUE(table.close());
  }
  // The reader lists names in lower case, shows N and F values as Python floats (0 as 0.0), prints
  // the deleted row 2 with its '*', and gives empty cells for row 3's blank name and date.
  const std::string expected =
      "cp1252\n"
      "nombre C(20);llegada D;monto N(12,2);tasa F(10,4);activo L;nota M\n"
      "-|Peña Núñez|2026-12-11|-1234.5|0.125|True|corta\n"
      "*|Begoña Agüero|1999-12-31|0.0|3.1416|False|" + std::string(700, 'x') + "\n"
      "-|||123456789.12|-1.0|True|" + std::string(150, 'y') + "ñ\n";
  EXPECT_EQ(run_reader(folder.path(), path), expected);
}

}  // namespace
}  // namespace data
