// Damaged databases and awkward input given to the built program: each
// case names the message the user gets and the exit status, and checks
// that the program neither crashes nor hangs nor changes a file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <random>

#include "support/binary_run.h"
#include "support/paf_fixture.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

void WriteSound(const std::string& dir) {
  WriteFileBytes(dir + "/NAME2.DAT", OldNameFile({"Smith", "Ann", "Cook", "Unused"}));
  WriteFileBytes(dir + "/INDIV2.DAT", Records({IndividualHeader(), Individual({{1, 2}, {2, 3}}),
                                               Individual({{1, 2}, {7, 4}})}));
  WriteFileBytes(dir + "/MARR2.DAT",
                 Records({MarriageHeader(), Marriage({{2, 4}}), Marriage({{5, 3}})}));
  WriteFileBytes(dir + "/ALPHA.DAT", "index");
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

void Truncate(const std::string& path, size_t cut) {
  std::string bytes = ReadFileBytes(path);
  WriteFileBytes(path, bytes.substr(0, bytes.size() - cut));
}

// The program as `nobody` when the tests run as root, whom permissions
// do not stop; as the user itself otherwise.
std::string AsUnprivileged() {
  return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

struct Case {
  std::string name;
  std::function<void(const std::string& dir)> damage;
  int exit_status;
  std::string message;
  // A line of the first look, which stops a rebuild before the menu or
  // the passes; empty where it finds nothing.
  std::string look;
  bool unprivileged = false;
  // Run unprivileged on files that stay root's, not the runner's.
  bool foreign_owner = false;
};

// The files as the unprivileged runner's own, as a user's database is.
void GiveToRunner(const std::string& dir) {
  if (geteuid() != 0) return;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (chown(e.path().c_str(), 65534, 65534) != 0) ADD_FAILURE() << e.path();
  }
}

// Every file below the directory, folders included, by relative path.
Files Everything(const std::string& dir) {
  Files all;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string rel = entry.path().string().substr(dir.size());
    all[rel] = entry.is_directory() ? "<dir>"
               : entry.is_symlink() ? "<link>"
                                    : ReadFileBytes(entry.path().string());
  }
  return all;
}

// The damages, each with what a run says of it.
std::vector<Case> DamagedDatabases() {
  return {
      {"all files random bytes",
       [](const std::string& d) {
         for (std::string f : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"}) {
           WriteFileBytes(d + "/" + f, RandomBytes(2000, f.size()));
         }
       },
       100, "Error 100 (short read) in NAME2.DAT at record",
       "NAME2.DAT record 95: 5 bytes after the last whole record"},
      {"truncated last individual", [](const std::string& d) { Truncate(d + "/INDIV2.DAT", 5); },
       100, "Error 100 (short read) in INDIV2.DAT at record 2.",
       "INDIV2.DAT record 2: 87 bytes after the last whole record"},
      {"truncated last marriage", [](const std::string& d) { Truncate(d + "/MARR2.DAT", 1); }, 100,
       "Error 100 (short read) in MARR2.DAT at record 2.",
       "MARR2.DAT record 2: 27 bytes after the last whole record"},
      {"truncated last name, which a record uses",
       [](const std::string& d) {
         Truncate(d + "/NAME2.DAT", 3);
         WriteFileBytes(d + "/INDIV2.DAT", Records({IndividualHeader(), Individual({{1, 5}})}));
       },
       100, "Error 100 (short read) in NAME2.DAT at record 5.",
       "INDIV2.DAT record 1: slot 1 names name record 5, past the end of the name file (5 "
       "records)"},
      {"slot past the end of NAME2.DAT",
       [](const std::string& d) {
         WriteFileBytes(d + "/INDIV2.DAT", Records({IndividualHeader(), Individual({{3, 4000}})}));
       },
       100, "Error 100 (short read) in NAME2.DAT at record 4000.",
       "INDIV2.DAT record 1: slot 3 names name record 4000, past the end of the name file (6 "
       "records)"},
      {"NAME2.DAT of 0 bytes", [](const std::string& d) { WriteFileBytes(d + "/NAME2.DAT", ""); },
       100, "Error 100 (short read) in NAME2.DAT at record 2.",
       "INDIV2.DAT record 1: slot 1 names name record 2, past the end of the name file (0 "
       "records)"},
      {"NAME2.DAT missing", [](const std::string& d) { fs::remove(d + "/NAME2.DAT"); }, 2,
       "NAME2.DAT; a run needs all three files of the database.", ""},
      {"INDIV2.DAT a directory",
       [](const std::string& d) {
         fs::remove(d + "/INDIV2.DAT");
         fs::create_directory(d + "/INDIV2.DAT");
       },
       103, "Data Files not found in ", ""},
      {"data directory without write permission",
       [](const std::string& d) {
         for (const auto& e : fs::directory_iterator(d)) chmod(e.path().c_str(), 0666);
         chmod(d.c_str(), 0555);
       },
       13, "Cannot write in ", "", true},
      {"NAME2.DAT without read permission",
       [](const std::string& d) {
         for (const auto& e : fs::directory_iterator(d)) chmod(e.path().c_str(), 0666);
         chmod((d + "/NAME2.DAT").c_str(), 0200);
         chmod(d.c_str(), 0777);
       },
       13, "Error 13 (Permission denied) in", "", true},
      {"files of another user",
       [](const std::string& d) {
         for (const auto& e : fs::directory_iterator(d)) chmod(e.path().c_str(), 0666);
         chmod(d.c_str(), 0777);
       },
       1, "INDIV2.DAT belongs to the user root; run VORTANELLE as root, which keeps", "", true,
       true},
  };
}

