#include "paf_gen/options.h"

#include <algorithm>
#include <array>

namespace vortanelle::paf_gen {

namespace {

bool ParseCount(std::string_view text, int low, int high, int* value) {
  // Six digits at most keep n within an int; *value changes only on success.
  if (text.empty() || text.size() > 6) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  *value = n;
  return true;
}

bool ParseSeed(std::string_view text, uint64_t* seed) {
  // Any 19 digits fit in 64 bits; a seed of 20 digits is refused even if it would fit.
  if (text.empty() || text.size() > 19) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  *seed = n;
  return true;
}

// Reads the value of an option taking one; gives an error text on failure.
bool ParseValuedOption(std::string_view name, std::string_view value, Options* options,
                       std::string* error) {
  bool ok = true;
  if (name == "--seed") {
    ok = ParseSeed(value, &options->seed);
  } else if (name == "--individuals") {
    ok = ParseCount(value, 1, kMaxRecordNumber, &options->individuals);
  } else if (name == "--marriages") {
    ok = ParseCount(value, 0, kMaxRecordNumber, &options->marriages);
  } else if (name == "--names") {
    ok = ParseCount(value, 1, kMaxNames, &options->names);
    int tooMany = 0;
    if (!ok && ParseCount(value, kMaxNames + 1, 999999, &tooMany)) {
      *error = "--names " + std::string(value) +
               ": a rebuilt name file holds at most 65535 records, 2 of "
               "them set up before the names, so at most 65533 names fit";
      return false;
    }
  } else if (name == "--order") {
    ok = value == "random" || value == "sorted";
    options->sorted = value == "sorted";
  } else if (name == "--places") {
    ok = value == "synthetic" || value == "us";
    options->usPlaces = value == "us";
  } else if (name == "--unused") {
    ok = ParseCount(value, 0, 90, &options->unusedPercent);
  } else if (name == "--case-twins") {
    ok = ParseCount(value, 0, 50, &options->caseTwinPercent);
  } else if (name == "--case") {
    ok = value == "upper" || value == "lower";
    options->lowerCase = value == "lower";
  }
  if (name != "--seed" && name != "--case") options->sizeGiven = true;
  if (!ok) *error = "bad value for " + std::string(name) + ": " + std::string(value);
  return ok;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  constexpr std::array<std::string_view, 9> kValued = {"--seed",   "--individuals", "--marriages",
                                                       "--names",  "--order",       "--places",
                                                       "--unused", "--case-twins",  "--case"};
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (std::find(kValued.begin(), kValued.end(), arg) != kValued.end()) {
      if (i + 1 >= argc) {
        *error = std::string(arg) + " needs a value";
        return false;
      }
      if (!ParseValuedOption(arg, argv[++i], options, error)) return false;
    } else if (arg == "--no-alpha") {
      options->alpha = false;
    } else if (arg == "--sample") {
      options->sample = true;
    } else if (arg == "--force") {
      options->force = true;
    } else if (arg == "--help") {
      options->help = true;
    } else if (arg.starts_with("-") || !options->directory.empty()) {
      *error = "unexpected argument: " + std::string(arg);
      return false;
    } else {
      options->directory = arg;
    }
  }
  if (options->help) return true;
  if (options->directory.empty()) {
    *error = "no DIRECTORY given";
    return false;
  }
  if (options->sample && options->sizeGiven) {
    *error =
        "--sample fixes the sizes, the order and the places; drop "
        "--individuals, --marriages, --names, --order, --places, --unused and --case-twins";
    return false;
  }
  return true;
}

}  // namespace vortanelle::paf_gen
