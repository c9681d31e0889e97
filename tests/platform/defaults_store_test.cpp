/*
 * Checks DefaultsStore, a typed key-value settings store kept as one SQLite file per suite in a
 * directory. Values are text, 64-bit integers or lists of text. Each read checks the stored type,
 * and each write replaces both the value and its type. Opening a suite checks the suite name and
 * refuses files it does not own: corrupt files, other programs' databases, and missing suites when
 * asked to fail. Every refused file is left byte for byte as it was. Forked processes write the
 * same suites at once to show that no write or increment is lost, including while a new suite is
 * still being set up. A final group checks where lumenoHome puts the data folder.
 */
#include "platform/defaults_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "fakes/fresh_defaults_store.h"
#include "fakes/scoped_environment.h"
#include "platform/lumeno_home.h"

namespace lumeno::platform {
namespace {

namespace fs = std::filesystem;
using List = std::vector<std::string>;

// A fresh, empty settings directory per test.
class DefaultsStoreTest : public ::testing::Test {
 protected:
  // Each test gets its own directory, so suites never carry over between tests.
  void SetUp() override { dir_ = fakes::testDefaultsDirectory(); }

  // A failed open is reported through the test with the store's error before the handle is used.
  DefaultsStore open(std::string_view suite = DefaultsStore::kSharedSuite) {
    auto store = DefaultsStore::openIn(dir_, suite);
    EXPECT_TRUE(store.has_value()) << store.error();
    return *std::move(store);
  }

  void writeFile(const fs::path& file, std::string_view bytes) {
    // Creating the parents first lets a test place a file before any store has made the directory.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads raw bytes, NULs included, so the tests can compare files byte for byte.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

TEST_F(DefaultsStoreTest, MissingKeyReadsAsAbsentForEveryType) {
  auto store = open();
  EXPECT_EQ(store.text("selectedLanguage"), std::nullopt);
  EXPECT_EQ(store.integer("x_count"), std::nullopt);
  EXPECT_EQ(store.textList("AppleKeyboards"), std::nullopt);
}

TEST_F(DefaultsStoreTest, ValuesRoundTripUnchanged) {
  struct Case {
    std::string key;
    DefaultsValue value;
  };
  // The cases cover embedded NUL and invalid UTF-8 bytes, both ends of the int64 range, empty text
  // and an empty list, list items with colons, digits and NUL, and an empty key.
  const std::vector<Case> cases = {
      {"text", std::string("French")},
      {"empty text", std::string()},
      {"bytes", std::string("a\0b\xff\xfe", 5)},
      {"emoji", std::string("👩‍👩‍👧 ❤️")},
      {"zero", std::int64_t{0}},
      {"negative", std::int64_t{-42}},
      {"largest", std::numeric_limits<std::int64_t>::max()},
      {"smallest", std::numeric_limits<std::int64_t>::min()},
      {"list", List{"corvel.tavish.lumeno.LumenoKeys", "en_US@sw=QWERTY"}},
      {"empty list", List{}},
      {"list of odd items", List{"", "3:abc", std::string("\0:", 2), "12"}},
      {"", std::string("an empty key is a key like any other")},
  };
  {
    // The writing handle is closed at the end of this block, so the reads below come from the file
    // and not from that handle.
    auto store = open();
    for (const auto& c : cases) ASSERT_TRUE(store.setValue(c.key, c.value)) << c.key;
  }
  auto reopened = open();
  for (const auto& c : cases) EXPECT_EQ(reopened.value(c.key), c.value) << c.key;
}

TEST_F(DefaultsStoreTest, KeyOfAnotherTypeReadsAsAbsentForThatType) {
  auto store = open();
  ASSERT_TRUE(store.setInteger("k", 7));
  // A typed getter returns nullopt when the stored value has another type, even though the key
  // exists.
  EXPECT_EQ(store.text("k"), std::nullopt);
  EXPECT_EQ(store.textList("k"), std::nullopt);
  EXPECT_EQ(store.integer("k"), 7);

  ASSERT_TRUE(store.setText("k", "7"));  // a write replaces the value and its type
  EXPECT_EQ(store.integer("k"), std::nullopt);
  EXPECT_EQ(store.text("k"), "7");
}

TEST_F(DefaultsStoreTest, TwoHandlesSeeEachOthersWritesAtOnce) {
  auto keyboard = open();
  auto app = open();
  ASSERT_TRUE(app.setText("selectedLanguage", "German"));
  // A write through one handle is seen at once through another, so neither handle keeps its own
  // copy of the values.
  EXPECT_EQ(keyboard.text("selectedLanguage"), "German");
  ASSERT_TRUE(keyboard.remove("selectedLanguage"));
  EXPECT_EQ(app.text("selectedLanguage"), std::nullopt);
}

TEST_F(DefaultsStoreTest, SuitesAreSeparate) {
  auto shared = open();
  auto standard = open(DefaultsStore::kStandardSuite);
  ASSERT_TRUE(shared.setText("dismissKeys", "abc"));
  EXPECT_EQ(standard.text("dismissKeys"), std::nullopt);
  // The shared suite lives directly in the given directory, as a file named after the suite with a
  // .sqlite suffix.
  EXPECT_EQ(shared.file(), dir_ / "group.corvel.tavish.lumeno.common.sqlite");
}

TEST_F(DefaultsStoreTest, RemoveSaysWhetherThereWasAValue) {
  auto store = open();
  ASSERT_TRUE(store.setText("a", "1"));
  // remove returns true only when a value was actually deleted. A second call on the same key
  // returns false but is still a success.
  EXPECT_EQ(store.remove("a"), true);
  EXPECT_EQ(store.remove("a"), false);
}

TEST_F(DefaultsStoreTest, AllListsEveryKeyInOrder) {
  auto store = open();
  ASSERT_TRUE(store.setText("b", "text"));
  ASSERT_TRUE(store.setInteger("a", 1));
  ASSERT_TRUE(store.setTextList("c", {"x"}));
  // Keys come back sorted, not in the order they were written: b, a, c were written and a, b, c
  // are listed.
  EXPECT_EQ(store.keys(), (List{"a", "b", "c"}));
  auto all = store.all();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->at("c"), DefaultsValue(List{"x"}));

  ASSERT_TRUE(store.removeAll());
  EXPECT_EQ(store.keys(), List{});
}

TEST_F(DefaultsStoreTest, UnsafeSuiteNamesAreRefused) {
  for (std::string_view name :
       {"", ".", "..", "../etc", "a/b", "/abs", ".hidden", "a\\b", "a b", "tab\t", "semi;colon"}) {
    auto store = DefaultsStore::openIn(dir_, name);
    ASSERT_FALSE(store.has_value()) << name;
    EXPECT_EQ(store.error().domain, "defaults");
    EXPECT_EQ(store.error().code, DefaultsStore::kInvalidSuiteName);
  }
  // A name of 201 characters is refused for its length alone.
  EXPECT_FALSE(DefaultsStore::openIn(dir_, std::string(201, 'a')).has_value());
  // "../etc" must not have created a file outside the settings directory.
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "etc.sqlite"));
}

TEST_F(DefaultsStoreTest, MissingSuiteFailsWithoutCreatingItWhenAsked) {
  // With Missing::fail, a suite with no file is an error rather than being created.
  auto store = DefaultsStore::openIn(dir_, "never.written", DefaultsStore::Missing::fail);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().code, DefaultsStore::kMissingSuite);
  EXPECT_FALSE(fs::exists(dir_ / "never.written.sqlite"));
}

