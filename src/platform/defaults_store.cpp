#include "platform/defaults_store.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "platform/console.h"
#include "platform/lumeno_home.h"
#include "platform/text_list_encoding.h"

namespace lumeno::platform {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr auto kModeRetryPause = std::chrono::milliseconds(10);
constexpr std::size_t kMaxSuiteNameBytes = 200;

// Stored in the "type" column; the value column holds TEXT, INTEGER or the encoded list (BLOB).
constexpr std::string_view kTextType = "text";
constexpr std::string_view kIntegerType = "integer";
constexpr std::string_view kListType = "list";

// One prepared statement, finalized when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) {
    code_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool isValid() const { return code_ == SQLITE_OK; }
  void bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bindBlob(int index, std::string_view data) {
    // A zero-length blob still binds as a blob (not NULL) when given a non-null pointer.
    sqlite3_bind_blob(stmt_, index, data.empty() ? "" : data.data(), static_cast<int>(data.size()),
                      SQLITE_TRANSIENT);
  }
  void bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return code_ = sqlite3_step(stmt_); }
  std::string columnText(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }
  std::int64_t columnInteger(int column) const { return sqlite3_column_int64(stmt_, column); }
  int columnType(int column) const { return sqlite3_column_type(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int code_ = SQLITE_OK;
};

Error sqliteError(sqlite3* db, const std::filesystem::path& file, std::string_view doing) {
  const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
  const char* message = db ? sqlite3_errmsg(db) : "out of memory";
  return Error{"SQLite", code,
               "Cannot " + std::string(doing) + " the settings store " + file.string() + ": " +
                   message + "."};
}

// Reads the typed value of a row whose columns `first` and `first + 1` are type and value; absent
// when the row is malformed (another program wrote it).
std::optional<DefaultsValue> rowValue(const Statement& row, int first) {
  const std::string type = row.columnText(first);
  const int value = first + 1;
  if (type == kTextType && row.columnType(value) == SQLITE_TEXT) return row.columnText(value);
  if (type == kIntegerType && row.columnType(value) == SQLITE_INTEGER) {
    return row.columnInteger(value);
  }
  if (type == kListType && row.columnType(value) == SQLITE_BLOB) {
    if (auto items = decodeTextList(row.columnText(value))) return *std::move(items);
  }
  return std::nullopt;
}

// Marks a database as a settings suite, in its header: "Lmno".
constexpr std::int64_t kApplicationId = 0x4c6d6e6f;

// Runs `sql` to its end.
Result<void> run(sqlite3* db, const std::filesystem::path& file, std::string_view sql) {
  Statement statement(db, sql);
  int code = statement.isValid() ? SQLITE_ROW : SQLITE_ERROR;
  while (code == SQLITE_ROW) code = statement.step();
  if (code != SQLITE_DONE) return std::unexpected(sqliteError(db, file, "open"));
  return {};
}

Result<std::int64_t> integerOf(sqlite3* db, const std::filesystem::path& file,
                               std::string_view sql) {
  Statement query(db, sql);
  if (!query.isValid() || query.step() != SQLITE_ROW) {
    return std::unexpected(sqliteError(db, file, "open"));
  }
  return query.columnInteger(0);
}

Error notASuite(const std::filesystem::path& file) {
  return Error{"defaults", DefaultsStore::kNotASuite,
               "The file " + file.string() +
                   " is another program's database, not a settings suite; it is left as it is."};
}

// Makes sure the database is a settings suite: one marked with our application id, a new empty
// database (which becomes one), or a suite written before suites were marked (its only table is
// ours, in our shape; it is marked now). Anything else is refused without a change.
Result<void> claimSuite(sqlite3* db, const std::filesystem::path& file) {
  auto id = integerOf(db, file, "PRAGMA application_id");
  if (!id) return std::unexpected(id.error());
  if (*id == kApplicationId) return {};
  if (*id != 0) return std::unexpected(notASuite(file));

  // Another process may be claiming the same new file: decide under the write lock.
  if (auto began = run(db, file, "BEGIN IMMEDIATE"); !began) return began;
  auto decide = [&]() -> Result<void> {
    auto recheck = integerOf(db, file, "PRAGMA application_id");
    if (!recheck) return std::unexpected(recheck.error());
    if (*recheck == kApplicationId) return {};
    if (*recheck != 0) return std::unexpected(notASuite(file));
    auto objects =
        integerOf(db, file, "SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
    auto ours = integerOf(db, file,
                          "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                          "name = 'defaults_values'");
    if (!objects || !ours) return std::unexpected(objects ? ours.error() : objects.error());
    if (*objects == 0) {
      auto created = run(db, file,
                         "CREATE TABLE defaults_values ("
                         "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)");
      if (!created) return created;
    } else if (*objects != 1 || *ours != 1 ||
               !Statement(db, "SELECT key, type, value FROM defaults_values LIMIT 0").isValid()) {
      return std::unexpected(notASuite(file));
    }
    return run(db, file, "PRAGMA application_id = " + std::to_string(kApplicationId));
  };
  auto decided = decide();
  if (auto ended = run(db, file, decided ? "COMMIT" : "ROLLBACK"); decided && !ended) return ended;
  return decided;
}

// Switches the suite to WAL, which it keeps. Another process may switch it between this
// connection's first read and its own switch: the connection then still takes the file for a
// rollback-journal one, and its switch wants a lock that the other's open connection holds as long
// as it is open, so SQLite answers "database is locked" at once. That attempt has read the header
// anew, so the next one finds WAL and is done.
Result<void> useWriteAheadLog(sqlite3* db, const std::filesystem::path& file) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (true) {
    Statement mode(db, "PRAGMA journal_mode=WAL");
    const int code = mode.isValid() ? mode.step() : SQLITE_ERROR;
    if (code == SQLITE_ROW) return {};
    if ((code & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
      return std::unexpected(sqliteError(db, file, "open"));
    std::this_thread::sleep_for(kModeRetryPause);
  }
}

}  // namespace

void DefaultsStore::Closer::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

DefaultsStore::DefaultsStore(std::string suite, std::filesystem::path file, sqlite3* db)
    : suite_(std::move(suite)), file_(std::move(file)), db_(db) {}
DefaultsStore::DefaultsStore(DefaultsStore&&) noexcept = default;
DefaultsStore& DefaultsStore::operator=(DefaultsStore&&) noexcept = default;
DefaultsStore::~DefaultsStore() = default;

Result<void> DefaultsStore::checkSuiteName(std::string_view suite) {
  if (suite.empty()) return fail("defaults", kInvalidSuiteName, "A suite name cannot be empty.");
  if (suite.size() > kMaxSuiteNameBytes) {
    return fail("defaults", kInvalidSuiteName,
                "A suite name can have at most " + std::to_string(kMaxSuiteNameBytes) + " bytes.");
  }
  const bool safe =
      suite.front() != '.' && suite.find_first_not_of(
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                  "0123456789.-_") == std::string_view::npos;
  if (!safe) {
    return fail("defaults", kInvalidSuiteName,
                "The suite name \"" + std::string(suite) +
                    "\" may hold only letters, digits, '.', '-' and '_', and not start with '.'.");
  }
  return {};
}

Result<DefaultsStore> DefaultsStore::open(std::string_view suite) {
  auto home = lumenoHome();
  if (!home) return std::unexpected(home.error());
  return openIn(*home / "defaults", suite);
}

Result<DefaultsStore> DefaultsStore::openStandard() {
  return open(kStandardSuite);
}

Result<DefaultsStore> DefaultsStore::openIn(const std::filesystem::path& directory,
                                            std::string_view suite, Missing missing) {
  if (auto valid = checkSuiteName(suite); !valid) return std::unexpected(valid.error());
  const auto file = directory / (std::string(suite) + ".sqlite");

  std::error_code error;
  if (missing == Missing::fail && !std::filesystem::exists(file, error)) {
    return fail(
        "defaults", kMissingSuite,
        "The suite \"" + std::string(suite) + "\" does not exist in " + directory.string() + ".");
  }
  if (auto created = createPrivateDirectories(directory); !created) {
    return fail("defaults", kNoDirectory,
                "Cannot create the settings directory " + directory.string() + ": " +
                    created.error().description + ".");
  }

  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX |
                    (missing == Missing::create ? SQLITE_OPEN_CREATE : 0);
  const int opened = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  DefaultsStore store(std::string(suite), file, raw);
  if (opened != SQLITE_OK) return std::unexpected(sqliteError(raw, file, "open"));
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);

  // Reading the header first: a file that is not a database, or not a suite, fails untouched.
  if (auto claimed = claimSuite(raw, file); !claimed) return std::unexpected(claimed.error());
  if (auto logged = useWriteAheadLog(raw, file); !logged) return std::unexpected(logged.error());
  if (auto ran = run(raw, file, "PRAGMA synchronous=NORMAL"); !ran)
    return std::unexpected(ran.error());
  return store;
}

std::optional<DefaultsValue> DefaultsStore::value(std::string_view key) const {
  Statement query(db_.get(), "SELECT type, value FROM defaults_values WHERE key = ?1");
  if (!query.isValid()) {
    consoleLog("[defaults] " + sqliteError(db_.get(), file_, "read").description);
    return std::nullopt;
  }
  query.bind(1, key);
  switch (query.step()) {
    case SQLITE_ROW:
      return rowValue(query, 0);
    case SQLITE_DONE:
      return std::nullopt;
    default:
      consoleLog("[defaults] " + sqliteError(db_.get(), file_, "read").description);
      return std::nullopt;
  }
}

namespace {
template <class T>
std::optional<T> valueAs(std::optional<DefaultsValue> value) {
  if (value && std::holds_alternative<T>(*value)) return std::get<T>(*std::move(value));
  return std::nullopt;
}
}  // namespace

std::optional<std::string> DefaultsStore::text(std::string_view key) const {
  return valueAs<std::string>(value(key));
}

std::optional<std::int64_t> DefaultsStore::integer(std::string_view key) const {
  return valueAs<std::int64_t>(value(key));
}

std::optional<std::vector<std::string>> DefaultsStore::textList(std::string_view key) const {
  return valueAs<std::vector<std::string>>(value(key));
}

Result<void> DefaultsStore::setValue(std::string_view key, const DefaultsValue& value) {
  Statement upsert(db_.get(),
                   "INSERT INTO defaults_values (key, type, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
  if (!upsert.isValid()) return std::unexpected(sqliteError(db_.get(), file_, "write"));
  upsert.bind(1, key);
  if (const auto* text = std::get_if<std::string>(&value)) {
    upsert.bind(2, kTextType);
    upsert.bind(3, std::string_view(*text));
  } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
    upsert.bind(2, kIntegerType);
    upsert.bind(3, *number);
  } else {
    upsert.bind(2, kListType);
    upsert.bindBlob(3, encodeTextList(std::get<std::vector<std::string>>(value)));
  }
  if (upsert.step() != SQLITE_DONE) return std::unexpected(sqliteError(db_.get(), file_, "write"));
  return {};
}

Result<void> DefaultsStore::setText(std::string_view key, std::string_view value) {
  return setValue(key, std::string(value));
}

Result<void> DefaultsStore::setInteger(std::string_view key, std::int64_t value) {
  return setValue(key, value);
}

Result<void> DefaultsStore::setTextList(std::string_view key,
                                        const std::vector<std::string>& value) {
  return setValue(key, value);
}

Result<bool> DefaultsStore::remove(std::string_view key) {
  Statement erase(db_.get(), "DELETE FROM defaults_values WHERE key = ?1");
  if (!erase.isValid()) return std::unexpected(sqliteError(db_.get(), file_, "write"));
  erase.bind(1, key);
  if (erase.step() != SQLITE_DONE) return std::unexpected(sqliteError(db_.get(), file_, "write"));
  return sqlite3_changes(db_.get()) > 0;
}

Result<void> DefaultsStore::removeAll() {
  Statement erase(db_.get(), "DELETE FROM defaults_values");
  if (!erase.isValid() || erase.step() != SQLITE_DONE) {
    return std::unexpected(sqliteError(db_.get(), file_, "write"));
  }
  return {};
}

Result<void> DefaultsStore::inTransaction(const std::function<Result<void>()>& change) {
  // IMMEDIATE takes the write lock at once (waiting up to the busy timeout), so two handles cannot
  // both read the old value and then each write their own change over the other's.
  if (auto begun = run(db_.get(), file_, "BEGIN IMMEDIATE"); !begun) {
    return std::unexpected(sqliteError(db_.get(), file_, "write"));
  }
  auto changed = change();
  if (!changed) {
    (void)run(db_.get(), file_, "ROLLBACK");
    return changed;
  }
  if (auto committed = run(db_.get(), file_, "COMMIT"); !committed) {
    const Error error = sqliteError(db_.get(), file_, "write");
    (void)run(db_.get(), file_, "ROLLBACK");
    return std::unexpected(error);
  }
  return {};
}

Result<std::map<std::string, DefaultsValue>> DefaultsStore::all() const {
  Statement query(db_.get(), "SELECT key, type, value FROM defaults_values ORDER BY key");
  if (!query.isValid()) return std::unexpected(sqliteError(db_.get(), file_, "read"));
  std::map<std::string, DefaultsValue> values;
  int code = SQLITE_OK;
  while ((code = query.step()) == SQLITE_ROW) {
    if (auto value = rowValue(query, 1)) values.emplace(query.columnText(0), *std::move(value));
  }
  if (code != SQLITE_DONE) return std::unexpected(sqliteError(db_.get(), file_, "read"));
  return values;
}

Result<std::vector<std::string>> DefaultsStore::keys() const {
  auto values = all();
  if (!values) return std::unexpected(values.error());
  std::vector<std::string> names;
  for (const auto& [key, value] : *values) names.push_back(key);
  return names;
}

}  // namespace lumeno::platform
