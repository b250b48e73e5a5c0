#include "files/record_blocks.h"

#include <algorithm>

namespace vortanelle {

Status ReadRecordBlocks(File& file, const std::string& name, uint64_t from, uint64_t to,
                        size_t record_size, std::string& block,
                        const std::function<Status(std::string& block, uint64_t first)>& each) {
  const uint64_t step = uint64_t{kBlockRecords} * record_size;
  for (uint64_t start = from; start < to; start += step) {
    block.resize(static_cast<size_t>(std::min(step, to - start)));
    size_t got = 0;
    VORTANELLE_RETURN_IF_ERROR(file.ReadAt(start, block.data(), block.size(), &got));
    if (got < block.size()) {
      return Status::Error(kShortRead, name, {},
                           static_cast<int64_t>(RecordOfShortRead(start, got, record_size)));
    }
    VORTANELLE_RETURN_IF_ERROR(each(block, start / record_size));
  }
  return Status::Ok();
}

}  // namespace vortanelle