TEST_F(DefaultsStoreTest, CorruptFileIsAnErrorAndStaysUntouched) {
  const auto file = dir_ / "broken.sqlite";
  const std::string garbage = "this is not a database, but it may be someone's data\n";
  writeFile(file, garbage);

  auto store = DefaultsStore::openIn(dir_, "broken");
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().domain, "SQLite");
  EXPECT_EQ(store.error().code, SQLITE_NOTADB);
  // The error names the offending file, so a user can find it.
  EXPECT_NE(store.error().description.find(file.string()), std::string::npos);
  // The file with bad data is not truncated or rewritten.
  EXPECT_EQ(readFile(file), garbage);
}

// Another program's database where a suite should be: refused, and left exactly as it was.
TEST_F(DefaultsStoreTest, AnotherProgramsDatabaseIsRefusedUntouched) {
  // Each case is a database the store must not take as a suite: tables or views that are not its
  // own, a table of the right name but the wrong shape, its own table next to another, or another
  // application id.
  struct Case {
    std::string name;
    std::string sql;
  };
  const Case cases[] = {
      {"photos", "CREATE TABLE photos (name TEXT); INSERT INTO photos VALUES ('keep me')"},
      {"same table name, other shape",
       "CREATE TABLE defaults_values (name TEXT); INSERT INTO defaults_values VALUES ('keep me')"},
      {"our table and another",
       "CREATE TABLE defaults_values (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);"
       "CREATE TABLE notes (name TEXT); INSERT INTO notes VALUES ('keep me')"},
      {"another application id, empty", "PRAGMA application_id = 1234"},
      {"a view", "CREATE VIEW answer AS SELECT 'keep me'"},
  };
  fs::create_directories(dir_);
  for (const auto& c : cases) {
    const auto file = dir_ / "foreign.sqlite";
    // Each case starts from a new database, because the same file name is reused.
    fs::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
    sqlite3_close(db);
    const std::string before = readFile(file);

    auto store = DefaultsStore::openIn(dir_, "foreign");

    ASSERT_FALSE(store.has_value()) << c.name;
    EXPECT_EQ(store.error().code, DefaultsStore::kNotASuite) << c.name << ": " << store.error();
    EXPECT_NE(store.error().description.find(file.string()), std::string::npos);
    // Opening must not change a single byte of the foreign file.
    EXPECT_EQ(readFile(file), before) << c.name;
    // No -wal file may appear either, which shows the store did not switch the foreign database's
    // journal mode.
    EXPECT_FALSE(fs::exists(dir_ / "foreign.sqlite-wal")) << c.name;
  }
}

