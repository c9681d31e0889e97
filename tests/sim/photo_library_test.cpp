/*
 * Tests PhotoLibrary and PhotoPickerSheet. The library lists shipped images from a directory,
 * sorted. It also takes added photos, refusing non-images, cutting off bytes after an image's end
 * and dropping the oldest once a count or byte cap is passed. Added photos can be kept in a
 * directory that a later library reloads in the order they were added. The sheet reports its
 * choice or null once per present, on a later run-loop turn. Tests that touch disk get a fresh
 * directory under lumenoHome from emptyDirectory.
 */
#include "sim/photo_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/noise_jpeg.h"
#include "platform/image_decoder.h"
#include "platform/image_encoder.h"
#include "platform/lumeno_home.h"
#include "platform/run_loop.h"
#include "sim/photo_picker_sheet.h"

namespace lumeno::sim {
namespace {

TEST(PhotoLibraryTest, ShipsTheFixtureScreenshotsAndNothingElse) {
  PhotoLibrary library(defaultPhotoDirectory());
  const auto names = library.names();
  // Only image files are listed, so the JSON beside the PNG is left out.
  EXPECT_TRUE(std::ranges::is_sorted(names));
  EXPECT_NE(std::ranges::find(names, "bio-card.png"), names.end());
  EXPECT_EQ(std::ranges::find(names, "bio-card.json"), names.end());
  EXPECT_EQ(library.contentType("bio-card.png"), "image/png");
}

TEST(PhotoLibraryTest, AddsImagesAndRefusesEverythingElse) {
  // A default library has no shipped directory, so names() shows only what this test adds.
  PhotoLibrary library;
  auto png = PhotoLibrary(defaultPhotoDirectory()).data("bio-card.png");
  ASSERT_TRUE(png.has_value());

  EXPECT_TRUE(library.add("mine.png", *png).has_value());
  // A .png name does not help: the bytes must decode as an image.
  auto refused = library.add("notes.png", "just text");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().domain, kPhotoLibraryErrorDomain);
  EXPECT_FALSE(library.addFile("/no/such/file.png").has_value());

  // Neither refused add leaves an entry behind.
  EXPECT_EQ(library.names(), std::vector<std::string>{"mine.png"});
  EXPECT_EQ(library.data("mine.png"), *png);
  EXPECT_FALSE(library.data("notes.png").has_value());
}

TEST(PhotoLibraryTest, KeepsAnImageWithoutWhatFollowsItsEnd) {
  const std::string png = PhotoLibrary(defaultPhotoDirectory()).data("bio-card.png").value();
  // Re-encoding at quality 0.8 gives a JPEG, so trimming is checked for both formats.
  const std::string jpeg = platform::encodeJpeg(platform::decodeImage(png).value(), 0.8).value();
  PhotoLibrary library;
  // Junk that looks like more image data must not be kept either.
  for (const char* junk : {"junk after the image", "\xff\xd9\xff\xd8 more markers"}) {
    for (const auto& [name, image] : {std::pair("a.png", png), std::pair("b.jpg", jpeg)}) {
      std::string sent = image;
      sent.append(junk);
      ASSERT_TRUE(library.add(name, sent)) << name;
      // The stored bytes are exactly the image, with the junk cut off.
      EXPECT_EQ(library.data(name), image) << name;
    }
  }
}

TEST(PhotoLibraryTest, TheOldestAddedPhotosGoFirstPastEitherCap) {
  const std::string small = PhotoLibrary(defaultPhotoDirectory()).data("bio-card.png").value();
  const std::string large = fakes::noiseJpeg(1500);
  // Large enough that the bytes run out before the count does.
  ASSERT_GT(large.size(), kMaxAddedPhotoBytes / kMaxAddedPhotos);
  // Integer division gives how many large photos fit. For example, a byte cap of 10 units and a
  // photo of 3 units keeps 3.
  const std::size_t largeThatFit = kMaxAddedPhotoBytes / large.size();
  struct Case {
    const char* cap;
    const std::string& photo;
    std::size_t kept;
  };
  // Each case adds kept + 2 photos, so exactly the first two must be dropped.
  const Case cases[] = {{"count", small, kMaxAddedPhotos}, {"bytes", large, largeThatFit}};
  for (const auto& c : cases) {
    PhotoLibrary library(defaultPhotoDirectory());
    const std::size_t shipped = library.names().size();
    std::vector<std::string> removed;
    for (std::size_t i = 0; i < c.kept + 2; ++i) {
      std::string name = "p";
      name.append(std::to_string(i)).append(".img");
      auto added = library.add(std::move(name), c.photo);
      ASSERT_TRUE(added) << c.cap;
      // add returns the names it pushed out, and they are gathered across all adds.
      removed.insert(removed.end(), added->begin(), added->end());
    }
    EXPECT_EQ(removed, (std::vector<std::string>{"p0.img", "p1.img"})) << c.cap;
    // The shipped photos count toward neither cap.
    EXPECT_EQ(library.names().size(), shipped + c.kept) << c.cap;  // shipped photos stay
    EXPECT_FALSE(library.data("p1.img").has_value()) << c.cap;
    EXPECT_TRUE(library.data("p2.img").has_value()) << c.cap;
  }
}

// A directory of its own under the test's data directory, empty.
std::filesystem::path emptyDirectory(std::string_view name) {
  // The directory is removed and not recreated, so whatever appears in it later was made by the
  // library.
  const auto directory = platform::lumenoHome().value() / name;
  std::filesystem::remove_all(directory);
  return directory;
}

TEST(PhotoLibraryTest, AddedPhotosAreKeptForTheNextLibraryInTheOrderAdded) {
  const auto kept = emptyDirectory("kept-photos");
  const std::string png = PhotoLibrary(defaultPhotoDirectory()).data("bio-card.png").value();
  const std::string jpeg = platform::encodeJpeg(platform::decodeImage(png).value(), 0.8).value();
  // Names that are no plain file name stay inside the directory and come back as they were.
  const std::vector<std::string> names = {"b.png", "../../escape.png", ".hidden.jpg", "ü 100%.jpg",
                                          "a.png"};
  {
    // {} means no shipped directory. The block ends this library before another reads the same
    // directory.
    PhotoLibrary library({}, kept);
    for (const auto& name : names) {
      // PNG names get PNG bytes and the rest get JPEG, so the contentType check later meets a
      // JPEG.
      ASSERT_TRUE(library.add(name, name.ends_with(".png") ? png : jpeg)) << name;
    }
    ASSERT_TRUE(library.add("b.png", jpeg)) << "replaces the first, and goes last";
  }
  // The "../../" name must not write a file two levels above the directory.
  EXPECT_FALSE(std::filesystem::exists(kept.parent_path().parent_path() / "escape.png"));
  // No stored file is a dot-file, not even the one for ".hidden.jpg".
  for (const auto& entry : std::filesystem::directory_iterator(kept)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
  PhotoLibrary again(defaultPhotoDirectory(), kept);
  const auto shipped = PhotoLibrary(defaultPhotoDirectory()).names();
  std::vector<std::string> want = shipped;
  // The names start at index 1 because the re-added "b.png" moved to the end.
  want.insert(want.end(), names.begin() + 1, names.end());
  want.push_back("b.png");
  EXPECT_EQ(again.names(), want);
  EXPECT_EQ(again.data("b.png"), jpeg);
  EXPECT_EQ(again.data("a.png"), png);
  EXPECT_EQ(again.contentType("ü 100%.jpg"), "image/jpeg");

  // The caps count the kept photos too, and one that goes leaves the directory.
  for (std::size_t i = 0; i < kMaxAddedPhotos; ++i) {
    std::string name = "n";
    ASSERT_TRUE(again.add(name.append(std::to_string(i)).append(".png"), png));
  }
  PhotoLibrary third({}, kept);
  EXPECT_EQ(third.names().size(), kMaxAddedPhotos);
  // The first name is "n0.png", which shows that all five earlier photos were pushed out. The file
  // count below shows their files were deleted too.
  EXPECT_EQ(third.names().front(), "n0.png");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept),
                          std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(kMaxAddedPhotos));
}

