# Labels of the unit and end-to-end tests, so that a run can pick or
# leave out a kind: `slow` (over a few seconds each: the kill and swap
# loops, the batch run of every choice), `root` (skipped unless run as
# root: they act as other users, or mount). `ctest -LE slow` is the
# everyday run; CI runs them all. A test in neither list gets no label.
# Entries are GoogleTest filter patterns.
set(VORTANELLE_SLOW_TESTS
  CrashTest.Killed*
  SwappedUndoTest.ASwapOfEitherFolderBetweenAnyTwoStepsOfAnUndoReachesNothingOutside
  SwappedFolderTest.ASwapBetweenAnyTwoStepsOfARecoveryReachesNothingOutside
  BatchRunTest.MakesTheDialoguesFilesForEveryChoice)
set(VORTANELLE_ROOT_TESTS
  BadInputTest.FullDiskChangesNothing
  DirectoryLockTest.ADirectoryAnotherUserCannotReadIsNotLocked
  DirectoryLockTest.ADirectoryItsOwnerCannotReadIsLockedThroughTheLockFile
  DirectoryLockTest.ADirectoryItsOwnerCannotReadIsStillSynced
  DirectoryLockTest.AStaleLockFileOfAnotherUserIsTakenOver
  FileRightsTest.*
  KeptRightsTest.*
  PassesTest.ARunWithoutThreadsLeavesTheSameFiles
  PosixFileSystemTest.ASyncInTheBackgroundWithoutAThreadIsLeftToSync
  ReportFileEndToEndTest.AnOrdinaryUsersReportIsNoMoreOpenThanTheDatabase
  SwappedFolderE2eTest.ARootRunPutsNothingWhereAnotherUserLinksItsBackupFolder)

# Each group is listed by a discovery of its own; the rest by one that
# leaves both groups out. Before CMake 3.22 discovery takes no filter,
# and the tests go unlabelled.
function(vortanelle_discover_labelled_tests target)
  if(CMAKE_VERSION VERSION_LESS 3.22)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    return()
  endif()
  list(JOIN VORTANELLE_SLOW_TESTS ":" slow)
  list(JOIN VORTANELLE_ROOT_TESTS ":" root)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST slow_tests
    TEST_FILTER "${slow}" PROPERTIES LABELS slow)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST root_tests
    TEST_FILTER "${root}" PROPERTIES LABELS root)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST other_tests
    TEST_FILTER "-${slow}:${root}")
  add_test(NAME test_labels_name_existing_tests
           COMMAND ${CMAKE_SOURCE_DIR}/tests/tools/test_labels_test.sh
                   $<TARGET_FILE:${target}> ${VORTANELLE_SLOW_TESTS} ${VORTANELLE_ROOT_TESTS})
endfunction()
