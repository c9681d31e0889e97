#include "sim/photo_library.h"

#include <algorithm>
#include <ranges>
#include <tuple>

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

std::size_t bigEndian(std::string_view bytes, std::size_t at, int count) {
  std::size_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Where a PNG file ends: after its IEND chunk. None when the chunks run past the data.
std::optional<std::size_t> pngLength(std::string_view bytes) {
  std::size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const std::size_t length = bigEndian(bytes, at, 4);
    if (length > bytes.size() - at - 12) return std::nullopt;
    const std::string_view type = bytes.substr(at + 4, 4);
    at += 12 + length;
    if (type == "IEND") return at;
  }
  return std::nullopt;
}

// Where a JPEG file ends: after its end-of-image marker, found by walking the segments and the
// entropy-coded data after each start of scan. None when the data ends first.
std::optional<std::size_t> jpegLength(std::string_view bytes) {
  std::size_t at = 2;
  while (at + 1 < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xff) return std::nullopt;
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xd9) return at + 2;
    if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (at + 4 > bytes.size()) return std::nullopt;
    at += 2 + bigEndian(bytes, at + 2, 2);
    if (marker != 0xda) continue;
    // Scan data: a 0xff is data when 0x00 or a restart marker follows it.
    while (at + 1 < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[at + 1]);
      if (static_cast<unsigned char>(bytes[at]) == 0xff && next != 0x00 &&
          !(next >= 0xd0 && next <= 0xd7)) {
        break;
      }
      ++at;
    }
  }
  return std::nullopt;
}

// The image's own bytes: `bytes` without whatever follows the end of the image.
std::string_view imageBytes(std::string_view bytes) {
  const auto length = isPng(bytes) ? pngLength(bytes) : jpegLength(bytes);
  return length ? bytes.substr(0, *length) : bytes;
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

platform::Result<std::vector<std::string>> PhotoLibrary::add(std::string name, std::string bytes) {
  bytes.resize(imageBytes(bytes).size());
  // Only whether it decodes matters: read at a reduced size, a small file of many pixels costs
  // little memory.
  if (auto image = platform::decodeImage(bytes, {.minimumLongSide = 256}); !image) {
    return platform::fail(std::string(kPhotoLibraryErrorDomain),
                          static_cast<int>(PhotoLibraryError::notAnImage),
                          "\"" + name + "\" is not a PNG or JPEG image");
  }
  bytes.shrink_to_fit();
  std::erase_if(photos_, [&](const Photo& photo) { return photo.name == name; });
  photos_.push_back({std::move(name), std::nullopt, std::move(bytes)});

  std::vector<std::string> removed;
  auto isAdded = [](const Photo& photo) { return !photo.file; };
  auto added = [&] {
    std::size_t count = 0;
    std::size_t total = 0;
    for (const auto& photo : photos_ | std::views::filter(isAdded)) {
      ++count;
      total += photo.bytes.size();
    }
    return std::pair(count, total);
  };
  for (auto [count, total] = added(); count > kMaxAddedPhotos || total > kMaxAddedPhotoBytes;
       std::tie(count, total) = added()) {
    const auto oldest = std::ranges::find_if(photos_, isAdded);
    removed.push_back(oldest->name);
    photos_.erase(oldest);
  }
  return removed;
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
