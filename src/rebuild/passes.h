// The passes of a rebuild: the individual file and then the marriage file
// are copied into their new files, the name slots of every live record
// pointed at the nodes of the new name tree, with the place edits the run
// asked for, all on the run's own thread. The names go into the tree in
// the order a pass through the records one by one meets them. The rules
// of a pass are in pass_rules.h; passes.cc feeds them the blocks. The
// passes read the old files and write the new ones they are handed; the
// directory, the journal and the old files' names are the rebuild's.
#ifndef VORTANELLE_REBUILD_PASSES_H_
#define VORTANELLE_REBUILD_PASSES_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "commit/checksum.h"
#include "files/file_system.h"
#include "files/record_blocks.h"
#include "paf/name_tree.h"
#include "paf/old_name_file.h"
#include "rebuild/change_log.h"
#include "rebuild/place_edits.h"
#include "rebuild/rebuild.h"
#include "rebuild/run_clock.h"

namespace vortanelle {

// A file of the database as found in the directory.
struct OldFile {
  std::string name;  // as stored, or the usual name when missing
  std::unique_ptr<File> file;
  uint64_t size = 0;
  FileIdentity identity;  // as opened: any change since shows in it
  ChecksumStream digest;  // of every byte read, for the backup's manifest
};

// A file that the run writes beside the old ones, front to back; the
// digest of what was written tells whether it reads back the same and
// whether it is still what the journal names.
struct NewFile {
  std::string name;
  std::unique_ptr<File> file;
  ChecksumStream digest;
  uint64_t size = 0;

  Status Append(uint64_t offset, std::string_view bytes) {
    digest.Add(bytes);
    return Write(offset, bytes);
  }
  // Writes bytes whose digest the caller takes itself.
  Status Write(uint64_t offset, std::string_view bytes) {
    size = std::max<uint64_t>(size, offset + bytes.size());
    return file->WriteAt(offset, bytes.data(), bytes.size());
  }
};

// What the passes work on, by reference, for as long as the rebuild that
// holds them lasts: what they read (the old names and which of them have
// a twin, FindNameTwins; the edits) and what
// they build (the names go into `tree`, what changed into `log`, and
// `used` marks the old name records that a live slot names).
struct PassWork {
  PassProgress& progress;
  RunClock& clock;
  const OldNameFile& oldNames;
  const std::vector<uint8_t>& twins;
  PlaceEdits& edits;
  NameTree& tree;
  ChangeLog& log;
  std::vector<uint8_t>& used;
};

// The individual pass, then the marriage pass when the file holds a
// record after its header; the marriage file is copied either way.
Status RunPasses(const PassWork& work, OldFile& individuals, NewFile& new_individuals,
                 OldFile& marriages, NewFile& new_marriages);

}  // namespace vortanelle

#endif  // VORTANELLE_REBUILD_PASSES_H_
