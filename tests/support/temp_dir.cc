/*
 * Claims a uniquely named directory in the constructor and removes it with its contents in the
 * destructor. path_ links the two: it is set after creation succeeds, so an object that failed has
 * nothing to remove.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

namespace vortanelle {

#ifdef _WIN32
// Windows has no mkdtemp: names are tried until a directory of that name
// could be created, which fails when the name is taken.
TempDir::TempDir() {
  constexpr int kAttempts = 100;
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    std::fprintf(stderr, "no temporary directory: %s\n", error.message().c_str());
    return;
  }
  const unsigned long process = GetCurrentProcessId();
  static unsigned counter = 0;
  // counter is static and grows with each try, so two objects made within one tick still get
  // different names.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = "vortanelle-test-" + std::to_string(process) + "-" +
                       std::to_string(GetTickCount64()) + "-" + std::to_string(counter++);
    std::filesystem::path candidate = base / name;
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate.string();
      return;
    }
    // Another error would most likely meet the next name too, so trying on is pointless.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  std::fprintf(stderr, "no temporary directory in %s\n", base.string().c_str());
}
#else
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vortanelle-test-XXXXXX";
  // mkdtemp writes the chosen letters over the X's, so it needs a writable buffer that ends in
  // NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) {
    path_ = name.data();
  } else {
    std::perror(pattern.c_str());
  }
}
#endif

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vortanelle
