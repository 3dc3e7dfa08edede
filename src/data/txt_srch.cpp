/*
 * Keeps a word index of document texts in the TXT_SRCH table: each row ties one word of at least
 * three characters to a business, a table and a document. ADD_TEXTO adds a row for each word not
 * yet indexed, reusing rows marked free before it appends new ones. DEL_TEXTO marks matching rows
 * free instead of deleting them. Both seek in the TXT_SRCH4 order with keys built by key_of, and
 * write each row under its record lock. start_text_search loads the F_TXT_S registrations into the
 * session and registers the new object there; AXIT, run by the destructor, unregisters it.
 */
#include "data/txt_srch.h"

#include "data/program_folder.h"
#include "data/record_change.h"
#include "base/text.h"
#include "data/use_table.h"

namespace data {
namespace {

// The NEGOCIO value that marks a row free; a freed row keeps its other fields, and take_free_row
// seeks this value to reuse the row.
const std::string kFreeRow(15, 'X');
constexpr int kWordWidth = 50;  // T_ITEM; a longer word is stored cut, so it is sought cut too.

}  // namespace

// Splits the upper-cased text at single blanks; runs of blanks give empty pieces, which the length
// test drops along with one- and two-character words. For example, "el gran  perro" gives GRAN and
// PERRO. Repeated words stay in the list, and ADD_TEXTO skips them by seeking.
std::vector<std::string> index_words(std::string_view text) {
  std::vector<std::string> words;
  std::string rest = ALLTRIM(UPPER(text));
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    std::string word = ALLTRIM(rest.substr(0, blank));
    rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    if (LEN(word) > 2) words.push_back(std::move(word));
  }
  return words;
}

TXT_SRCH::~TXT_SRCH() { AXIT(); }

// USE selects the area it opens, so the caller's area is noted first and reselected afterwards;
// when the open fails, m_table stays empty and ADD_TEXTO and DEL_TEXTO do nothing.
void TXT_SRCH::INIT(std::any owner, std::string_view business, int limit) {
  oParent = owner;
  Negocio = std::string(business);
  Max_Items = limit;
  const int previous = m_session.areas().current();
  m_table = USE(m_session, std::move(owner), "TXT_SRCH", "TXT_SRCH");
  m_session.areas().select(previous);
}

// Clears the session's pointer only when it points at this object, so closing an older instance
// leaves a newer registration in place.
void TXT_SRCH::AXIT() {
  if (m_session.XTXT_SRCH_OBJ == this) m_session.XTXT_SRCH_OBJ = nullptr;
  m_table.reset();
}

// Business and document are cut or padded to 15 characters, table to 10, then the word is cut to
// 50 and not padded, in the field order DEL_TEXTO compares against.
std::string TXT_SRCH::key_of(std::string_view document, std::string_view table, std::string_view word) const {
  return PADR(LEFT(Negocio, 15), 15) + PADR(LEFT(table, 10), 10) + PADR(LEFT(document, 15), 15) +
         LEFT(word, kWordWidth);
}

// Ends with a row current and locked for writing: either a free row found by seek and rechecked
// after locking, or a newly appended one. A row taken by another workstation is unlocked and the
// seek repeated.
void TXT_SRCH::take_free_row() {
  WDBTable& index = *m_table;
  while (index.Seek(Value(kFreeRow))) {
    lock_for_modify(m_session, index.Area);
    // Another workstation may have reused the row while we waited for it.
    if (exact_equals(index.get("NEGOCIO").text(), kFreeRow)) return;
    unlock_for_modify(m_session, index.Area);
  }
  add_new_rec(m_session, index.Area);
}

// Words already indexed for this document, including repeats within the text, are skipped by the
// seek; each new word fills a row, and that row's lock is released after its fields are written.
void TXT_SRCH::ADD_TEXTO(std::string_view document, int id, std::string_view text, std::string_view table) {
  if (!m_table) return;
  WDBTable& index = *m_table;
  index.set_order("TXT_SRCH4");
  for (const std::string& word : index_words(text)) {
    const std::string stored = LEFT(word, kWordWidth);
    if (index.Seek(Value(key_of(document, table, stored)))) continue;
    take_free_row();
    index.put("NEGOCIO", Value(PADR(LEFT(Negocio, 15), 15)));
    index.put("DOCUMENTO", Value(std::string(document)));
    index.put("ID", Value(id));
    index.put("T_ITEM", Value(stored));
    index.put("TABLA", Value(std::string(table)));
    unlock_for_modify(m_session, index.Area);
  }
}

// Frees every row whose business, table, document and word equal the word's key; `id` plays no
// part, and the seek's result is not needed because the loop compares keys itself.
void TXT_SRCH::DEL_TEXTO(std::string_view document, int /*id*/, std::string_view text,
                         std::string_view table) {
  if (!m_table) return;
  WDBTable& index = *m_table;
  index.set_order("TXT_SRCH4");
  for (const std::string& word : index_words(text)) {
    const std::string key = key_of(document, table, LEFT(word, kWordWidth));
    index.Seek(Value(key));
    while (!index.Eof()) {
      const std::string row_key = index.get("NEGOCIO").text() + index.get("TABLA").text() +
                                  index.get("DOCUMENTO").text() + index.get("T_ITEM").text();
      if (!xbase_equals(row_key, key)) break;
      // Freeing the row moves it in the order, so the next row is noted first.
      const std::uint32_t current = index.RecNo();
      index.Skip(1);
      const std::uint32_t next = index.Eof() ? 0 : index.RecNo();
      index.GoTo(current);
      lock_for_modify(m_session, index.Area);
      index.put("NEGOCIO", Value(kFreeRow));
      unlock_for_modify(m_session, index.Area);
      // Zero means the freed row was the last in the order, so there is nothing left to visit.
      if (next == 0) break;
      index.GoTo(next);
    }
  }
}

// Returns nullptr, leaving the session untouched, when BASES/F_TXT_S.DBF is missing under the
// program folder.
std::unique_ptr<TXT_SRCH> start_text_search(TableSession& session, std::any owner,
                                            std::string_view business) {
  const std::filesystem::path registrations =
      find_case_insensitive(session.settings.program_folder, "BASES/F_TXT_S.DBF");
  std::error_code ec;
  if (!std::filesystem::exists(registrations, ec)) return nullptr;
  const int previous = session.areas().current();
  {
    // The braces end the registration handle's life before the caller's area is reselected.
    std::unique_ptr<WDBTable> files = USE(session, owner, "F_TXT_S", "T_TXT_S");
    session.XTXT_SRCH_FILES.clear();
    for (files->GoTop(); !files->Eof(); files->Skip(1)) {
      session.XTXT_SRCH_FILES.push_back(
          TextSearchFile{ALLTRIM(files->get("TABLA").text()), ALLTRIM(files->get("DOCUMENTO").text())});
    }
  }
  session.areas().select(previous);
  auto index = std::make_unique<TXT_SRCH>(session);
  index->INIT(std::move(owner), business);
  session.XTXT_SRCH_OBJ = index.get();
  return index;
}

}  // namespace data
