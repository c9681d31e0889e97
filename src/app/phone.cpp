/*
 * Builds one simulated phone in dependency order: the completion set-up, the optional read
 * service, a SavedBackEndStore made from the completion set-up and network manager, and last the
 * sim device, which refers to all of them. Each stage that fails returns at once, and the
 * half-built Phone is then destroyed by its unique_ptr. The device receives a pointer into the
 * Phone's own backEnd_ and a factory that makes menu services on demand.
 */
#include "app/phone.h"

#include <utility>

#include "platform/lumeno_home.h"

namespace lumeno::app {

namespace {

// Keeps the error's domain and code and only prefixes its description, so the caller still reads
// one sentence.
std::unexpected<platform::Error> phoneFailure(const platform::Error& error) {
  return platform::fail(error.domain, error.code,
                        "the simulated phone cannot start: " + error.description);
}

}  // namespace

platform::Result<std::unique_ptr<Phone>> Phone::start(platform::RunLoop& loop,
                                                      PhoneOptions options) {
  // Plain new because the constructor is private, which make_unique cannot reach.
  std::unique_ptr<Phone> phone(new Phone());
  // Without a manager in the options, the process's shared one is used, and it outlives the phone.
  auto& network =
      options.networkManager ? *options.networkManager : completion::NetworkManager::shared();

  auto completion = setUpCompletion(network);
  // Completion set-up errors pass through as they are, with no phone prefix.
  if (!completion) return std::unexpected(completion.error());
  phone->completion_ = *std::move(completion);

  if (options.readsScreenshots) {
    auto reader = setUpReadService();
    // Read service errors also pass through unchanged, since they already carry their own "cannot
    // start" sentence.
    if (!reader) return std::unexpected(reader.error());
    phone->reader_ = *std::move(reader);
  }

  // Built from the member completion_ rather than the local that was moved from, because the store
  // must be able to refer to it for its whole life.
  auto backEnd = SavedBackEndStore::forCompletion(phone->completion_, network);
  if (!backEnd) return phoneFailure(backEnd.error());
  // SavedBackEndStore has no default constructor, so the member is an optional that is filled
  // here.
  phone->backEnd_.emplace(*std::move(backEnd));

  std::optional<ocr::ReadServiceConfiguration> readService;
  std::string reader;
  // Without a reader, readService stays nullopt and the description stays "".
  if (phone->reader_) {
    readService = phone->reader_->configuration;
    reader = phone->reader_->description();
  }
  // The factory holds the manager by reference and copies the read configuration, so each call
  // builds services with the current settings and no Phone access.
  auto menuServices = [&network, readService, random = options.random] {
    return menu::MenuServices{
        .networkManager = &network, .readService = readService, .random = random};
  };
  // The photos added beside the phone are in its library again after a restart.
  std::filesystem::path keptPhotos;
  if (options.keepsAddedPhotos) {
    auto home = platform::lumenoHome();
    // The data directory is looked up, and can fail, only when photos are to be kept.
    if (!home) return phoneFailure(home.error());
    keptPhotos = *home / "photos";
  }
  // The back end is passed as a raw pointer into backEnd_; device_ is declared last, so it is
  // destroyed before the store it points to.
  auto device = sim::Device::create(loop, {.hostText = std::move(options.hostText),
                                           .hasFullAccess = options.hasFullAccess,
                                           .addedPhotoDirectory = std::move(keptPhotos),
                                           .menuServices = std::move(menuServices),
                                           .backEnd = &*phone->backEnd_,
                                           .reader = std::move(reader)});
  if (!device) return phoneFailure(device.error());
  phone->device_ = *std::move(device);
  return phone;
}

// Members are destroyed in reverse order: device_ first, then backEnd_, reader_ and completion_.
Phone::~Phone() = default;

}  // namespace lumeno::app
