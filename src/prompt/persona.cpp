/*
 * Builds the optional comedian sentence: one draw decides, and only the comedian branch makes a
 * second draw.
 */
#include "prompt/persona.h"

namespace lumeno::prompt {

std::string personaPart(platform::Random& random) {
  if (random.uniform(10) + 1 > 5) return ". ";
  const auto name = kComedians[random.uniform(kComedians.size())];
  return " Pretend that you are " + std::string(name) +
         " but don't mention anything related to him. ";
}

}  // namespace lumeno::prompt