TEST(PhotoLibraryTest, APhotoThatCannotBeKeptIsRefusedAndChangesNothing) {
  // The directory to keep photos in is a file.
  const auto blocked = emptyDirectory("blocked-photos");
  // The parent must exist so that ofstream can write a plain file where the directory should be.
  std::filesystem::create_directories(blocked.parent_path());
  std::ofstream(blocked) << "not a directory";
  const std::string png = PhotoLibrary(defaultPhotoDirectory()).data("bio-card.png").value();
  PhotoLibrary library({}, blocked);
  auto refused = library.add("mine.png", png);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, static_cast<int>(PhotoLibraryError::notKept));
  EXPECT_TRUE(refused.error().description.contains("\"mine.png\" could not be kept"))
      << refused.error().description;
  // The failed write leaves the library empty, so nothing is kept in memory either.
  EXPECT_TRUE(library.names().empty());
  std::filesystem::remove(blocked);
}

TEST(PhotoPickerSheetTest, ClosesOnceWithTheChosenPhotoOrNone) {
  // Virtual time lets runUntilIdle run the deferred close and load callbacks right away.
  platform::RunLoop loop(platform::RunLoop::Time::virtualTime);
  PhotoLibrary library(defaultPhotoDirectory());
  PhotoPickerSheet sheet(library, loop);

  int closes = 0;
  std::shared_ptr<menu::PickedPhoto> chosen;
  sheet.present([&](std::shared_ptr<menu::PickedPhoto> photo) {
    ++closes;
    chosen = std::move(photo);
  });
  // An unknown name fails and leaves the sheet open.
  EXPECT_FALSE(sheet.pick("missing.png").has_value());
  EXPECT_TRUE(sheet.isPresented());
  ASSERT_TRUE(sheet.pick("bio-card.png").has_value());
  EXPECT_EQ(closes, 0) << "closes on a later turn";
  loop.runUntilIdle();
  ASSERT_EQ(closes, 1);
  ASSERT_NE(chosen, nullptr);

  std::optional<platform::Result<std::optional<std::string>>> loaded;
  // The photo's bytes also arrive on a later turn, as a Result holding an optional string.
  chosen->loadData([&](auto data) { loaded = std::move(data); });
  loop.runUntilIdle();
  ASSERT_TRUE(loaded && loaded->has_value());
  EXPECT_EQ(**loaded, library.data("bio-card.png").value());

  sheet.present([&](std::shared_ptr<menu::PickedPhoto> photo) {
    ++closes;
    chosen = std::move(photo);
  });
  // The second cancel must not report a second close.
  sheet.cancel();
  sheet.cancel();
  loop.runUntilIdle();
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(chosen, nullptr);
}

}  // namespace
}  // namespace lumeno::sim
