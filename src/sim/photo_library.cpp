#include "sim/photo_library.h"

#include <algorithm>

#include "platform/file_contents.h"
#include "platform/image_decoder.h"
#include "platform/installed_data.h"

namespace lumeno::sim {

namespace {

bool hasImageExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

// Photos are as large as an upload may be; an endless device such as /dev/zero is refused.
platform::Result<std::string> readFile(const std::filesystem::path& path) {
  auto bytes = platform::readFileContents(path, kMaxPhotoBytes);
  if (!bytes) {
    return platform::fail(std::string(kPhotoLibraryErrorDomain),
                          static_cast<int>(PhotoLibraryError::unreadable),
                          bytes.error().description);
  }
  return bytes;
}

bool isPng(std::string_view bytes) {
  return bytes.starts_with("\x89PNG\r\n\x1a\n");
}

}  // namespace

PhotoLibrary::PhotoLibrary(std::filesystem::path directory) {
  std::error_code error;
  if (directory.empty() || !std::filesystem::is_directory(directory, error)) return;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.is_regular_file(error) && hasImageExtension(entry.path())) {
      photos_.push_back({entry.path().filename().string(), entry.path(), {}});
    }
  }
  std::ranges::sort(photos_, {}, &Photo::name);
}

std::vector<std::string> PhotoLibrary::names() const {
  std::vector<std::string> names;
  for (const auto& photo : photos_) names.push_back(photo.name);
  return names;
}

platform::Result<void> PhotoLibrary::add(std::string name, std::string bytes) {
  if (auto image = platform::decodeImage(bytes); !image) {
    return platform::fail(std::string(kPhotoLibraryErrorDomain),
                          static_cast<int>(PhotoLibraryError::notAnImage),
                          "\"" + name + "\" is not a PNG or JPEG image");
  }
  std::erase_if(photos_, [&](const Photo& photo) { return photo.name == name; });
  photos_.push_back({std::move(name), std::nullopt, std::move(bytes)});
  return {};
}

platform::Result<std::string> PhotoLibrary::addFile(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  if (!bytes) return std::unexpected(bytes.error());
  std::string name = path.filename().string();
  if (auto added = add(name, *std::move(bytes)); !added) return std::unexpected(added.error());
  return name;
}

platform::Result<std::string> PhotoLibrary::data(std::string_view name) const {
  const Photo* photo = find(name);
  if (photo == nullptr) {
    return platform::fail(std::string(kPhotoLibraryErrorDomain),
                          static_cast<int>(PhotoLibraryError::noSuchPhoto),
                          "no photo called \"" + std::string(name) + "\"");
  }
  if (photo->file) return readFile(*photo->file);
  return photo->bytes;
}

std::optional<std::string> PhotoLibrary::contentType(std::string_view name) const {
  auto bytes = data(name);
  if (!bytes) return std::nullopt;
  return isPng(*bytes) ? "image/png" : "image/jpeg";
}

const PhotoLibrary::Photo* PhotoLibrary::find(std::string_view name) const {
  auto found = std::ranges::find(photos_, name, &Photo::name);
  return found == photos_.end() ? nullptr : &*found;
}

std::filesystem::path defaultPhotoDirectory() {
  return platform::installedData("screenshots")
      .value_or(std::filesystem::path(LUMENO_SOURCE_DIR) / "tests" / "fixtures" / "screenshots");
}

}  // namespace lumeno::sim
