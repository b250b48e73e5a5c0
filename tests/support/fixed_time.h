// A fixed local time for runs in tests, 2026-12-22 02:15:09, whose backup
// folder is therefore vortanelle-backup-20261222-021509.
#ifndef VORTANELLE_TESTS_SUPPORT_FIXED_TIME_H_
#define VORTANELLE_TESTS_SUPPORT_FIXED_TIME_H_

#include <ctime>

// Runs at the fixed time are made on the test directory.
#include "support/test_directory.h"

namespace vortanelle {

std::tm FixedTime();
constexpr char kFixedBackupFolder[] = "vortanelle-backup-20261222-021509";

}  // namespace vortanelle

#endif  // VORTANELLE_TESTS_SUPPORT_FIXED_TIME_H_
