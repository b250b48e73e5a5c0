/*
 * Hands the typed path to the Windows rules, without reading the environment.
 */
#include "run/data_path.h"

namespace vortanelle {

std::string NormalisePlatformDataPath(std::string typed) {
  return NormaliseWindowsDataPath(std::move(typed));
}

}  // namespace vortanelle