constexpr char kLookScreen[] = "*****  DAMAGED DATABASE  *****";
constexpr char kRefusal[] = "--force rebuilds anyway";

// The dialogue: where the first look finds problems, its screen comes
// before the menu, and Ctrl-P there (a key the menu ignores otherwise)
// goes on to the failure the rebuild meets; a sound database sees no such
// screen. Every file stays as it was.
TEST(BadInputTest, DamagedDatabasesAreReportedAndLeftAlone) {
  for (const Case& c : DamagedDatabases()) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    chmod(scratch.path().c_str(), 0755);
    const std::string dir = scratch.path() + "/db";
    fs::create_directory(dir);
    WriteSound(dir);
    if (c.foreign_owner && geteuid() != 0) continue;  // no other user to be
    c.damage(dir);
    if (c.unprivileged && !c.foreign_owner) GiveToRunner(dir);
    Files before = Everything(dir);
    std::string prefix = c.unprivileged ? AsUnprivileged() : "";
    BinaryResult run = RunBinary("/usr/bin/timeout", KeysToMenu(dir) + "\x10" + "7\n\n",
                                 "60 " + prefix + "'" + VORTANELLE_BINARY + "'");
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(kLookScreen) != std::string::npos, !c.look.empty()) << run.output;
    EXPECT_EQ(Everything(dir), before);
  }
}

// Where the first look finds problems: Q at its screen ends the dialogue
// with 0; the batch form and its dry run refuse with the problem lines on
// standard error and 1, and with --force meet the failure the dialogue
// meets. Every file stays as it was.
TEST(BadInputTest, TheFirstLookStopsARebuildOfADamagedDatabase) {
  for (const Case& c : DamagedDatabases()) {
    if (c.look.empty()) continue;
    SCOPED_TRACE(c.name);
    TempDir scratch;
    const std::string dir = scratch.path() + "/db";
    fs::create_directory(dir);
    WriteSound(dir);
    c.damage(dir);
    Files before = Everything(dir);
    const std::string binary = "60 '" + std::string(VORTANELLE_BINARY) + "'";

    BinaryResult quit = RunBinary("/usr/bin/timeout", KeysToMenu(dir) + "Q\n", binary);
    EXPECT_EQ(quit.exit_status, 0) << quit.output;
    EXPECT_NE(quit.output.find(kLookScreen), std::string::npos) << quit.output;
    EXPECT_NE(quit.output.find("Press <^P>rocede to rebuild anyway or <Q>uit to terminate"),
              std::string::npos);
    EXPECT_NE(quit.output.find("User Terminated"), std::string::npos);
    EXPECT_EQ(Everything(dir), before);

    for (const char* form : {"", "--dry-run "}) {
      SCOPED_TRACE(form);
      SeparateStreams refused =
          RunBinaryApart("/usr/bin/timeout", "", binary + " " + form + "'" + dir + "'");
      EXPECT_EQ(refused.exit_status, 1) << refused.err;
      EXPECT_NE(refused.err.find(c.look + "\n"), std::string::npos) << refused.err;
      EXPECT_NE(refused.err.find(kRefusal), std::string::npos) << refused.err;
      EXPECT_NE(refused.err.find("No file was changed."), std::string::npos) << refused.err;
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(Everything(dir), before);

      BinaryResult forced =
          RunBinary("/usr/bin/timeout", "", binary + " --force " + form + "'" + dir + "'");
      EXPECT_EQ(forced.exit_status, c.exit_status) << forced.output;
      EXPECT_NE(forced.output.find(c.message), std::string::npos) << forced.output;
      EXPECT_EQ(forced.output.find(kRefusal), std::string::npos) << forced.output;
      EXPECT_EQ(Everything(dir), before);
    }
  }
}

