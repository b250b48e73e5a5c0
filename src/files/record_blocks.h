// Reading a file of fixed-size records a block at a time: the one loop
// through which every pass, check and read-back reads a record file, so
// that all of them cut blocks alike and name the same record when a read
// comes back short. Reads only; never writes or syncs.
#ifndef VORTANELLE_FILES_RECORD_BLOCKS_H_
#define VORTANELLE_FILES_RECORD_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/status.h"
#include "files/file_system.h"

namespace vortanelle {

// Records read at a time.
constexpr size_t kBlockRecords = 4096;

// The record a short read stops at: the first one it did not bring
// whole, counted from record 0 at offset 0.
inline uint64_t RecordOfShortRead(uint64_t offset, size_t got, size_t record_size) {
  return (offset + got) / record_size;
}

// Reads bytes [from, to) of `file` (`from` at the start of a record) in
// blocks of kBlockRecords records (the last one what is left, which may
// end in part of a record) and hands each to `each` with the number of
// its first record. `block` is the
// room read into, which `each` may change or swap for another string.
// A read that brings fewer bytes than asked fails with kShortRead naming
// `name` and RecordOfShortRead.
Status ReadRecordBlocks(File& file, const std::string& name, uint64_t from, uint64_t to,
                        size_t record_size, std::string& block,
                        const std::function<Status(std::string& block, uint64_t first)>& each);

}  // namespace vortanelle

#endif  // VORTANELLE_FILES_RECORD_BLOCKS_H_
