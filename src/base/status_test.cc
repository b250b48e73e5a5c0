/*
 * Pins down how a status holds its code, file, detail and record, and how Describe() turns them
 * into text for a success, an error, a stop by a signal and a ready-made sentence. The expected
 * texts are written out in full, so a change of wording in Describe() fails here. The signal tests
 * go both ways, from signal to exit status and back.
 */
#include "base/status.h"

#include <csignal>
#include <utility>

#include <gtest/gtest.h>

namespace vortanelle {
namespace {

TEST(StatusTest, SuccessCarriesNoDetails) {
  Status ok = Status::Ok();
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.code(), 0);
  EXPECT_EQ(ok.file(), "");
  EXPECT_EQ(ok.detail(), "");
  EXPECT_EQ(ok.record(), -1);
}

TEST(StatusTest, CopiesAndMovesKeepEveryDetail) {
  const Status failed = Status::Error(kShortRead, "INDIV2.DAT", "cut short", 7);
  Status copy = failed;
  Status assigned = Status::Ok();
  assigned = copy;
  // The move comes last because it may empty `copy`, which the assignment before it still reads;
  // `copy` is left out of the checks for the same reason.
  Status moved = std::move(copy);
  const Status* all[] = {&failed, &assigned, &moved};
  for (const Status* s : all) {
    EXPECT_FALSE(s->ok());
    EXPECT_EQ(s->code(), kShortRead);
    EXPECT_EQ(s->file(), "INDIV2.DAT");
    EXPECT_EQ(s->detail(), "cut short");
    EXPECT_EQ(s->record(), 7);
  }
  EXPECT_EQ(failed.Describe(), "Error 100 (short read) in INDIV2.DAT at record 7: cut short");
}

TEST(StatusTest, StopCodesAreWhatAShellReports) {
  // A stop code is 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM is 15 and gives
  // 143.
  EXPECT_EQ(StopCodeOf(SIGINT), 130);
  EXPECT_EQ(StopCodeOf(SIGTERM), 143);
  EXPECT_EQ(StopSignalOf(143), SIGTERM);
  const Status stopped = Status::StoppedBy(SIGTERM);
  EXPECT_EQ(stopped.code(), 143);
  EXPECT_EQ(stopped.Describe(), "Stopped by SIGTERM (exit status 143)");
  EXPECT_FALSE(IsStopCode(kStoppedBySignal));
  // Signals 1 to 64 give the stop codes 129 to 192; signal 65 would give 193, just past the range.
  EXPECT_TRUE(IsStopCode(StopCodeOf(1)));
  EXPECT_TRUE(IsStopCode(StopCodeOf(64)));
  EXPECT_FALSE(IsStopCode(StopCodeOf(65)));
}

// The names must follow the platform's own numbers; the hang-up, which
// Windows does not define, is 1 wherever it exists.
TEST(StatusTest, StopSignalsAreNamedByTheirNumbers) {
  EXPECT_EQ(StopSignalName(SIGINT), "SIGINT");
  EXPECT_EQ(StopSignalName(SIGTERM), "SIGTERM");
  EXPECT_EQ(StopSignalName(1), "SIGHUP");
  EXPECT_EQ(StopSignalName(9), "signal 9");
  EXPECT_EQ(Status::StoppedBy(1).Describe(), "Stopped by SIGHUP (exit status 129)");
}

TEST(StatusTest, SaidFailureIsDescribedByItsSentence) {
  const Status said = Status::Said(kJournal, "vortanelle.journal", "The journal is damaged.");
  EXPECT_EQ(said.Describe(), "The journal is damaged.");
  // The sentence has to survive a copy as well.
  EXPECT_EQ(Status(said).Describe(), "The journal is damaged.");
}

}  // namespace
}  // namespace vortanelle
