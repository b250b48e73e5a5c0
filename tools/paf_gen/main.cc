// paf-gen: writes a made-up PAF database (INDIV2.DAT, MARR2.DAT, NAME2.DAT
// and ALPHA.DAT) for tests, the bundled sample and benchmarks.
//
// The output depends only on the options (see random.h). The record
// layout is the program's own (paf/records.h): a generated database is
// the kind a run reads.
#include <iostream>
#include <string>
#include <vector>

#include "paf_gen/draft.h"
#include "paf_gen/files.h"
#include "paf_gen/numbering.h"
#include "paf_gen/options.h"
#include "paf_gen/random.h"
#include "paf_gen/sample.h"
#include "paf_gen/synthetic.h"

namespace vortanelle::paf_gen {
namespace {

int Fail(int status, const std::string& message) {
  std::cerr << "paf-gen: " << message << "\n";
  return status;
}

int Run(const Options& options) {
  std::string error;
  if (!PrepareDirectory(options, &error)) return Fail(1, error);
  Random random(options.seed);
  Draft draft;
  if (options.sample) {
    DraftSample(random, &draft);
  } else {
    DraftSynthetic(options, random, &draft);
  }
  std::vector<TextId> order = OrderNames(random, draft);
  size_t liveNames = CountLiveNames(draft);
  // The root "NAME" is record 1 and the names follow it.
  if (order.size() + 1 > kMaxRecordNumber || liveNames + kSetUpRecords > kMaxRecordNumber) {
    return Fail(2, "the names do not fit in 65535 name records");
  }
  StoreAllSlots(order, &draft);
  Padding rootPadding = options.sample ? Padding::kBlanksTo16 : Padding::kBlanksTo17;
  std::vector<OutputFile> files = {
      {FileName("INDIV2.DAT", options.lowerCase), JoinRecords(draft.individuals)},
      {FileName("MARR2.DAT", options.lowerCase), JoinRecords(draft.marriages)},
      {FileName("NAME2.DAT", options.lowerCase), BuildNameFile(draft, order, rootPadding)}};
  if (options.alpha) {
    files.push_back({FileName("ALPHA.DAT", options.lowerCase), BuildAlphaFile(draft)});
  }
  if (!WriteFiles(options.directory, files, &error)) return Fail(1, error);
  std::cout << "paf-gen: " << options.directory << ": " << draft.individuals.size()
            << " individual, " << draft.marriages.size() << " marriage and " << order.size() + 2
            << " name records (headers included); " << order.size() << " names, " << liveNames
            << " distinct ones (letter case ignored) used by live records\n";
  return 0;
}

}  // namespace
}  // namespace vortanelle::paf_gen

int main(int argc, char** argv) {
  vortanelle::paf_gen::Options options;
  std::string error;
  if (!vortanelle::paf_gen::ParseOptions(argc, argv, &options, &error)) {
    std::cerr << "paf-gen: " << error << "\n"
              << "Run paf-gen --help for the options.\n";
    return 2;
  }
  if (options.help) {
    std::cout << vortanelle::paf_gen::kUsage;
    return 0;
  }
  return vortanelle::paf_gen::Run(options);
}
