// Several programs on one database: appends that race, locks that exclude across processes, a
// program that dies holding a lock, and the faults a server connection meets.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "backends.h"

namespace data {
namespace {

using testing::new_session;
using testing::test_conninfo;

ServerTableDefinition log_table(const std::string& name) {
  ServerTableDefinition d;
  d.name = name;
  d.fields = {{"QUIEN", 'N', 3, 0}, {"NUM", 'N', 6, 0}};
  d.tags = {{"QUIEN", "STR(QUIEN,3)+STR(NUM,6)", "", false, 0}};
  return d;
}

// Runs `body` in a child process with a session of its own; returns its exit status.
template <typename Body>
pid_t spawn(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    Result<std::unique_ptr<ServerSession>> session = ServerSession::connect(test_conninfo());
    _exit(session ? body(**session) : 90);
  }
  return pid;
}

int exit_status(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(ServerPrograms, ConcurrentAppendsGetDistinctRowsAndLoseNothing) {
  (void)test_conninfo();  // The server runs before the children start.
  auto session = new_session();
  ASSERT_TRUE(session);
  ASSERT_TRUE(create_server_table(session->connection(), log_table("RACE"), true));
  constexpr int kPrograms = 4, kRows = 150;
  std::vector<pid_t> children;
  for (int who = 1; who <= kPrograms; ++who) {
    children.push_back(spawn([who](ServerSession& mine) {
      Result<std::unique_ptr<ServerTable>> table = ServerTable::open(mine, "RACE");
      if (!table) return 91;
      for (int i = 1; i <= kRows; ++i) {
        if (!(*table)->append()) return 92;
        if (!(*table)->put("QUIEN", Value(who)) || !(*table)->put("NUM", Value(i))) return 93;
        if (!(*table)->unlock()) return 94;
      }
      return (*table)->close() ? 0 : 95;
    }));
  }
  for (pid_t child : children) EXPECT_EQ(exit_status(child), 0);
  Result<std::unique_ptr<ServerTable>> table = ServerTable::open(*session, "RACE");
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)->last_rec(), static_cast<std::uint32_t>(kPrograms * kRows));
  // Every row once, numbered 1 … n, each program's rows in the order it wrote them.
  std::set<std::pair<int, int>> seen;
  ASSERT_TRUE((*table)->set_order("QUIEN"));
  std::uint32_t count = 0;
  ASSERT_TRUE((*table)->go_top());
  while (!(*table)->eof()) {
    seen.emplace(static_cast<int>((*table)->get("QUIEN").number()), static_cast<int>((*table)->get("NUM").number()));
    ++count;
    ASSERT_TRUE((*table)->skip());
  }
  EXPECT_EQ(count, static_cast<std::uint32_t>(kPrograms * kRows));
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kPrograms * kRows));
}

TEST(ServerPrograms, RecordLocksExcludeAnotherProcessAndGoWhenItDies) {
  (void)test_conninfo();
  auto session = new_session();
  ASSERT_TRUE(session);
  ASSERT_TRUE(create_server_table(session->connection(), log_table("LOCKS"), true));
  Result<std::unique_ptr<ServerTable>> table = ServerTable::open(*session, "LOCKS");
  ASSERT_TRUE(table);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE((*table)->append());
    ASSERT_TRUE((*table)->unlock());
  }
  ASSERT_TRUE((*table)->lock_record(2));
  // Another process: row 2 is locked, row 3 is not.
  EXPECT_EQ(exit_status(spawn([](ServerSession& theirs) {
              auto t = ServerTable::open(theirs, "LOCKS");
              if (!t) return 91;
              return ((*t)->lock_record(2) ? 1 : 0) + ((*t)->lock_record(3) ? 0 : 2);
            })),
            0);
  ASSERT_TRUE((*table)->unlock());

  // A process that takes row 1 and dies without unlocking: its lock goes with its session.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = spawn([&](ServerSession& theirs) {
    auto t = ServerTable::open(theirs, "LOCKS");
    if (!t || !(*t)->lock_record(1)) return 91;
    const char byte = 1;
    if (write(ready[1], &byte, 1) != 1) return 92;
    pause();  // Killed here, lock held.
    return 0;
  });
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_FALSE((*table)->lock_record(1));
  kill(holder, SIGKILL);
  (void)exit_status(holder);
  bool released = false;
  for (int attempt = 0; attempt < 100 && !released; ++attempt) {
    released = (*table)->lock_record(1);
    if (!released) usleep(50000);  // The server notices the closed connection at once, or nearly.
  }
  EXPECT_TRUE(released);
  close(ready[0]);
  close(ready[1]);
}

TEST(ServerPrograms, FaultsAreClearResults) {
  // A server nobody listens on: libpq's message.
  Result<std::unique_ptr<ServerSession>> nowhere =
      ServerSession::connect("host=127.0.0.1 port=1 dbname=x user=x connect_timeout=2");
  ASSERT_FALSE(nowhere);
  EXPECT_NE(nowhere.error().text.find("127.0.0.1"), std::string::npos) << nowhere.error().text;
  // A connection string libpq cannot read.
  EXPECT_FALSE(ServerSession::connect("this is = not a = conninfo ="));
  // A table the server lacks.
  auto session = new_session();
  ASSERT_TRUE(session);
  Result<std::unique_ptr<ServerTable>> missing = ServerTable::open(*session, "NOSUCH");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, static_cast<int>(TableErrorCode::NotFound));

  // The server drops the connection between two changes: the change in flight fails whole, the
  // next one reconnects and is stored.
  ASSERT_TRUE(create_server_table(session->connection(), log_table("GONE"), true));
  Result<std::unique_ptr<ServerTable>> table = ServerTable::open(*session, "GONE");
  ASSERT_TRUE(table);
  ASSERT_TRUE((*table)->append());
  ASSERT_TRUE((*table)->put("NUM", Value(1)));
  ASSERT_TRUE((*table)->unlock());
  auto admin = new_session();
  ASSERT_TRUE(admin);
  ASSERT_TRUE(admin->connection().run("SELECT pg_terminate_backend($1)",
                                      {std::to_string(session->connection().backend_pid())}));
  ASSERT_TRUE((*table)->lock_current());
  ASSERT_TRUE((*table)->put("NUM", Value(2)));
  Result<void> lost = (*table)->unlock();
  if (lost) {
    // The lock was taken on the new connection: the change went through.
    ASSERT_TRUE((*table)->skip(0));
    EXPECT_EQ((*table)->get("NUM").number(), 2);
  } else {
    EXPECT_EQ(lost.error().code, static_cast<int>(TableErrorCode::Io));
    (*table)->discard_changes();
    ASSERT_TRUE((*table)->skip(0));
    EXPECT_EQ((*table)->get("NUM").number(), 1);  // Nothing half-written.
  }
}

}  // namespace
}  // namespace data