// Suites written before they carried an application id open as before, values and all.
TEST_F(DefaultsStoreTest, UnmarkedSuiteOfOursOpensWithItsValues) {
  // The file is built by hand with the store's table and WAL mode but without an application id.
  const auto file = dir_ / "old.sqlite";
  fs::create_directories(dir_);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db,
                   "PRAGMA journal_mode=WAL;"
                   "CREATE TABLE IF NOT EXISTS defaults_values ("
                   "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);"
                   "INSERT INTO defaults_values VALUES ('selectedLanguage', 'text', 'French')",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);

  auto store = DefaultsStore::openIn(dir_, "old");
  ASSERT_TRUE(store.has_value()) << store.error();
  EXPECT_EQ(store->text("selectedLanguage"), "French");
  ASSERT_TRUE(store->setText("selectedLanguage", "German"));
  // The first handle is still open here, so a second open of the same old suite must work beside
  // it and see the new value.
  auto again = DefaultsStore::openIn(dir_, "old");
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(again->text("selectedLanguage"), "German");
}

// A new suite, and an empty file in its place, become suites that open again.
TEST_F(DefaultsStoreTest, NewAndEmptyFilesBecomeSuites) {
  // A zero-byte file is treated like a missing one and set up as a new suite.
  writeFile(dir_ / "empty.sqlite", "");
  for (const char* suite : {"new", "empty"}) {
    {
      auto store = DefaultsStore::openIn(dir_, suite);
      ASSERT_TRUE(store.has_value()) << suite << ": " << store.error();
      ASSERT_TRUE(store->setInteger("count", 1));
    }
    auto reopened = DefaultsStore::openIn(dir_, suite);
    ASSERT_TRUE(reopened.has_value()) << suite << ": " << reopened.error();
    EXPECT_EQ(reopened->integer("count"), 1);
  }
}

TEST_F(DefaultsStoreTest, MalformedRowReadsAsAbsentAndLeavesOtherKeys) {
  auto store = open();
  ASSERT_TRUE(store.setText("good", "kept"));
  sqlite3* db = nullptr;
  // A second, raw connection adds the rows while the store's handle is still open.
  ASSERT_EQ(sqlite3_open(store.file().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO defaults_values VALUES ('bad list', 'list', x'393a6162'); "
                         "INSERT INTO defaults_values VALUES ('bad type', 'date', 'today')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  EXPECT_EQ(store.textList("bad list"), std::nullopt);
  EXPECT_EQ(store.value("bad type"), std::nullopt);
  // keys leaves out rows that cannot be read, and the good key is still there.
  EXPECT_EQ(store.keys(), List{"good"});
}

TEST_F(DefaultsStoreTest, UnwritableDirectoryIsAnError) {
  writeFile(dir_ / "file", "x");
  // A regular file sits where a directory must be, so the settings directory cannot be created.
  auto store = DefaultsStore::openIn(dir_ / "file" / "defaults", "suite");
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().code, DefaultsStore::kNoDirectory);
}

TEST(LumenoHomeTest, EnvironmentFirstThenHome) {
  // Takes over HOME and LUMENO_HOME for this test, so what the real environment holds does not
  // matter.
  lumeno::testing::ScopedEnvironment environment;
  environment.set("HOME", "/home/someone");
  environment.set("LUMENO_HOME", "/data/lumeno");
  EXPECT_EQ(lumenoHome(), fs::path("/data/lumeno"));
  // An empty LUMENO_HOME counts as unset, so the path falls back to one under HOME.
  environment.set("LUMENO_HOME", "");
  EXPECT_EQ(lumenoHome(), fs::path("/home/someone/.local/share/lumeno"));
  environment.set("HOME", std::nullopt);
  // With LUMENO_HOME empty and HOME unset, there is nowhere to put the data folder.
  EXPECT_FALSE(lumenoHome());
}

// The keyboard and the containing app write one suite at the same time from two processes.
TEST_F(DefaultsStoreTest, TwoProcessesWritingOneSuiteLoseNothing) {
  // 1000 writes from each process give 2000 keys in one suite.
  constexpr int kWrites = 1000;
  auto writeAll = [&](const std::string& prefix) {
    // The store is opened inside the lambda, after the fork, so no SQLite connection is shared
    // across the fork.
    auto store = DefaultsStore::openIn(dir_, DefaultsStore::kSharedSuite);
    if (!store) return false;
    for (int i = 0; i < kWrites; ++i) {
      if (!store->setInteger(prefix + std::to_string(i), i)) return false;
    }
    return true;
  };

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  // The child leaves with _exit so it skips the test framework's teardown and exit handlers, which
  // belong to the parent.
  if (child == 0) _exit(writeAll("app.") ? 0 : 1);
  const bool parentWrote = writeAll("keyboard.");
  int status = 0;
  // The child is waited for before any assertion can return early, so it is always reaped.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(parentWrote);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto store = open();
  auto all = store.all();
  ASSERT_TRUE(all);
  // Every key from both processes must be there: 2 * 1000 = 2000.
  EXPECT_EQ(all->size(), 2u * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(store.integer("app." + std::to_string(i)), i);
    EXPECT_EQ(store.integer("keyboard." + std::to_string(i)), i);
  }
}

// A read-modify-write in a transaction: two processes adding to one counter lose no addition.
TEST_F(DefaultsStoreTest, TwoProcessesIncrementingInTransactionsLoseNothing) {
  // 300 increments from each of two processes must add up to exactly 600.
  constexpr int kIncrements = 300;
  auto incrementAll = [&] {
    auto store = DefaultsStore::openIn(dir_, DefaultsStore::kSharedSuite);
    if (!store) return false;
    for (int i = 0; i < kIncrements; ++i) {
      // The read and the write happen in one transaction. Outside it, both processes could read
      // the same count and one addition would be lost.
      auto incremented = store->inTransaction([&]() -> Result<void> {
        return store->setInteger("count", store->integer("count").value_or(0) + 1);
      });
      if (!incremented) return false;
    }
    return true;
  };

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) _exit(incrementAll() ? 0 : 1);
  const bool parentIncremented = incrementAll();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(parentIncremented);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(open().integer("count"), 2 * kIncrements);
}

