// Checks of a rebuilt database, made before it is put in place: a fault in
// the program must end the run with nothing changed rather than hand the
// user a name file that PAF cannot walk.
#ifndef VORTANELLE_PAF_DATABASE_CHECK_H_
#define VORTANELLE_PAF_DATABASE_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/status.h"

namespace vortanelle {

// A name file image: a header that counts its records, every node reached
// from the root exactly once by links that stay inside the file, the
// texts in ascending order (upper-cased, byte order) along the in-order
// walk, and position 17 of every text NUL. Fails with kSelfCheck.
Status CheckNameFile(std::string_view bytes, const std::string& file_name);

// Records of INDIV2.DAT (92 bytes) or MARR2.DAT (28 bytes) from record
// number `first` on: every slot of a live record from record 1 on names a
// record of a name file of `name_count` records. Fails with kSelfCheck.
Status CheckRecordSlots(std::string_view records, size_t record_size, uint64_t first,
                        int32_t name_count, const std::string& file_name);

}  // namespace vortanelle

#endif  // VORTANELLE_PAF_DATABASE_CHECK_H_
