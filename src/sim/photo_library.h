#pragma once
// The phone's photo library: the screenshots that ship with the simulator (one directory of PNG
// and JPEG files) and the photos added while it runs. Only images get in: anything that does not
// decode as a PNG or JPEG picture is refused, so the picker never offers something else. An added
// photo is kept up to the end of its image (whatever follows is dropped), and the added photos are
// capped in count and bytes: the oldest added go first. Given a directory to keep them in, added
// photos are files there ("000001-<name>", numbered in the order added) and are in the library
// again after a restart, as a phone's photos outlive the apps that show them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace lumeno::sim {

// The error domain of refused photos; codes below.
inline constexpr std::string_view kPhotoLibraryErrorDomain = "PhotoLibrary";
enum class PhotoLibraryError : int { notAnImage = 1, unreadable = 2, noSuchPhoto = 3, notKept = 4 };

// The largest photo file; a larger one is refused before it is read whole.
inline constexpr std::size_t kMaxPhotoBytes = 20 * 1024 * 1024;
inline constexpr std::size_t kMaxAddedPhotos = 32;
inline constexpr std::size_t kMaxAddedPhotoBytes = 64 * 1024 * 1024;

class PhotoLibrary {
 public:
  // Lists the images in `directory` (none when it is missing); their bytes are read when needed.
  // `keptDirectory`: where added photos are kept, and those added before are found (created when
  // the first is added); empty: added photos last as long as the library.
  explicit PhotoLibrary(std::filesystem::path directory = {},
                        std::filesystem::path keptDirectory = {});

  // Photo names in the order shown: the directory's files by name, then the added ones.
  std::vector<std::string> names() const;

  // Adds `bytes` under `name` (a later photo with the same name replaces it). Returns the names of
  // the older added photos that went to make room, oldest first. A photo that cannot be written to
  // the kept directory is refused (notKept) and changes nothing.
  platform::Result<std::vector<std::string>> add(std::string name, std::string bytes);
  // Adds the image file at `path`, named after its file name.
  platform::Result<std::string> addFile(const std::filesystem::path& path);

  // The bytes of the photo called `name`.
  platform::Result<std::string> data(std::string_view name) const;
  // "image/png" or "image/jpeg" for a photo of the library, none otherwise.
  std::optional<std::string> contentType(std::string_view name) const;

 private:
  struct Photo {
    std::string name;
    std::optional<std::filesystem::path> file;  // read from disk on demand
    std::string bytes;                          // added photos not kept in a directory
    bool isAdded = false;
    std::size_t size = 0;  // in bytes, of an added photo
  };
  const Photo* find(std::string_view name) const;
  void findKeptPhotos();
  // Writes an added photo to the kept directory; gives back its file.
  platform::Result<std::filesystem::path> keep(std::string_view name, std::string_view bytes);
  // Takes `photo` out of the library and its file out of the kept directory.
  void remove(std::vector<Photo>::iterator photo);

  std::vector<Photo> photos_;
  std::filesystem::path keptDirectory_;
  std::uint64_t nextNumber_ = 1;  // of the next kept file
};

// The directory of the screenshots that ship with the simulator.
std::filesystem::path defaultPhotoDirectory();

}  // namespace lumeno::sim
