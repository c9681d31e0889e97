/*
 * Checks that mapSurfaces splits an image into regions, recording each pixel's region index in
 * regionOf, row by row with map.width pixels per row. Each region has a box, a colour and flags
 * telling whether it is a surface or a seam. Surfaces that touch and have near colours share a
 * plane. Small regions, such as strokes, get a host surface, and planeOf gives the host's plane
 * for such a pixel and -1 for a surface's own pixel. Images that are empty, badly sized or made of
 * noise give no regions.
 */
#include "screenshot/surface_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "canvas.h"

namespace lumeno::screenshot {
namespace {

// Reads the region index at column x and row y, widening y to size_t before multiplying by the
// width.
int at(const SurfaceMap& map, int x, int y) { return map.regionOf[std::size_t(y) * map.width + x]; }

TEST(SurfaceMapTest, TextLiesOnTheSurfaceAroundIt) {
  Canvas canvas(400, 200, kWhite);
  canvas.fill({200, 20, 380, 80}, kBlue);
  canvas.strokes(220, 40, 5, kWhite);

  const SurfaceMap map = mapSurfaces(canvas.image());

  ASSERT_EQ(map.regionOf.size(), 400u * 200u);
  // The page is sampled at a corner, and the bubble inside its fill but above the strokes, which
  // start at y 40.
  const Region& page = map.regions[at(map, 5, 5)];
  const Region& bubble = map.regions[at(map, 210, 30)];
  EXPECT_TRUE(page.isSurface);
  EXPECT_TRUE(bubble.isSurface);
  EXPECT_EQ(bubble.box, (PixelBox{200, 20, 380, 80}));
  EXPECT_EQ(bubble.colour, kBlue);
  EXPECT_NE(page.plane, bubble.plane) << "white text on blue is ink, not one plane with it";
  // A stroke is a small region hosted by the bubble, though it has the page's colour.
  const int stroke = at(map, 221, 50);
  EXPECT_FALSE(map.regions[stroke].isSurface);
  // hostOf and planeOf take a flat index, x + y * width.
  EXPECT_EQ(map.hostOf(221 + 50 * 400), at(map, 210, 30));
  EXPECT_EQ(map.planeOf(221 + 50 * 400), bubble.plane);
  EXPECT_EQ(map.planeOf(5 + 5 * 400), -1) << "a surface's own pixel has no ink to place";
  // The page's plane box covers the whole 400 by 200 image.
  EXPECT_EQ(map.planeBoxes[page.plane], (PixelBox{0, 0, 400, 200}));
}

TEST(SurfaceMapTest, SurfacesOfNearColoursThatTouchAreOnePlane) {
  struct Case {
    const char* name;
    Colour bubble;
    bool isOnePlane;
  };
  const Case cases[] = {
      {"a pale grey bubble on white", {240, 240, 242}, true},
      {"a blue bubble on white", kBlue, false},
  };
  // The pale grey bubble differs from white by 15 or less in each channel, so it shares the page's
  // plane; blue does not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(400, 200, kWhite);
    canvas.fill({40, 40, 300, 120}, c.bubble);

    const SurfaceMap map = mapSurfaces(canvas.image());

    const Region& page = map.regions[at(map, 5, 5)];
    const Region& bubble = map.regions[at(map, 100, 80)];
    ASSERT_TRUE(page.isSurface && bubble.isSurface);
    EXPECT_NE(at(map, 5, 5), at(map, 100, 80)) << "two surfaces, whatever their planes";
    EXPECT_EQ(page.plane == bubble.plane, c.isOnePlane);
  }
}

TEST(SurfaceMapTest, ABlendedEdgeBetweenTwoPlanesIsASeamNotInk) {
  Canvas canvas(400, 200, kWhite);
  canvas.fill({40, 40, 300, 120}, kBlue);
  // The rim is one column wide, at x 39, between the blue and the white.
  canvas.fill({39, 40, 40, 120}, {132, 190, 255});  // its anti-aliased left rim, halfway to white

  const SurfaceMap map = mapSurfaces(canvas.image());

  const Region& rim = map.regions[at(map, 39, 80)];
  EXPECT_FALSE(rim.isSurface);
  EXPECT_TRUE(rim.isSeam);
  EXPECT_GE(rim.host, 0);
}

TEST(SurfaceMapTest, ImagesWithoutSurfacesGiveAnEmptyMap) {
  std::vector<std::uint8_t> noise(100 * 100 * 3);
  // Each byte differs from the one before it, so most pixels have no neighbour of the same colour.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 7919 % 251);
  const std::vector<std::uint8_t> grey(100 * 100 * 3, 128);
  struct Case {
    const char* name;
    RgbImage image;
  };
  const Case cases[] = {
      {"no pixels", {0, 0, {}}},
      {"a negative size", {-4, 10, grey}},
      {"fewer pixels than its size claims", {100, 101, grey}},
      {"noise, where most pixels stand alone", {100, 100, noise}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SurfaceMap map = mapSurfaces(c.image);
    EXPECT_TRUE(map.regions.empty());
  }
  // The same grey buffer at its true size gives exactly one region.
  EXPECT_EQ(mapSurfaces({100, 100, grey}).regions.size(), 1u) << "a flat grey image is one surface";
}

}  // namespace
}  // namespace lumeno::screenshot
