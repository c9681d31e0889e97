/*
 * Lists photos by name, in two kinds: read-only ones found in a directory, sorted by file name,
 * and added ones, which follow them in the order they were added. An added photo lives in memory
 * when there is no kept directory, and otherwise in a file named "<number>-<escaped name>" there.
 * On construction those files are found again and put back in number order. add() trims whatever
 * follows the image's end, checks that it decodes, replaces a photo of the same name and then
 * drops the oldest added photos until their count and total size fit the limits. data() reads a
 * photo from its file or from memory.
 */
#include "sim/photo_library.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <ranges>
#include <tuple>
#include <utility>

#include "platform/file_contents.h"
#include "platform/image_decoder.h"
#include "platform/installed_data.h"
#include "platform/lumeno_home.h"

namespace lumeno::sim {

namespace {

// The extension is lowered first, so "IMG.JPG" and "a.Png" are taken too.
bool hasImageExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

// Photos are as large as an upload may be; an endless device such as /dev/zero is refused.
platform::Result<std::string> readFile(const std::filesystem::path& path) {
  // Reads at most kMaxPhotoBytes; any failure becomes an unreadable error that keeps the
  // platform's description.
  auto bytes = platform::readFileContents(path, kMaxPhotoBytes);
  if (!bytes) {
    return platform::fail(std::string(kPhotoLibraryErrorDomain),
                          static_cast<int>(PhotoLibraryError::unreadable),
                          bytes.error().description);
  }
  return bytes;
}

bool isPng(std::string_view bytes) {
  // The eight-byte PNG signature.
  return bytes.starts_with("\x89PNG\r\n\x1a\n");
}

// Reads `count` bytes from `at`, most significant first: bytes 00 00 00 0D read as 13. Callers
// make sure those bytes exist.
std::size_t bigEndian(std::string_view bytes, std::size_t at, int count) {
  std::size_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Where a PNG file ends: after its IEND chunk. None when the chunks run past the data.
std::optional<std::size_t> pngLength(std::string_view bytes) {
  // Starts after the signature. Each chunk is a 4-byte length, a 4-byte type, the data and a
  // 4-byte CRC, so it takes 12 + length bytes.
  std::size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const std::size_t length = bigEndian(bytes, at, 4);
    // Written as a subtraction because the loop condition keeps it from going below zero, and a
    // large length then cannot overflow.
    if (length > bytes.size() - at - 12) return std::nullopt;
    const std::string_view type = bytes.substr(at + 4, 4);
    at += 12 + length;
    // An IEND chunk of length 0 at offset 100 gives 112.
    if (type == "IEND") return at;
  }
  return std::nullopt;
}

// Where a JPEG file ends: after its end-of-image marker, found by walking the segments and the
// entropy-coded data after each start of scan. None when the data ends first.
std::optional<std::size_t> jpegLength(std::string_view bytes) {
  // Skips the first two bytes, where a JPEG's start-of-image marker stands.
  std::size_t at = 2;
  while (at + 1 < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xff) return std::nullopt;
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xd9) return at + 2;
    // Restart markers and 0x01 carry no length, so only their two bytes are skipped.
    if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
      at += 2;
      continue;
    }
    // The two length bytes after the marker must be there.
    if (at + 4 > bytes.size()) return std::nullopt;
    // The length counts itself but not the marker: FF E0 00 10 moves on 2 + 16 = 18 bytes.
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
  // Anything that is not a PNG is walked as a JPEG. When no end is found, the bytes are kept whole
  // and decoding decides.
  const auto length = isPng(bytes) ? pngLength(bytes) : jpegLength(bytes);
  return length ? bytes.substr(0, *length) : bytes;
}

// Gives "\"cat.png\" could not be kept: <why>".
platform::Error notKeptError(std::string_view name, std::string_view why) {
  std::string description = "\"";
  description.append(name).append("\" could not be kept: ").append(why);
  return {std::string(kPhotoLibraryErrorDomain), static_cast<int>(PhotoLibraryError::notKept),
          std::move(description)};
}

// A photo's name in a file name: letters, digits, ".", "-", "_" and space as they are, any other
// byte as %XX, so that no name reaches outside the directory or hides as a dot file.
std::string fileNameOf(std::uint64_t number, std::string_view name) {
  // Holds the number padded to six digits (more when it is larger), the dash and the terminator.
  // Number 3 and name "a/b.png" give "000003-a%2Fb.png".
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "%06llu-", static_cast<unsigned long long>(number));
  std::string file = prefix;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '.' || c == '-' || c == '_' || c == ' ') {
      file += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      file += escaped;
    }
  }
  return file;
}

