/*
 * Tests the full-text word index. index_words splits text at blanks, upper-cases it and drops
 * words shorter than three letters. The fixture registers DEF_ART in F_TXT_S with CODIGO as its
 * document field, then starts the search for business HOTEL1 and opens DEF_ART. Rows of DEF_ART
 * that are added, changed or deleted through the session's record calls then add or remove index
 * rows keyed by NEGOCIO, TABLA, DOCUMENTO and the word in T_ITEM.
 */
#include "data/txt_srch.h"

#include <gtest/gtest.h>

#include <set>

#include "data/record_change.h"
#include "base/text.h"
#include "data/use_table.h"
#include "wtable_test_support.h"

namespace data {
namespace {

using testing::SessionFixture;

TEST(IndexWords, UpperCasesCutsAtBlanksAndSkipsShortWords) {
  struct Case { std::string_view text; std::vector<std::string> words; };
  const Case kCases[] = {
      {"cama doble", {"CAMA", "DOBLE"}},
      {"  DE LA CAMA, DOBLE  X ", {"CAMA,", "DOBLE"}},  // Two-letter words skipped; the comma stays.
      {"A  B", {}},                                     // Empty pieces from double blanks are skipped.
      {"", {}},
      {"café crème", {"CAFÉ", "CRÈME"}},                // Accented letters are upper-cased too.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(index_words(c.text), c.words);
  }
}

// A site with the word index, DEF_ART registered by its CODIGO, and the search object running.
class TxtSrch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The F_TXT_S row is written before the search starts and DEF_ART is opened after it, and the
    // fixture then expects DEF_ART to be marked with SEARCH_TXT 1.
    for (const char* table : {"TXT_SRCH", "F_TXT_S", "DEF_ART", "FONTS"}) {
      testing::create_indexed_table(f.session, table, f.folder / "BASES");
    }
    {
      auto files = USE(f.session, {}, "F_TXT_S");
      ADD_NEW_REC(f.session);
      files->put("TABLA", Value("DEF_ART"));
      files->put("DOCUMENTO", Value("CODIGO"));
      UNLOCK_NEW_REC(f.session);
    }
    search = start_text_search(f.session, {}, "HOTEL1");
    ASSERT_NE(search, nullptr);
    articles = USE(f.session, {}, "DEF_ART");
    EXPECT_EQ(articles->SEARCH_TXT, 1);
  }

  void add_article(std::string_view code, std::string_view description) {
    // ADD_NEW_REC and UNLOCK_NEW_REC take only the session, so the articles area is made current
    // first.
    f.session.areas().select(articles->Area);
    ADD_NEW_REC(f.session);
    articles->put("NEGOCIO", Value("HOTEL1"));
    articles->put("CODIGO", Value(code));
    articles->put("DESCRIP", Value(description));
    UNLOCK_NEW_REC(f.session);
  }

  // The words the index holds for a document of DEF_ART.
  std::set<std::string> words_of(std::string_view code) {
    std::set<std::string> words;
    WDBTable& index = *search->table();
    // Every row of the index is scanned instead of seeking, and a row counts only when its
    // business, table and document all match exactly.
    for (index.GoTop(); !index.Eof(); index.Skip(1)) {
      if (exact_equals(ALLTRIM(index.get("NEGOCIO").text()), "HOTEL1") &&
          exact_equals(ALLTRIM(index.get("TABLA").text()), "DEF_ART") &&
          exact_equals(ALLTRIM(index.get("DOCUMENTO").text()), code)) {
        words.insert(ALLTRIM(index.get("T_ITEM").text()));
      }
    }
    return words;
  }
  std::uint32_t index_rows() { return search->table()->LastRec(); }

  SessionFixture f;
  std::unique_ptr<TXT_SRCH> search;
  std::unique_ptr<WDBTable> articles;
};

TEST_F(TxtSrch, AChangedDescriptionSwapsItsWordsReusingTheFreedRows) {
  add_article("A-100", "CAMA DOBLE");
  // Besides the words of the description, the business code and the document code are indexed as
  // words too.
  EXPECT_EQ(words_of("A-100"), (std::set<std::string>{"HOTEL1", "A-100", "CAMA", "DOBLE"}));
  const std::uint32_t rows = index_rows();

  articles->GoTop();
  // The change is made between LOCK_FOR_MODIFY and UNLOCK_FOR_MODIFY, so DOBLE is gone and
  // SENCILLA is in while CAMA and the two codes stay.
  LOCK_FOR_MODIFY(f.session);
  articles->put("DESCRIP", Value("CAMA SENCILLA"));
  UNLOCK_FOR_MODIFY(f.session);
  EXPECT_EQ(words_of("A-100"), (std::set<std::string>{"HOTEL1", "A-100", "CAMA", "SENCILLA"}));
  EXPECT_EQ(index_rows(), rows);  // The rows freed at the lock were reused at the release.
}

TEST_F(TxtSrch, WordsAreMatchedByTheirBeginning) {
  add_article("B-200", "CAMAS");
  const std::uint32_t rows = index_rows();
  search->SET_NEGOCIO("HOTEL1");
  search->ADD_TEXTO("B-200", 0, "CAMA", "DEF_ART");
  EXPECT_EQ(index_rows(), rows);  // CAMAS already answers for CAMA.
  EXPECT_EQ(words_of("B-200").count("CAMA"), 0u);
  search->DEL_TEXTO("B-200", 0, "CAMA", "DEF_ART");
  EXPECT_EQ(words_of("B-200").count("CAMAS"), 0u);  // Removing CAMA frees CAMAS too.
  // After the removal, only the business code and the document code are left for B-200.
  EXPECT_EQ(words_of("B-200"), (std::set<std::string>{"HOTEL1", "B-200"}));
}

TEST_F(TxtSrch, DeletingBetweenLockAndReleaseRemovesTheWordsAndAddsNone) {
  add_article("C-300", "MESA REDONDA");
  add_article("C-301", "MESA CUADRADA");
  articles->GoTop();
  LOCK_FOR_MODIFY(f.session);
  // GoTop lands on C-300; deleting it inside the lock drops its words and the release writes none
  // back, while C-301 keeps all of its words.
  articles->Delete();
  UNLOCK_FOR_MODIFY(f.session);
  EXPECT_TRUE(words_of("C-300").empty());
  EXPECT_EQ(words_of("C-301"), (std::set<std::string>{"HOTEL1", "C-301", "MESA", "CUADRADA"}));
}

TEST_F(TxtSrch, TablesNotRegisteredAndClosedIndexesAreLeftAlone) {
  auto fonts = USE(f.session, {}, "FONTS");
  // FONTS is not registered in F_TXT_S, so its new row must not add index rows.
  EXPECT_EQ(fonts->SEARCH_TXT, 0);
  const std::uint32_t rows = index_rows();
  ADD_NEW_REC(f.session);
  fonts->put("T_FONT", Value("UNA FUENTE LARGA"));
  UNLOCK_NEW_REC(f.session);
  EXPECT_EQ(index_rows(), rows);

  // After AXIT the session holds no search object, and a TXT_SRCH started later does not index the
  // article added while none was running.
  search->AXIT();
  EXPECT_EQ(f.session.XTXT_SRCH_OBJ, nullptr);
  add_article("D-400", "SILLA");  // No index object: the hook does nothing.
  search = std::make_unique<TXT_SRCH>(f.session);
  search->INIT({}, "HOTEL1");
  EXPECT_TRUE(words_of("D-400").empty());
}

}  // namespace
}  // namespace data
