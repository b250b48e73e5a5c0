// The built program's report file (--dry-run --report FILE) on database
// files that only their owner may read, with the umask 022: the report is
// no more open, and a FILE that belongs to another user (as root: nobody)
// is replaced by one of the user who ran the dry run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/as_user_posix.h"
#include "support/binary_run.h"
#include "support/directory_state.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

const TestUser kNobody{65534, 65534, {65534}};

TEST(ReportFileEndToEndTest, TheReportIsNoMoreOpenThanTheDatabaseAndIsTheRunnersOwn) {
  TempDir scratch;
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  const std::string dir = scratch.path() + "/db";
  const std::string out = scratch.path() + "/out";
  const std::string report = out + "/report.txt";
  BinaryResult made = GenerateDatabase("--sample", dir);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"}) {
    ASSERT_EQ(::chmod((dir + "/" + name).c_str(), 0600), 0);
  }
  ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
  const bool root = ::geteuid() == 0;
  WriteFileBytes(report, "an older report");
  ASSERT_EQ(::chmod(report.c_str(), 0644), 0);
  if (root) ASSERT_EQ(::chown(report.c_str(), kNobody.uid, kNobody.gid), 0);

  BinaryResult dry =
      RunBinary("/bin/sh", "",
                std::string("-c 'umask 022 && exec \"$0\" \"$@\"' '") + VORTANELLE_BINARY +
                    "' --dry-run --report '" + report + "' '" + dir + "'");
  ASSERT_EQ(dry.exit_status, 0) << dry.output;
  struct stat st;
  ASSERT_EQ(::lstat(report.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_gid, ::getegid());
  EXPECT_NE(ReadFileBytes(report), "an older report");
  if (root) {
    EXPECT_EQ(RunAs(kNobody,
                    [&] {
                      const int fd = ::open(report.c_str(), O_RDONLY);
                      if (fd >= 0) ::close(fd);
                      return fd >= 0 ? 0 : errno;
                    }),
              EACCES);
  }
  EXPECT_EQ(Subdirectories(out).size(), 0u);
  EXPECT_EQ(DirectoryFiles(out).size(), 1u);
}

// The same dry run made by an ordinary user on the user's own files.
TEST(ReportFileEndToEndTest, AnOrdinaryUsersReportIsNoMoreOpenThanTheDatabase) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as nobody";
  TempDir scratch;
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0777), 0);
  const std::string dir = scratch.path() + "/db";
  const std::string report = scratch.path() + "/report.txt";
  BinaryResult made = GenerateDatabase("--sample", dir);
  ASSERT_EQ(made.exit_status, 0) << made.output;
  ASSERT_EQ(::chown(dir.c_str(), kNobody.uid, kNobody.gid), 0);
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "ALPHA.DAT"}) {
    const std::string path = dir + "/" + name;
    ASSERT_EQ(::chown(path.c_str(), kNobody.uid, kNobody.gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), std::string(name) == "NAME2.DAT" ? 0640 : 0604), 0);
  }
  EXPECT_EQ(RunAs(kNobody,
                  [&] {
                    ::umask(022);
                    return RunBinary(VORTANELLE_BINARY, "",
                                     "--dry-run --report '" + report + "' '" + dir + "'")
                        .exit_status;
                  }),
            0);
  struct stat st;
  ASSERT_EQ(::lstat(report.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, kNobody.uid);
}

}  // namespace
}  // namespace vortanelle
