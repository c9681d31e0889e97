/*
 * Keeps the saved back end. The URL and model go in the shared defaults store, and the key in an
 * UpstreamKeyFile. load hands out the key only when the key file's URL equals the stored URL and
 * neither folder is writable by others. save writes or drops the key before it stores the URL.
 * savedUpstreamSource wraps one UpstreamSettings in a callable that reloads on each call under a
 * mutex and merges the result with a fixed environment.
 */
#include "proxy/upstream_settings.h"

#include <memory>
#include <mutex>

#include "net/http_client.h"
#include "platform/lumeno_home.h"
#include "platform/secrets.h"

namespace lumeno::proxy {

// Fails unless both the store and the key file's location can be found.
platform::Result<UpstreamSettings> UpstreamSettings::open() {
  auto store = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
  if (!store) return std::unexpected(store.error());
  auto keyFile = UpstreamKeyFile::inHome();
  if (!keyFile) return std::unexpected(keyFile.error());
  return UpstreamSettings(*std::move(store), *std::move(keyFile));
}

platform::Result<StoredUpstream> UpstreamSettings::load() const {
  auto saved = keyFile_.readSaved();
  if (!saved) return std::unexpected(saved.error());
  StoredUpstream stored{.url = store_.text(kUpstreamURLKey),
                        .model = store_.text(kUpstreamModelKey)};
  // The key goes only to the URL it was saved with, whatever the settings say now.
  if (!*saved || !stored.url || (*saved)->url != *stored.url) return stored;
  // Whoever may write these folders can swap the settings for theirs.
  for (const auto& folder : {store_.file().parent_path(), keyFile_.file().parent_path()}) {
    // This check runs only when a key is about to be handed out.
    if (platform::isWritableByOthers(folder)) {
      return platform::fail("UpstreamSettings", 1,
                            "the folder \"" + folder.string() +
                                "\" may be written by others, so the saved key is not used; make "
                                "it its owner's only (chmod 700)");
    }
  }
  stored.key = std::move((*saved)->key);
  platform::addSecret(*stored.key);
  return stored;
}

platform::Result<void> UpstreamSettings::save(std::string_view url, std::string_view model,
                                              std::optional<std::string_view> key) {
  // The saved URL as it is shown, its password masked, and given back unchanged: the saved one.
  const auto savedUrl = store_.text(kUpstreamURLKey);
  // When the caller passes back exactly the redacted form of the saved URL, the saved URL is kept,
  // so the masked password does not replace the real one. A URL whose redacted form equals itself
  // is unchanged either way.
  if (savedUrl && url != *savedUrl && url == net::redactedUrl(*savedUrl)) url = *savedUrl;
  auto base = upstreamBaseUrl(url);
  if (!base) return std::unexpected(base.error());
  // A new key is written with the checked base URL, so it is paired with the URL being saved.
  // Because this happens before the store is written, a failure leaves the old URL in place.
  if (key) {
    if (auto valid = checkKey(*key); !valid) return valid;
    if (auto written = keyFile_.write(*key, *base); !written) return written;
  } else if (store_.text(kUpstreamURLKey) != *base) {
    if (auto removed = keyFile_.remove(); !removed) return removed;
  }
  if (auto saved = store_.setText(kUpstreamURLKey, *base); !saved) return saved;
  return saveModel(model);
}

platform::Result<void> UpstreamSettings::saveModel(std::string_view model) {
  // An empty model deletes the entry, so chooseUpstream falls back to the environment or the
  // default model.
  if (!model.empty()) return store_.setText(kUpstreamModelKey, model);
  if (auto removed = store_.remove(kUpstreamModelKey); !removed) {
    return std::unexpected(removed.error());
  }
  return {};
}

platform::Result<void> UpstreamSettings::reset() {
  // The key file goes first. If it cannot be removed, the URL and model are left as they were.
  if (auto removed = keyFile_.remove(); !removed) return removed;
  for (auto key : {kUpstreamURLKey, kUpstreamModelKey}) {
    if (auto removed = store_.remove(key); !removed) return std::unexpected(removed.error());
  }
  return {};
}

UpstreamSource savedUpstreamSource(UpstreamSettings settings, UpstreamEnvironment environment) {
  struct Shared {
    UpstreamSettings settings;
    UpstreamEnvironment environment;
    std::mutex mutex{};  // one database handle, asked from the server's thread and the main one
  };
  // Held by shared_ptr, so every copy of the returned callable shares one settings object and one
  // mutex.
  auto shared = std::make_shared<Shared>(std::move(settings), std::move(environment));
  return [shared]() -> platform::Result<std::optional<Upstream>> {
    std::lock_guard lock(shared->mutex);
    // Settings are reloaded on each call, so a back end saved since the last call takes effect.
    // The environment stays as it was when the source was made.
    auto stored = shared->settings.load();
    if (!stored) return std::unexpected(stored.error());
    return chooseUpstream(shared->environment, *stored);
  };
}

}  // namespace lumeno::proxy
