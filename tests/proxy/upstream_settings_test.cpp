#include "proxy/upstream_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "fakes/fresh_defaults_store.h"
#include "platform/console.h"
#include "proxy/upstream_summary.h"

namespace lumeno::proxy {
namespace {

constexpr std::string_view kKey = "sk-live-abcdefgh5678";

UpstreamKeyFile testKeyFile() {
  return UpstreamKeyFile(fakes::testDefaultsDirectory() / "keys" / kUpstreamKeyFileName);
}

UpstreamSettings testSettings() {
  return UpstreamSettings(fakes::freshDefaultsStore(platform::DefaultsStore::kSharedSuite),
                          testKeyFile());
}

mode_t modeOf(const std::filesystem::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  return status.st_mode & 07777;
}

// Sets the process's file creation mask for one test.
struct ScopedUmask {
  explicit ScopedUmask(mode_t mask) : saved(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved); }
  mode_t saved;
};

TEST(UpstreamKeyFileTest, IsCreatedForItsOwnerOnlyWhateverTheMask) {
  ScopedUmask permissive(0);
  const auto keys = testKeyFile();
  ASSERT_TRUE(keys.write(kKey));
  EXPECT_EQ(modeOf(keys.file()), 0600u);
  auto read = keys.read();
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, kKey);

  ASSERT_TRUE(keys.write("sk-second-key-0000"));
  EXPECT_EQ(modeOf(keys.file()), 0600u);
  EXPECT_EQ(*keys.read(), "sk-second-key-0000");
  EXPECT_FALSE(std::filesystem::exists(keys.file().string() + ".new"));

  ASSERT_TRUE(keys.remove());
  EXPECT_EQ(*keys.read(), std::nullopt);
  EXPECT_TRUE(keys.remove()) << "removing no key is no error";
}

TEST(UpstreamKeyFileTest, RefusesAFileOthersMayReadWithoutQuotingTheKey) {
  const auto keys = testKeyFile();
  ASSERT_TRUE(keys.write(kKey));
  std::filesystem::permissions(keys.file(), std::filesystem::perms::group_read,
                               std::filesystem::perm_options::add);
  auto read = keys.read();
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().description.find("chmod 600"), std::string::npos);
  EXPECT_EQ(read.error().description.find(kKey), std::string::npos);
  ASSERT_TRUE(keys.write(kKey)) << "saving again mends it";
  EXPECT_EQ(*keys.read(), kKey);
}

TEST(UpstreamKeyFileTest, RefusesKeysThatCannotGoIntoAHeader) {
  const auto keys = testKeyFile();
  ASSERT_TRUE(keys.write(kKey));
  for (const std::string& bad :
       {std::string(), std::string("sk two words"), std::string("sk-a\r\nX-Injected: 1"),
        std::string("sk-é"), std::string(kMaxUpstreamKeyBytes + 1, 'k')}) {
    auto written = keys.write(bad);
    ASSERT_FALSE(written) << bad;
    if (!bad.empty()) {
      EXPECT_EQ(written.error().description.find(bad), std::string::npos);
    }
  }
  EXPECT_EQ(*keys.read(), kKey) << "a refused key changes nothing";
}

TEST(UpstreamKeyFileTest, AURLAtTheLimitIsKeptWholeAndOneByteMoreIsRefused) {
  const auto keys = testKeyFile();
  const std::string longestKey(kMaxUpstreamKeyBytes, 'k');
  const std::string prefix = "https://llm.example.com/";
  const std::string longestUrl = prefix + std::string(kMaxUpstreamKeyBytes - prefix.size(), 'u');
  ASSERT_TRUE(keys.write(longestKey, longestUrl));
  const auto saved = keys.readSaved();
  ASSERT_TRUE(saved && *saved) << "the longest key beside the longest URL";
  EXPECT_EQ((*saved)->key, longestKey);
  EXPECT_EQ((*saved)->url, longestUrl);

  auto refused = keys.write(kKey, longestUrl + "u");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().description, "the key's URL must be one short line");
  EXPECT_EQ((*keys.readSaved())->url, longestUrl) << "a refused URL changes nothing";
}

