#include "proxy/upstream_settings.h"

#include <memory>
#include <mutex>

namespace lumeno::proxy {

platform::Result<UpstreamSettings> UpstreamSettings::open() {
  auto store = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
  if (!store) return std::unexpected(store.error());
  auto keyFile = UpstreamKeyFile::inHome();
  if (!keyFile) return std::unexpected(keyFile.error());
  return UpstreamSettings(*std::move(store), *std::move(keyFile));
}

platform::Result<StoredUpstream> UpstreamSettings::load() const {
  auto key = keyFile_.read();
  if (!key) return std::unexpected(key.error());
  return StoredUpstream{.url = store_.text(kUpstreamURLKey),
                        .model = store_.text(kUpstreamModelKey),
                        .key = *std::move(key)};
}

platform::Result<void> UpstreamSettings::save(std::string_view url, std::string_view model,
                                              std::optional<std::string_view> key) {
  auto base = upstreamBaseUrl(url);
  if (!base) return std::unexpected(base.error());
  if (key) {
    if (auto valid = checkKey(*key); !valid) return valid;
    if (auto written = keyFile_.write(*key); !written) return written;
  } else if (store_.text(kUpstreamURLKey) != *base) {
    if (auto removed = keyFile_.remove(); !removed) return removed;
  }
  if (auto saved = store_.setText(kUpstreamURLKey, *base); !saved) return saved;
  return saveModel(model);
}

platform::Result<void> UpstreamSettings::saveModel(std::string_view model) {
  if (!model.empty()) return store_.setText(kUpstreamModelKey, model);
  if (auto removed = store_.remove(kUpstreamModelKey); !removed) {
    return std::unexpected(removed.error());
  }
  return {};
}

platform::Result<void> UpstreamSettings::reset() {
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
  auto shared = std::make_shared<Shared>(std::move(settings), std::move(environment));
  return [shared]() -> platform::Result<std::optional<Upstream>> {
    std::lock_guard lock(shared->mutex);
    auto stored = shared->settings.load();
    if (!stored) return std::unexpected(stored.error());
    return chooseUpstream(shared->environment, *stored);
  };
}

}  // namespace lumeno::proxy
