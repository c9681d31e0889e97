/*
 * Lists the surfaces of an image by mapping its regions and keeping only those flagged as
 * surfaces, in region order, with box, mean colour, own area and plane.
 */
#include "screenshot/surfaces.h"

#include "screenshot/surface_map.h"

namespace lumeno::screenshot {

std::vector<Surface> findSurfaces(const RgbImage& image, SurfaceTolerance tolerance) {
  std::vector<Surface> found;
  for (const Region& region : mapSurfaces(image, tolerance).regions) {
    if (region.isSurface) found.push_back({region.box, region.colour, region.area, region.plane});
  }
  return found;
}

}  // namespace lumeno::screenshot
