#include "sim/photo_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/noise_jpeg.h"
#include "platform/image_decoder.h"
#include "platform/image_encoder.h"
#include "platform/run_loop.h"
#include "sim/photo_picker_sheet.h"

namespace lumeno::sim {
namespace {

TEST(PhotoLibraryTest, ShipsTheFixtureScreenshotsAndNothingElse) {
  PhotoLibrary library(defaultPhotoDirectory());
  const auto names = library.names();
  EXPECT_TRUE(std::ranges::is_sorted(names));
  EXPECT_NE(std::ranges::find(names, "bio-card.png"), names.end());
  EXPECT_EQ(std::ranges::find(names, "bio-card.json"), names.end());
  EXPECT_EQ(library.contentType("bio-card.png"), "image/png");
}

TEST(PhotoLibraryTest, AddsImagesAndRefusesEverythingElse) {
  PhotoLibrary library;
  auto png = PhotoLibrary(defaultPhotoDirectory()).data("bio-card.png");
  ASSERT_TRUE(png.has_value());

  EXPECT_TRUE(library.add("mine.png", *png).has_value());
  auto refused = library.add("notes.png", "just text");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().domain, kPhotoLibraryErrorDomain);
  EXPECT_FALSE(library.addFile("/no/such/file.png").has_value());

  EXPECT_EQ(library.names(), std::vector<std::string>{"mine.png"});
  EXPECT_EQ(library.data("mine.png"), *png);
  EXPECT_FALSE(library.data("notes.png").has_value());
}

TEST(PhotoLibraryTest, KeepsAnImageWithoutWhatFollowsItsEnd) {
  const std::string png = PhotoLibrary(defaultPhotoDirectory()).data("bio-card.png").value();
  const std::string jpeg = platform::encodeJpeg(platform::decodeImage(png).value(), 0.8).value();
  PhotoLibrary library;
  // Junk that looks like more image data must not be kept either.
  for (const char* junk : {"junk after the image", "\xff\xd9\xff\xd8 more markers"}) {
    for (const auto& [name, image] : {std::pair("a.png", png), std::pair("b.jpg", jpeg)}) {
      std::string sent = image;
      sent.append(junk);
      ASSERT_TRUE(library.add(name, sent)) << name;
      EXPECT_EQ(library.data(name), image) << name;
    }
  }
}

TEST(PhotoLibraryTest, TheOldestAddedPhotosGoFirstPastEitherCap) {
  const std::string small = PhotoLibrary(defaultPhotoDirectory()).data("bio-card.png").value();
  const std::string large = fakes::noiseJpeg(1500);
  // Large enough that the bytes run out before the count does.
  ASSERT_GT(large.size(), kMaxAddedPhotoBytes / kMaxAddedPhotos);
  const std::size_t largeThatFit = kMaxAddedPhotoBytes / large.size();
  struct Case {
    const char* cap;
    const std::string& photo;
    std::size_t kept;
  };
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
      removed.insert(removed.end(), added->begin(), added->end());
    }
    EXPECT_EQ(removed, (std::vector<std::string>{"p0.img", "p1.img"})) << c.cap;
    EXPECT_EQ(library.names().size(), shipped + c.kept) << c.cap;  // shipped photos stay
    EXPECT_FALSE(library.data("p1.img").has_value()) << c.cap;
    EXPECT_TRUE(library.data("p2.img").has_value()) << c.cap;
  }
}

TEST(PhotoPickerSheetTest, ClosesOnceWithTheChosenPhotoOrNone) {
  platform::RunLoop loop(platform::RunLoop::Time::virtualTime);
  PhotoLibrary library(defaultPhotoDirectory());
  PhotoPickerSheet sheet(library, loop);

  int closes = 0;
  std::shared_ptr<menu::PickedPhoto> chosen;
  sheet.present([&](std::shared_ptr<menu::PickedPhoto> photo) {
    ++closes;
    chosen = std::move(photo);
  });
  EXPECT_FALSE(sheet.pick("missing.png").has_value());
  EXPECT_TRUE(sheet.isPresented());
  ASSERT_TRUE(sheet.pick("bio-card.png").has_value());
  EXPECT_EQ(closes, 0) << "closes on a later turn";
  loop.runUntilIdle();
  ASSERT_EQ(closes, 1);
  ASSERT_NE(chosen, nullptr);

  std::optional<platform::Result<std::optional<std::string>>> loaded;
  chosen->loadData([&](auto data) { loaded = std::move(data); });
  loop.runUntilIdle();
  ASSERT_TRUE(loaded && loaded->has_value());
  EXPECT_EQ(**loaded, library.data("bio-card.png").value());

  sheet.present([&](std::shared_ptr<menu::PickedPhoto> photo) {
    ++closes;
    chosen = std::move(photo);
  });
  sheet.cancel();
  sheet.cancel();
  loop.runUntilIdle();
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(chosen, nullptr);
}

}  // namespace
}  // namespace lumeno::sim