TEST_F(DefaultsStoreTest, FailedTransactionKeepsNothingItWrote) {
  auto store = open();
  ASSERT_TRUE(store.setInteger("kept", 1));
  auto failed = store.inTransaction([&]() -> Result<void> {
    EXPECT_TRUE(store.setInteger("kept", 2));
    EXPECT_TRUE(store.setText("new", "value"));
    // Returning an error makes inTransaction roll back and pass that error on unchanged.
    return std::unexpected(Error{"test", 1, "changed my mind"});
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().description, "changed my mind");
  // Both writes made inside the failed transaction are gone: the earlier value 1 is back, and the
  // new key is absent.
  EXPECT_EQ(store.integer("kept"), 1);
  EXPECT_EQ(store.text("new"), std::nullopt);
  // The handle works normally afterwards.
  EXPECT_TRUE(store.inTransaction([&] { return store.setInteger("kept", 3); }));
  EXPECT_EQ(store.integer("kept"), 3);
}

// Processes that open a new suite at the same moment race to set it up (its table, then its
// journal mode); each must open it and keep its write, whichever wins. One that had read the file
// before another switched it to WAL used to fail with "database is locked".
TEST_F(DefaultsStoreTest, ProcessesOpeningANewSuiteAtOnceAllWriteToIt) {
  // 8 processes each write one key to 24 new suites, so every suite must end with 8 keys.
  constexpr int kProcesses = 8;
  constexpr int kSuites = 24;
  int start[2];
  // The pipe is a starting gate. Children block reading it until every write end is closed.
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // The child closes its inherited write end. Otherwise its own copy would keep the pipe open
      // and its read would never end.
      close(start[1]);
      char go = 0;
      (void)!read(start[0], &go, 1);  // ends when the parent closes its end: all start at once
      bool isWritten = true;
      // A child stops at the first suite it cannot open or write, and reports failure through its
      // exit code.
      for (int s = 0; s < kSuites && isWritten; ++s) {
        auto store = DefaultsStore::openIn(dir_, "suite" + std::to_string(s));
        // Each process uses a key of its own, so every suite ends with one key per process.
        isWritten = store && store->setInteger("process." + std::to_string(p), p);
      }
      _exit(isWritten ? 0 : 1);
    }
    children.push_back(child);
  }
  // Closing the parent's write end, after all children are forked, releases them all together.
  close(start[0]);
  close(start[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process could not write";
  }
  for (int s = 0; s < kSuites; ++s) {
    auto store = open("suite" + std::to_string(s));
    auto all = store.all();
    ASSERT_TRUE(all);
    // A suite with fewer than 8 keys means some process lost its write while the suite was being
    // set up.
    EXPECT_EQ(all->size(), std::size_t{kProcesses}) << "suite" << s;
  }
}

}  // namespace
}  // namespace lumeno::platform