// A sound database, and one whose damage the look leaves to the rebuild,
// gets no word of it in the batch form.
TEST(BadInputTest, TheFirstLookSaysNothingOfASoundDatabase) {
  TempDir scratch;
  const std::string dir = scratch.path() + "/db";
  fs::create_directory(dir);
  WriteSound(dir);
  SeparateStreams run = RunBinaryApart(VORTANELLE_BINARY, "", "'" + dir + "'");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("problem"), std::string::npos) << run.out;
}

// The links of the sound database's NAME2.DAT as PAF would have made them
// adding NAME, Smith, Ann, Cook and Unused in turn, so that --check finds
// it sound.
void LinkSoundTree(const std::string& dir) {
  std::string names = ReadFileBytes(dir + "/NAME2.DAT");
  for (auto [record, offset, child] :
       {std::array<int, 3>{1, 0, 3}, {1, 19, 2}, {3, 19, 4}, {2, 19, 5}}) {
    names[record * 21 + offset] = static_cast<char>(child);
  }
  WriteFileBytes(dir + "/NAME2.DAT", names);
}

// --check on each damage of the table: the exit status, a line naming the
// damage, and every file as it was, the permissions' cases included.
TEST(BadInputTest, TheCheckReportsEachDamage) {
  const std::map<std::string, std::pair<int, std::string>> kReported = {
      {"all files random bytes", {1, "NAME2.DAT record 95: 5 bytes after the last whole record"}},
      {"truncated last individual",
       {1, "INDIV2.DAT record 2: 87 bytes after the last whole record"}},
      {"truncated last marriage", {1, "MARR2.DAT record 2: 27 bytes after the last whole record"}},
      {"truncated last name, which a record uses",
       {1,
        "INDIV2.DAT record 1: slot 1 names name record 5, past the end of the name file (5 "
        "records)"}},
      {"slot past the end of NAME2.DAT",
       {1,
        "INDIV2.DAT record 1: slot 3 names name record 4000, past the end of the name file "
        "(6 records)"}},
      {"NAME2.DAT of 0 bytes", {1, "NAME2.DAT record 0: the file ends before the root record 1"}},
      {"NAME2.DAT missing", {2, "Error 2 (No such file or directory) in "}},
      {"INDIV2.DAT a directory", {EISDIR, "Error 21 (Is a directory) in "}},
      // Reading needs no right to write, nor the files' owner.
      {"data directory without write permission", {0, "\"Unused\" is used by no live record"}},
      {"NAME2.DAT without read permission", {13, "Error 13 (Permission denied) in "}},
      {"files of another user", {0, "\"Unused\" is used by no live record"}},
  };
  for (const Case& c : DamagedDatabases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(kReported.contains(c.name)) << "say what --check reports of this damage";
    const auto& [status, line] = kReported.at(c.name);
    TempDir scratch;
    chmod(scratch.path().c_str(), 0755);
    const std::string dir = scratch.path() + "/db";
    fs::create_directory(dir);
    WriteSound(dir);
    LinkSoundTree(dir);
    if (c.foreign_owner && geteuid() != 0) continue;
    c.damage(dir);
    if (c.unprivileged && !c.foreign_owner) GiveToRunner(dir);
    Files before = Everything(dir);
    std::string prefix = c.unprivileged ? AsUnprivileged() : "";
    BinaryResult run =
        RunBinary("/usr/bin/timeout", "",
                  "60 " + prefix + "'" + VORTANELLE_BINARY + "' --check '" + dir + "'");
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(run.exit_status, status) << run.output;
    EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    EXPECT_EQ(Everything(dir), before);
  }
}

