/*
 * Reads $HOME on each call; an unset one counts as empty, leaving "~" as typed.
 */
#include <cstdlib>

#include "run/data_path.h"

namespace vortanelle {

std::string NormalisePlatformDataPath(std::string typed) {
  const char* home = std::getenv("HOME");
  return NormalisePosixDataPath(std::move(typed), home ? home : "");
}

}  // namespace vortanelle