TEST(UpstreamSettingsTest, SavesLoadsAndResets) {
  auto settings = testSettings();
  EXPECT_EQ(settings.load()->url, std::nullopt);

  ASSERT_TRUE(settings.save("http://127.0.0.1:11434/v1/", "llama3", kKey));
  auto stored = settings.load();
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->url, "http://127.0.0.1:11434/v1");
  EXPECT_EQ(stored->model, "llama3");
  EXPECT_EQ(stored->key, kKey);

  ASSERT_TRUE(settings.save("http://127.0.0.1:11434/v1", "", std::nullopt));
  EXPECT_EQ(settings.load()->key, kKey) << "the same server keeps its key";
  EXPECT_EQ(settings.load()->model, std::nullopt) << "an empty model means the default";

  ASSERT_TRUE(settings.save("https://llm.example.com/v1", "big", std::nullopt));
  EXPECT_EQ(settings.load()->key, std::nullopt) << "a key never follows to another server";

  ASSERT_TRUE(settings.reset());
  stored = settings.load();
  EXPECT_EQ(stored->url, std::nullopt);
  EXPECT_EQ(stored->model, std::nullopt);
  EXPECT_EQ(stored->key, std::nullopt);
}

TEST(UpstreamBaseUrlTest, DropsEveryTrailingSlashAndRefusesWhatTheClientWould) {
  struct Case {
    std::string given;
    std::optional<std::string> base;
  };
  const Case cases[] = {
      {"https://llm.example.com/v1", "https://llm.example.com/v1"},
      {"https://llm.example.com/v1/", "https://llm.example.com/v1"},
      {"https://llm.example.com/v1//", "https://llm.example.com/v1"},
      {"http://127.0.0.1:11434///", "http://127.0.0.1:11434"},
      {"http://llm.example.com/v1", std::nullopt},
      {"///", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto base = upstreamBaseUrl(c.given);
    EXPECT_EQ(base ? std::optional(*base) : std::nullopt, c.base) << c.given;
  }
}

TEST(UpstreamSettingsTest, ARefusedURLChangesNothing) {
  auto settings = testSettings();
  ASSERT_TRUE(settings.save("https://llm.example.com/v1", "big", kKey));
  for (const char* url : {"http://llm.example.com/v1", "ftp://127.0.0.1/v1", "", "not a url"}) {
    auto saved = settings.save(url, "other", "sk-other-key-1111");
    EXPECT_FALSE(saved) << url;
  }
  auto stored = settings.load();
  EXPECT_EQ(stored->url, "https://llm.example.com/v1");
  EXPECT_EQ(stored->model, "big");
  EXPECT_EQ(stored->key, kKey);
}

// `lumeno defaults write ... upstreamURL` and the like: the suite changed behind the settings'
// back.
void writeSharedSetting(std::string_view key, std::string_view value) {
  auto store = platform::DefaultsStore::openIn(fakes::testDefaultsDirectory(),
                                               platform::DefaultsStore::kSharedSuite);
  ASSERT_TRUE(store) << store.error();
  ASSERT_TRUE(store->setText(key, value));
}

TEST(UpstreamSettingsTest, TheKeyGoesOnlyToTheURLItWasSavedWith) {
  auto settings = testSettings();
  ASSERT_TRUE(settings.save("https://llm.example.com/v1", "big", kKey));
  writeSharedSetting(kUpstreamURLKey, "https://attacker.example/v1");
  auto stored = settings.load();
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->url, "https://attacker.example/v1");
  EXPECT_EQ(stored->key, std::nullopt) << "the key does not follow a URL written into the settings";
  writeSharedSetting(kUpstreamURLKey, "https://llm.example.com/v1");
  EXPECT_EQ(settings.load()->key, kKey);
  // The key in use never shows on the console, whoever echoes it.
  platform::ConsoleCapture capture;
  platform::consoleLog("last read: Bearer " + std::string(kKey));
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"last read: Bearer ••••"});
  // A key file from before keys named their URL is bound to none.
  std::ofstream(testKeyFile().file(), std::ios::trunc) << kKey << "\n";
  EXPECT_EQ(settings.load()->key, std::nullopt);
}

