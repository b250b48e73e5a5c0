#include "console/piped_input.h"

#include <algorithm>

#include "console/console.h"

namespace vortanelle {

ScannedKey ScanPipedKey(std::string_view bytes) {
  if (bytes.empty()) return {kNoCharacterKey, 0};
  return {static_cast<unsigned char>(bytes[0]), 1};
}

bool LineGatherer::Take(std::string& input, std::string* echo) {
  const size_t end = input.find('\n');
  const size_t length = std::min(end, input.size());
  const size_t kept = std::min(length, kMaxLineLength + 1 - typed_.size());
  typed_.append(input, 0, kept);
  if (echo != nullptr) echo->append(input, 0, kept);
  if (end == std::string::npos) {
    input.clear();
    return false;
  }
  input.erase(0, end + 1);
  return true;
}

std::string LineGatherer::Finish() {
  // A '\r' in the last kept place either ends the line or lies past the
  // limit: dropped in both cases.
  if (!typed_.empty() && typed_.back() == '\r') typed_.pop_back();
  if (typed_.size() > kMaxLineLength) typed_.resize(kMaxLineLength);
  std::string line = std::move(typed_);
  typed_.clear();
  return line;
}

}  // namespace vortanelle
