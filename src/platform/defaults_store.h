#pragma once
// The phone's settings store: named suites of typed values (text, integer, list of texts).
//
// Each suite is one SQLite file, "<LUMENO_HOME>/defaults/<suite>.sqlite", in WAL mode with a busy
// timeout, so the keyboard and the containing app can read and write the same suite from two
// processes at once. Every handle talks to the file directly: a value written through one handle
// is seen at once by every other handle, in this process or another one.
//
// A missing key reads as absent (std::nullopt) and the caller applies its own default; a key that
// holds another type reads as absent for that type. A file that cannot be opened or is not a
// settings store (not SQLite, or another program's database) gives an Error from open(); it is
// never changed, deleted or recreated, so nothing that is in it is lost. Suites carry their own
// application id in the SQLite header.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/error.h"

struct sqlite3;

namespace lumeno::platform {

using DefaultsValue = std::variant<std::string, std::int64_t, std::vector<std::string>>;

class DefaultsStore {
 public:
  // Codes of the "defaults" error domain; failures of the database itself come in the "SQLite"
  // domain with SQLite's extended result code.
  enum ErrorCode : std::int64_t {
    kInvalidSuiteName = 1,
    kMissingSuite = 2,
    kNoDirectory = 3,
    kNotASuite = 4,  // the file is another program's SQLite database
  };

  // The suite that stands for the process's standard settings.
  static constexpr std::string_view kStandardSuite = "standard";
  // The app group shared by the keyboard and the containing app.
  static constexpr std::string_view kSharedSuite = "group.corvel.tavish.lumeno.common";

  enum class Missing { create, fail };

  // Opens (creating if needed) the suite under lumenoHome()/defaults. A suite name is a file name:
  // letters, digits, '.', '-' and '_', not starting with '.', at most 200 bytes.
  static Result<DefaultsStore> open(std::string_view suite);
  static Result<DefaultsStore> openStandard();
  // The same, in `directory`; with Missing::fail a suite without a file is an error, not created.
  static Result<DefaultsStore> openIn(const std::filesystem::path& directory,
                                      std::string_view suite, Missing missing = Missing::create);

  // Whether `suite` is a usable suite name; the error says why not.
  static Result<void> checkSuiteName(std::string_view suite);

  DefaultsStore(DefaultsStore&&) noexcept;
  DefaultsStore& operator=(DefaultsStore&&) noexcept;
  ~DefaultsStore();

  const std::string& suite() const { return suite_; }
  const std::filesystem::path& file() const { return file_; }

  // Absent when the key is missing, holds another type, or the file cannot be read right now (a
  // read failure after a successful open is written to the console).
  std::optional<std::string> text(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;
  std::optional<std::vector<std::string>> textList(std::string_view key) const;
  std::optional<DefaultsValue> value(std::string_view key) const;

  Result<void> setText(std::string_view key, std::string_view value);
  Result<void> setInteger(std::string_view key, std::int64_t value);
  Result<void> setTextList(std::string_view key, const std::vector<std::string>& value);
  Result<void> setValue(std::string_view key, const DefaultsValue& value);
  // Whether there was a value to remove.
  Result<bool> remove(std::string_view key);
  // Removes every key of the suite; the file stays.
  Result<void> removeAll();

  // Runs `change` as one transaction that no other handle, in this process or another, can
  // interleave with: a read-modify-write inside it loses no other writer's change. What `change`
  // wrote is kept only when it succeeds; an error rolls it all back and is returned. Not nestable.
  Result<void> inTransaction(const std::function<Result<void>()>& change);

  // Every key with its value, in key order.
  Result<std::map<std::string, DefaultsValue>> all() const;
  Result<std::vector<std::string>> keys() const;

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  DefaultsStore(std::string suite, std::filesystem::path file, sqlite3* db);

  std::string suite_;
  std::filesystem::path file_;
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace lumeno::platform