// A NAME2.TMP that is a link to a file elsewhere: the link goes, the file
// it points to is not touched.
TEST(BadInputTest, LinkedTemporaryFileIsNotFollowed) {
  TempDir scratch;
  const std::string dir = scratch.path() + "/db", precious = scratch.path() + "/precious";
  fs::create_directory(dir);
  WriteSound(dir);
  WriteFileBytes(precious, "someone's letters");
  fs::create_symlink(precious, dir + "/NAME2.TMP");
  BinaryResult run = RunBinary(VORTANELLE_BINARY, KeysToMenu(dir) + "7\n\n");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(precious), "someone's letters");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/NAME2.TMP")));
  EXPECT_EQ(DirectoryFiles(dir).size(), 3u);
}

TEST(BadInputTest, AwkwardPathsAndLinesAreHandled) {
  // Spaces, quotes and bytes above 127 in the path.
  TempDir scratch;
  const std::string dir = scratch.path() + "/my \"PAF\" d\xC3\xA9j\xE0 'files'";
  fs::create_directory(dir);
  WriteSound(dir);
  BinaryResult odd = RunBinary(VORTANELLE_BINARY, KeysToMenu(dir) + "7\n\n");
  EXPECT_EQ(odd.exit_status, 0) << odd.output;
  EXPECT_EQ(DirectoryFiles(dir).size(), 3u);

  // Over-long lines: at the title, and as a path (cut to 255 characters,
  // so not found) before the real one.
  TempDir other;
  const std::string db = other.path() + "/db";
  fs::create_directory(db);
  WriteSound(db);
  Files before = DirectoryFiles(db);
  const std::string long_line(100000, 'x');
  BinaryResult lines =
      RunBinary("/usr/bin/timeout",
                long_line + kKeysToDirectory + db + long_line + "\n" + KeysToMenu(db) + "Q\n\n",
                "60 '" + std::string(VORTANELLE_BINARY) + "'");
  EXPECT_EQ(lines.exit_status, 0) << lines.output.substr(0, 2000);
  EXPECT_NE(lines.output.find("Data Files not found in " + db + "xxx"), std::string::npos);
  EXPECT_NE(lines.output.find("User Terminated"), std::string::npos);
  EXPECT_EQ(DirectoryFiles(db), before);
}

// A data directory on a small file system of its own that holds the
// database and the new record files but not the new name file. Needs root
// to mount it; skipped otherwise.
TEST(BadInputTest, FullDiskChangesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempDir scratch;
  const std::string dir = scratch.path() + "/small";
  fs::create_directory(dir);
  TempDir source;
  BinaryResult made =
      RunBinary(PAF_GEN_BINARY, "",
                "--individuals 20000 --marriages 5000 --names 20000 '" + source.path() + "/db'");
  ASSERT_EQ(made.exit_status, 0) << made.output;
  Files database = DirectoryFiles(source.path() + "/db");
  size_t records = database["INDIV2.DAT"].size() + database["MARR2.DAT"].size();
  size_t all = records + database["NAME2.DAT"].size() + database["ALPHA.DAT"].size();
  // Room for the database, the new record files and a little more.
  size_t room = all + records + 64 * 1024;
  std::string mount = "mount -t tmpfs -o size=" + std::to_string(room) + " tmpfs '" + dir + "'";
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  for (const auto& [name, bytes] : database) WriteFileBytes(dir + "/" + name, bytes);
  Files before = Everything(dir);
  BinaryResult run = RunBinary("/usr/bin/timeout", KeysToMenu(dir) + "7\n\n",
                               "60 '" + std::string(VORTANELLE_BINARY) + "'");
  Files after = Everything(dir);
  std::system(("umount '" + dir + "'").c_str());
  EXPECT_EQ(run.exit_status, 28) << run.output;
  EXPECT_NE(run.output.find("Error 28 (No space left on device) in"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("No file was changed."), std::string::npos);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace vortanelle