// The number and the photo's name of a kept file; none for a file not written by keep().
std::optional<std::pair<std::uint64_t, std::string>> parseFileName(std::string_view file) {
  const std::size_t dash = file.find('-');
  // At most 18 digits, so number * 10 below cannot overflow a 64-bit value.
  if (dash == std::string_view::npos || dash == 0 || dash > 18) return std::nullopt;
  std::uint64_t number = 0;
  for (const char c : file.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  std::string name;
  for (std::size_t i = dash + 1; i < file.size(); ++i) {
    if (file[i] != '%') {
      name += file[i];
      continue;
    }
    // Both hex digits must follow the "%"; upper and lower case are read alike, so "%2f" and "%2F"
    // both give "/".
    if (i + 2 >= file.size() || !std::isxdigit(static_cast<unsigned char>(file[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(file[i + 2]))) {
      return std::nullopt;
    }
    auto digit = [](char c) {
      return std::isdigit(static_cast<unsigned char>(c))
                 ? c - '0'
                 : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    };
    name.push_back(static_cast<char>(digit(file[i + 1]) * 16 + digit(file[i + 2])));
    i += 2;
  }
  // A file whose name part is empty is not taken as kept.
  if (name.empty()) return std::nullopt;
  return std::pair(number, std::move(name));
}

}  // namespace

PhotoLibrary::PhotoLibrary(std::filesystem::path directory, std::filesystem::path keptDirectory)
    : keptDirectory_(std::move(keptDirectory)) {
  std::error_code error;
  // The directory is read once, without subdirectories; errors are held in `error`, so an
  // unreadable directory simply adds nothing.
  if (!directory.empty() && std::filesystem::is_directory(directory, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
      if (entry.is_regular_file(error) && hasImageExtension(entry.path())) {
        photos_.push_back({entry.path().filename().string(), entry.path(), {}});
      }
    }
    std::ranges::sort(photos_, {}, &Photo::name);
  }
  // Kept photos are found after the directory ones, so they come after them in the list.
  findKeptPhotos();
}

void PhotoLibrary::findKeptPhotos() {
  std::error_code error;
  if (keptDirectory_.empty() || !std::filesystem::is_directory(keptDirectory_, error)) return;
  std::vector<std::pair<std::uint64_t, Photo>> kept;
  for (const auto& entry : std::filesystem::directory_iterator(keptDirectory_, error)) {
    if (!entry.is_regular_file(error)) continue;
    auto parsed = parseFileName(entry.path().filename().string());
    if (!parsed) continue;  // not one of ours (a half-written file ends in ".partial")
    const std::uintmax_t size = entry.file_size(error);
    // Files larger than a photo may be are left out.
    if (error || size > kMaxPhotoBytes) continue;
    // The next number is one past the highest seen, so new files never reuse the number of an
    // existing one.
    nextNumber_ = std::max(nextNumber_, parsed->first + 1);
    kept.emplace_back(parsed->first, Photo{.name = std::move(parsed->second),
                                           .file = entry.path(),
                                           .bytes = {},
                                           .isAdded = true,
                                           .size = static_cast<std::size_t>(size)});
  }
  // Number order is the order of keeping, which the eviction in add() relies on to find the
  // oldest.
  std::ranges::sort(kept, {}, &std::pair<std::uint64_t, Photo>::first);
  for (auto& [number, photo] : kept) {
    // A later one of the same name replaced it.
    if (auto older = std::ranges::find(photos_, photo.name, &Photo::name);
        older != photos_.end() && older->isAdded) {
      // The older kept file is deleted from disk, not only from the list.
      remove(older);
    }
    photos_.push_back(std::move(photo));
  }
}

platform::Result<std::filesystem::path> PhotoLibrary::keep(std::string_view name,
                                                           std::string_view bytes) {
  // Created afresh on each keep, so a directory removed meanwhile is made again.
  if (auto made = platform::createPrivateDirectories(keptDirectory_); !made) {
    return std::unexpected(notKeptError(name, made.error().description));
  }
  const std::filesystem::path file = keptDirectory_ / fileNameOf(nextNumber_, name);
  std::filesystem::path partial = file;
  // The bytes go to a ".partial" file first and are renamed only when complete, so the final name
  // never stands for a half-written photo.
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return std::unexpected(notKeptError(name, "writing " + partial.string() + " failed"));
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, file, error);
  if (error) {
    std::filesystem::remove(partial, error);
    return std::unexpected(notKeptError(name, "naming " + file.string() + " failed"));
  }
  // The number moves on only after a success, so a failed keep leaves it for the next attempt.
  ++nextNumber_;
  return file;
}

void PhotoLibrary::remove(std::vector<Photo>::iterator photo) {
  // Only an added photo's file is deleted; directory photos stay on disk and only leave the list.
  // The iterator is invalid afterwards.
  if (photo->isAdded && photo->file) {
    std::error_code ignored;
    std::filesystem::remove(*photo->file, ignored);
  }
  photos_.erase(photo);
}

std::vector<std::string> PhotoLibrary::names() const {
  std::vector<std::string> names;
  for (const auto& photo : photos_) names.push_back(photo.name);
  return names;
}

platform::Result<std::vector<std::string>> PhotoLibrary::add(std::string name, std::string bytes) {
  // Drops any bytes after the image's end, so a PNG with 10 bytes appended after IEND loses those
  // 10.
  bytes.resize(imageBytes(bytes).size());
  // Only whether it decodes matters: read at a reduced size, a small file of many pixels costs
  // little memory.
  if (auto image = platform::decodeImage(bytes, {.minimumLongSide = 256}); !image) {
    return platform::fail(std::string(kPhotoLibraryErrorDomain),
                          static_cast<int>(PhotoLibraryError::notAnImage),
                          "\"" + name + "\" is not a PNG or JPEG image");
  }
  // After the resize this can release capacity the trimmed bytes held.
  bytes.shrink_to_fit();
  Photo photo{
      .name = name, .file = std::nullopt, .bytes = {}, .isAdded = true, .size = bytes.size()};
  if (keptDirectory_.empty()) {
    photo.bytes = std::move(bytes);
  } else {
    auto file = keep(name, bytes);
    if (!file) return std::unexpected(file.error());
    photo.file = *std::move(file);
  }
  // A photo of the same name is replaced whatever its kind; its file is deleted only when it was
  // added. The new file is already written, under a different number.
  if (auto older = std::ranges::find(photos_, name, &Photo::name); older != photos_.end()) {
    remove(older);
  }
  photos_.push_back(std::move(photo));

  std::vector<std::string> removed;
  // Counts only added photos; directory ones weigh nothing against the limits.
  auto added = [&] {
    std::size_t count = 0;
    std::size_t total = 0;
    for (const auto& each : photos_ | std::views::filter(&Photo::isAdded)) {
      ++count;
      total += each.size;
    }
    return std::pair(count, total);
  };
  // Each round removes one added photo, and either limit being over means at least one is left, so
  // the loop always finds one and ends.
  for (auto [count, total] = added(); count > kMaxAddedPhotos || total > kMaxAddedPhotoBytes;
       std::tie(count, total) = added()) {
    // The first added photo in the list is the oldest, since added ones are appended in order. A
    // same-name replacement is not reported in `removed`.
    const auto oldest = std::ranges::find_if(photos_, &Photo::isAdded);
    removed.push_back(oldest->name);
    remove(oldest);
  }
  return removed;
}

platform::Result<std::string> PhotoLibrary::addFile(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  if (!bytes) return std::unexpected(bytes.error());
  // The photo is named by its file name alone, without the directory.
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
  // A kept photo's file is read again on each call, under the same size limit; a photo in memory
  // is returned from its stored bytes.
  if (photo->file) return readFile(*photo->file);
  return photo->bytes;
}

std::optional<std::string> PhotoLibrary::contentType(std::string_view name) const {
  auto bytes = data(name);
  if (!bytes) return std::nullopt;
  // Reads the whole photo to look at its signature; anything not a PNG is reported as JPEG.
  return isPng(*bytes) ? "image/png" : "image/jpeg";
}

const PhotoLibrary::Photo* PhotoLibrary::find(std::string_view name) const {
  // Returns the first photo with that name.
  auto found = std::ranges::find(photos_, name, &Photo::name);
  return found == photos_.end() ? nullptr : &*found;
}

std::filesystem::path defaultPhotoDirectory() {
  // Uses the installed "screenshots" data when there is one, and otherwise the test fixtures in
  // the source tree.
  return platform::installedData("screenshots")
      .value_or(std::filesystem::path(LUMENO_SOURCE_DIR) / "tests" / "fixtures" / "screenshots");
}

}  // namespace lumeno::sim