TEST(UpstreamSettingsTest, FoldersAreTheOwnersOnlyAndOthersWritableOnesKeepTheKeyUnused) {
  {
    ScopedUmask permissive(0);
    const auto deep = fakes::testDefaultsDirectory() / "a" / "b";
    ASSERT_TRUE(platform::DefaultsStore::openIn(deep, platform::DefaultsStore::kSharedSuite));
    EXPECT_EQ(modeOf(deep), 0700u);
    EXPECT_EQ(modeOf(deep.parent_path()), 0700u);
    const UpstreamKeyFile keys(fakes::testDefaultsDirectory() / "c" / kUpstreamKeyFileName);
    ASSERT_TRUE(keys.write(kKey));
    EXPECT_EQ(modeOf(keys.file().parent_path()), 0700u);
  }
  auto settings = testSettings();
  ASSERT_TRUE(settings.save("https://llm.example.com/v1", "big", kKey));
  for (const auto& folder : {fakes::testDefaultsDirectory(), testKeyFile().file().parent_path()}) {
    std::filesystem::permissions(folder, std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    auto stored = settings.load();
    ASSERT_FALSE(stored) << folder;
    EXPECT_NE(stored.error().description.find("chmod 700"), std::string::npos);
    EXPECT_EQ(stored.error().description.find(kKey), std::string::npos);
    std::filesystem::permissions(folder, std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(settings.load()->key, kKey) << folder;
  }
}

using Variables = std::map<std::string, std::string, std::less<>>;

UpstreamEnvironment environmentOf(const Variables& variables) {
  auto environment = upstreamEnvironment([&](std::string_view name) -> std::optional<std::string> {
    auto it = variables.find(name);
    return it == variables.end() ? std::nullopt : std::optional(it->second);
  });
  EXPECT_TRUE(environment) << environment.error();
  return environment ? *environment : UpstreamEnvironment{};
}

TEST(ChooseUpstreamTest, TheEnvironmentWinsSettingBySetting) {
  const StoredUpstream saved{
      .url = "http://127.0.0.1:8000/v1", .model = "saved-model", .key = "sk-saved-key"};
  struct Case {
    const char* name;
    Variables environment;
    StoredUpstream stored;
    std::optional<Upstream> expected;
  };
  const std::vector<Case> cases = {
      {"nothing anywhere: offline", {}, {}, std::nullopt},
      {"a key alone sends nothing", {{"OPENAI_API_KEY", "sk-env"}}, {}, std::nullopt},
      {"the saved back end",
       {},
       saved,
       Upstream{"http://127.0.0.1:8000/v1", "sk-saved-key", "saved-model"}},
      {"saved URL without model or key",
       {},
       {.url = "https://x.example/v1"},
       Upstream{"https://x.example/v1", "", "gpt-4o"}},
      {"the environment's model wins",
       {{"LUMENO_UPSTREAM_MODEL", "env-model"}},
       saved,
       Upstream{"http://127.0.0.1:8000/v1", "sk-saved-key", "env-model"}},
      {"the environment's key wins",
       {{"LUMENO_UPSTREAM_KEY", "sk-env"}},
       saved,
       Upstream{"http://127.0.0.1:8000/v1", "sk-env", "saved-model"}},
      {"a saved key never goes to the environment's URL",
       {{"LUMENO_UPSTREAM_URL", "https://env.example/v1"}},
       saved,
       Upstream{"https://env.example/v1", "", "saved-model"}},
      {"the environment's whole upstream",
       {{"OPENAI_BASE_URL", "https://env.example/v1/"}, {"OPENAI_API_KEY", "sk-env"}},
       saved,
       Upstream{"https://env.example/v1", "sk-env", "saved-model"}},
  };
  for (const auto& c : cases) {
    auto chosen = chooseUpstream(environmentOf(c.environment), c.stored);
    ASSERT_TRUE(chosen) << c.name << ": " << chosen.error();
    ASSERT_EQ(chosen->has_value(), c.expected.has_value()) << c.name;
    if (!c.expected) continue;
    EXPECT_EQ((*chosen)->baseUrl, c.expected->baseUrl) << c.name;
    EXPECT_EQ((*chosen)->apiKey, c.expected->apiKey) << c.name;
    EXPECT_EQ((*chosen)->model, c.expected->model) << c.name;
  }
}

TEST(ChooseUpstreamTest, ASavedURLWrittenBehindItsBackIsAnError) {
  auto chosen = chooseUpstream({}, {.url = "http://llm.example.com/v1"});
  ASSERT_FALSE(chosen);
  EXPECT_NE(chosen.error().description.find("the saved back end URL"), std::string::npos);
}

TEST(UpstreamSummaryTest, ShowsWhatTheEnvironmentFixesAndTheKeyOnlyMasked) {
  const StoredUpstream saved{
      .url = "http://127.0.0.1:8000/v1", .model = {}, .key = std::string(kKey)};
  auto summary = summarizeUpstream({}, saved);
  EXPECT_TRUE(summary.isServer);
  EXPECT_EQ(summary.url.shown, "http://127.0.0.1:8000/v1");
  EXPECT_EQ(summary.url.variable, "");
  EXPECT_EQ(summary.model.shown, "gpt-4o");
  EXPECT_EQ(summary.key.shown, "••••") << "no part of the key, not even its end";

  summary = summarizeUpstream(environmentOf({{"OPENAI_BASE_URL", "https://env.example/v1"},
                                             {"LUMENO_UPSTREAM_MODEL", "m"}}),
                              saved);
  EXPECT_EQ(summary.url.shown, "https://env.example/v1");
  EXPECT_EQ(summary.url.variable, "OPENAI_BASE_URL");
  EXPECT_EQ(summary.model.variable, "LUMENO_UPSTREAM_MODEL");
  EXPECT_EQ(summary.key.shown, "") << "the saved key is not used with the environment's URL";
  EXPECT_EQ(summary.key.variable, "OPENAI_BASE_URL");

  summary = summarizeUpstream({}, {});
  EXPECT_FALSE(summary.isServer);
}

TEST(UpstreamSummaryTest, APasswordInTheURLIsNeverShown) {
  auto summary = summarizeUpstream({}, {.url = "https://me:hunter2@llm.example.com/v1"});
  EXPECT_EQ(summary.url.shown, "https://***@llm.example.com/v1");
  summary = summarizeUpstream(
      environmentOf({{"LUMENO_UPSTREAM_URL", "https://me:hunter2@env.example/v1"}}), {});
  EXPECT_EQ(summary.url.shown, "https://***@env.example/v1");

  // The URL as shown, saved back unchanged (a new model, say), keeps the password and the key.
  auto settings = testSettings();
  ASSERT_TRUE(settings.save("https://me:hunter2@llm.example.com/v1", "big", kKey));
  ASSERT_TRUE(settings.save("https://***@llm.example.com/v1", "bigger", std::nullopt));
  auto stored = settings.load();
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->url, "https://me:hunter2@llm.example.com/v1");
  EXPECT_EQ(stored->model, "bigger");
  EXPECT_EQ(stored->key, kKey);
}

}  // namespace
}  // namespace lumeno::proxy
