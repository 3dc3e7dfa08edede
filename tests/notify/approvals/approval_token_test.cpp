// Reply tokens: what they vouch for, the site key file, and the verification of reply markers.
#include "notify/approvals/approval_token.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <map>
#include <string>

#include "notify/approvals/reply_check.h"
#include "support/temp_folder.h"

namespace notify::approvals {
namespace {

// Two different 32-byte keys. Tokens are made with kSecret, and checking them against kOtherSite
// shows that a token made under one key fails under another.
const SiteSecret kSecret = SiteSecret::from_bytes(std::string(32, '\x5A'));
const SiteSecret kOtherSite = SiteSecret::from_bytes(std::string(32, '\x5B'));

// The subject every token in this file starts from: business HOTEL1, a purchase, document C-1001
// at stage E002, the approver's address and history position 1.
TokenSubject base_subject() {
  return {"HOTEL1", DocumentKind::Purchase, "C-1001", "E002", "jefe@hotel.test", 1};
}

// The same key and subject always give the same 64 capital hex digits, so a token can be checked
// by making it again.
TEST(ApprovalToken, IsSixtyFourCapitalHexDigitsAndTheSameForTheSameSubject) {
  const std::string token = CALC_CHECKSUM(kSecret, base_subject());
  ASSERT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(token, CALC_CHECKSUM(kSecret, base_subject()));
}

// Each case changes one part of the subject and checks the token made for base_subject against it.
// Changing case or adding blanks keeps it valid; changing any value voids it.
TEST(ApprovalToken, ValidOnlyForWhatItWasMadeFor) {
  const std::string token = CALC_CHECKSUM(kSecret, base_subject());
  struct Case {
    const char* name;
    void (*change)(TokenSubject&);
    bool valid;
  };
  const Case cases[] = {
      {"same subject", [](TokenSubject&) {}, true},
      {"read back in capitals, address in lower case, padded",
       [](TokenSubject& s) {
         s.negocio = "hotel1   ";
         s.document = " c-1001";
         s.stage = "e002 ";
         s.approver = "JEFE@Hotel.TEST ";
       },
       true},
      {"other business", [](TokenSubject& s) { s.negocio = "HOTEL2"; }, false},
      {"other kind", [](TokenSubject& s) { s.kind = DocumentKind::PersonnelAction; }, false},
      {"other document", [](TokenSubject& s) { s.document = "C-1002"; }, false},
      {"other stage", [](TokenSubject& s) { s.stage = "E003"; }, false},
      {"other approver", [](TokenSubject& s) { s.approver = "otro@hotel.test"; }, false},
      {"moved on and came back", [](TokenSubject& s) { s.history_position = 3; }, false},
      {"fields split differently",
       [](TokenSubject& s) {
         // "HOTEL1C" with "-1001" joins into the same characters as "HOTEL1" with "C-1001", yet
         // the token fails, so the fields are not simply run together.
         s.negocio = "HOTEL1C";
         s.document = "-1001";
       },
       false},
  };
  for (const Case& c : cases) {
    TokenSubject subject = base_subject();
    c.change(subject);
    EXPECT_EQ(token_matches(kSecret, subject, token), c.valid) << c.name;
  }
  // Around the token itself, outer blanks and letter case are ignored, while 63 digits or an empty
  // text are refused.
  EXPECT_FALSE(token_matches(kOtherSite, base_subject(), token)) << "another site's key";
  EXPECT_TRUE(token_matches(kSecret, base_subject(), " " + token + " ")) << "blanks around it";
  std::string lower = token;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(token_matches(kSecret, base_subject(), lower)) << "lower case";
  EXPECT_FALSE(token_matches(kSecret, base_subject(), token.substr(0, 63))) << "cut short";
  EXPECT_FALSE(token_matches(kSecret, base_subject(), "")) << "empty";
}

// Counts bracketed entries, repeats included. The third example has E002 twice, which is how a
// document can be back at its stage with history position 3 instead of 1.
TEST(ApprovalToken, HistoryPositionCountsTheEntries) {
  EXPECT_EQ(history_position(""), 0);
  EXPECT_EQ(history_position("[E002,JEFE]"), 1);
  EXPECT_EQ(history_position("[E002,JEFE][E001,??][E002,JEFE]"), 3);
}

// Keeps only the permission bits. info starts zeroed, so if stat fails the mode reads 0 and the
// 0600 check fails.
mode_t mode_of(const std::filesystem::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mode & 0777;
}

// The first call creates a 32-byte key whose file only its owner can read or write. The second
// call reads back the same bytes, and no other file remains in the folder. A fresh folder gets
// different bytes.
TEST(SiteSecretFile, MadeOncePrivateAndReadBack) {
  test_support::TempFolder folder{"approval_key"};
  const data::Result<SiteSecret> first = SiteSecret::load_or_create(folder.path());
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_EQ(first->bytes().size(), 32u);
  const std::filesystem::path file = folder.path() / SiteSecret::kFileName;
  EXPECT_EQ(mode_of(file), 0600u);
  const data::Result<SiteSecret> again = SiteSecret::load_or_create(folder.path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->bytes(), first->bytes());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary left";

  test_support::TempFolder other{"approval_key"};
  const data::Result<SiteSecret> other_site = SiteSecret::load_or_create(other.path());
  ASSERT_TRUE(other_site);
  EXPECT_NE(other_site->bytes(), first->bytes());
}

// For 20 rounds, two threads call load_or_create at once on a folder with no key file. Both must
// succeed with the same bytes, whichever of them creates the file.
TEST(SiteSecretFile, TwoServersStartingTogetherAgreeOnOneKey) {
  test_support::TempFolder folder{"approval_key"};
  for (int round = 0; round < 20; ++round) {
    std::filesystem::remove(folder.path() / SiteSecret::kFileName);
    auto a = std::async(std::launch::async, [&] { return SiteSecret::load_or_create(folder.path()); });
    auto b = std::async(std::launch::async, [&] { return SiteSecret::load_or_create(folder.path()); });
    const data::Result<SiteSecret> ka = a.get();
    const data::Result<SiteSecret> kb = b.get();
    ASSERT_TRUE(ka) << ka.error().text;
    ASSERT_TRUE(kb) << kb.error().text;
    EXPECT_EQ(ka->bytes(), kb->bytes());
  }
}

// Each case writes a key file and sets its mode. The first two contents are well formed but
// readable by the group or by everybody; the other three are kept private but too short, not
// hexadecimal, or empty. Every case must fail with an error naming the file and must leave the
// file's content unchanged.
TEST(SiteSecretFile, RefusedWhenOthersCanReadItOrItIsDamaged) {
  struct Case {
    const char* name;
    const char* content;
    mode_t mode;
  };
  const Case cases[] = {
      {"readable by the group", "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF\n", 0640},
      {"readable by everybody", "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF\n", 0604},
      {"too short", "0011\n", 0600},
      {"not hexadecimal", "ZZ112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF\n", 0600},
      {"empty", "", 0600},
  };
  for (const Case& c : cases) {
    test_support::TempFolder folder{"approval_key"};
    const std::filesystem::path file = folder.path() / SiteSecret::kFileName;
    std::ofstream(file) << c.content;
    ::chmod(file.c_str(), c.mode);
    const data::Result<SiteSecret> key = SiteSecret::load_or_create(folder.path());
    ASSERT_FALSE(key) << c.name;
    EXPECT_NE(key.error().text.find(SiteSecret::kFileName), std::string::npos) << c.name;
    std::ifstream in(file);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, c.content) << c.name << ": the file is left as it was";
  }
}

// A book of documents and approvers held in memory.
class MemoryBook final : public ApprovalBook {
 public:
  // find returns the stage and history position stored for the reply's document, or nothing for an
  // unknown number. approves looks up the approver's bracketed stage list with operator[], so an
  // unknown address gets an empty entry, which code_in_list is then given.
  std::optional<DocumentState> find(const ReplyMarkers& reply) override {
    const auto found = documents.find(reply.numref);
    if (found == documents.end()) return std::nullopt;
    return found->second;
  }
  bool approves(const ReplyMarkers&, std::string_view stage, std::string_view approver) override {
    return code_in_list(approvers[std::string(approver)], stage);
  }
  // C-1001 waits at E002 with history position 1, matching base_subject. jefe approves E001 and
  // E002, and otro only E003.
  std::map<std::string, DocumentState> documents{{"C-1001", {"E002", 1}}};
  std::map<std::string, std::string> approvers{{"jefe@hotel.test", "[E001][E002]"},
                                               {"otro@hotel.test", "[E003]"}};
};

// good carries the address in capitals, yet "as sent" is Valid while the register is keyed in
// lower case, so the address reaches approves in lower case. Each case changes either the reply or
// the book and expects its own verdict; a reply that is right in every field still fails under
// another site's key.
TEST(VerifyReply, SaysValidOrWhyNot) {
  const std::string token = CALC_CHECKSUM(kSecret, base_subject());
  const ReplyMarkers good{"HOTEL1", DocumentKind::Purchase, token, "JEFE@HOTEL.TEST", "C-1001", "E002"};
  struct Case {
    const char* name;
    void (*change)(ReplyMarkers&, MemoryBook&);
    ReplyVerdict verdict;
  };
  const Case cases[] = {
      {"as sent", [](ReplyMarkers&, MemoryBook&) {}, ReplyVerdict::Valid},
      {"unknown document", [](ReplyMarkers& r, MemoryBook&) { r.numref = "C-9999"; },
       ReplyVerdict::UnknownDocument},
      {"stage moved on", [](ReplyMarkers&, MemoryBook& b) { b.documents["C-1001"].stage = "E003"; },
       ReplyVerdict::StageMovedOn},
      {"reply names another stage", [](ReplyMarkers& r, MemoryBook&) { r.codetap1 = "E001"; },
       ReplyVerdict::StageMovedOn},
      {"empty stage", [](ReplyMarkers& r, MemoryBook&) { r.codetap1 = ""; }, ReplyVerdict::StageMovedOn},
      {"not an approver of the stage", [](ReplyMarkers& r, MemoryBook&) { r.monitor = "otro@hotel.test"; },
       ReplyVerdict::NotApprover},
      {"approver dropped from the stage",
       [](ReplyMarkers&, MemoryBook& b) { b.approvers["jefe@hotel.test"] = "[E001]"; },
       ReplyVerdict::NotApprover},
      {"moved on and came back",
       [](ReplyMarkers&, MemoryBook& b) { b.documents["C-1001"].history_position = 3; },
       ReplyVerdict::BadToken},
      {"token altered",
       [](ReplyMarkers& r, MemoryBook&) { r.checksum[10] = r.checksum[10] == 'A' ? 'B' : 'A'; },
       ReplyVerdict::BadToken},
      {"no token", [](ReplyMarkers& r, MemoryBook&) { r.checksum = ""; }, ReplyVerdict::BadToken},
      {"other kind", [](ReplyMarkers& r, MemoryBook&) { r.kind = DocumentKind::PersonnelAction; },
       ReplyVerdict::BadToken},
  };
  for (const Case& c : cases) {
    ReplyMarkers reply = good;
    MemoryBook book;
    c.change(reply, book);
    EXPECT_EQ(verify_reply(kSecret, reply, book), c.verdict) << c.name;
  }
  MemoryBook book;
  EXPECT_EQ(verify_reply(kOtherSite, good, book), ReplyVerdict::BadToken) << "another site's key";
}

}  // namespace
}  // namespace notify::approvals
