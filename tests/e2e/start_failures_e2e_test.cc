// A data directory the run cannot work on, given to the built program in
// the dialogue and in the batch form: each case has one reason, told with
// what to do, and its exit status, before the menu and with every file as
// it was. Run as `nobody` when the tests run as root, whom file modes do
// not stop.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

#include "support/binary_run.h"
#include "support/run_choices.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

constexpr uid_t kNobody = 65534;

std::string AsUnprivileged() {
  return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// Every entry below the directory, with the bytes of each file and the
// mode of each entry.
Files Everything(const std::string& dir) {
  Files all;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat st;
    lstat(entry.path().c_str(), &st);
    std::string text = std::to_string(st.st_mode) + " ";
    if (S_ISREG(st.st_mode)) text += ReadFileBytes(entry.path().string());
    all[entry.path().string().substr(dir.size())] = text;
  }
  return all;
}

// The database as the runner's own, as a user's database is.
void GiveToRunner(const std::string& dir) {
  if (geteuid() != 0) return;
  static_cast<void>(lchown(dir.c_str(), kNobody, kNobody));
  for (const auto& e : fs::directory_iterator(dir)) {
    static_cast<void>(lchown(e.path().c_str(), kNobody, kNobody));
  }
}

void MakeReadOnly(const std::string& dir, std::initializer_list<const char*> names) {
  for (const char* name : names) chmod((dir + "/" + name).c_str(), 0444);
}

void ReplaceAlpha(const std::string& dir, const std::function<void(const std::string&)>& make) {
  fs::remove(dir + "/ALPHA.DAT");
  make(dir + "/ALPHA.DAT");
}

// Text broken over the screen's rows reads as one line again.
std::string Joined(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

constexpr char kReadOnlyIndividuals[] =
    "INDIV2.DAT is read-only, as files copied from a CD are. Make the files writable (on Linux "
    "`chmod u+w INDIV2.DAT MARR2.DAT NAME2.DAT`; on Windows clear Read-only in the file's "
    "Properties) and start again. No file was changed.";
constexpr char kGive[] =
    "Give the directory that holds INDIV2.DAT, MARR2.DAT and NAME2.DAT, and start again. No file "
    "was changed.";

struct StartFailure {
  const char* name;
  // Made of a sound database in `dir`.
  std::function<void(const std::string& dir)> make;
  // Typed after the database's directory.
  std::string typed_suffix;
  int status;
  // The whole message; {dir} stands for the directory as the program
  // names it, {file} for what was typed.
  std::string message;
  // The presence test of INDIV2.DAT failed: the dialogue shows "Data
  // Files not found in" with the message and asks again; otherwise it
  // ends as the batch form does.
  bool asks_again;
  bool read_only_mount = false;
};

std::vector<StartFailure> StartFailures() {
  return {
      {"read-only files",
       [](const std::string& d) {
         MakeReadOnly(d, {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"});
       },
       "", EACCES, kReadOnlyIndividuals, true},
      {"read-only MARR2.DAT", [](const std::string& d) { MakeReadOnly(d, {"MARR2.DAT"}); }, "",
       EACCES,
       "MARR2.DAT is read-only, as files copied from a CD are. Make the files writable (on Linux "
       "`chmod u+w INDIV2.DAT MARR2.DAT NAME2.DAT`; on Windows clear Read-only in the file's "
       "Properties) and start again. No file was changed.",
       false},
      {"read-only directory", [](const std::string& d) { chmod(d.c_str(), 0555); }, "", EACCES,
       "Cannot write in {dir}: Permission denied. VORTANELLE makes its new files and its backup "
       "folder there: make the directory writable, or copy the PAF files to one you can write "
       "in, and start again. No file was changed.",
       false},
      {"no such directory", [](const std::string&) {}, "/elsewhere", ENOENT,
       std::string("There is no directory {dir}. ") + kGive, true},
      {"not a directory", [](const std::string&) {}, "/INDIV2.DAT", ENOTDIR,
       std::string("{file} is a file, not a directory. ") + kGive, true},
      {"no PAF files",
       [](const std::string& d) {
         for (const char* f : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) fs::remove(d + "/" + f);
       },
       "", ENOENT,
       "{dir} holds none of the PAF files INDIV2.DAT, MARR2.DAT and NAME2.DAT. Give the "
       "directory that holds them, and start again. No file was changed.",
       true},
      {"INDIV2.DAT missing", [](const std::string& d) { fs::remove(d + "/INDIV2.DAT"); }, "",
       ENOENT,
       "{dir} holds MARR2.DAT and NAME2.DAT but not INDIV2.DAT; a run needs all three files of "
       "the database. Copy the missing one there from where the others came, and start again. "
       "No file was changed.",
       true},
      {"MARR2.DAT missing", [](const std::string& d) { fs::remove(d + "/MARR2.DAT"); }, "", ENOENT,
       "{dir} holds INDIV2.DAT and NAME2.DAT but not MARR2.DAT; a run needs all three files of "
       "the database. Copy the missing one there from where the others came, and start again. "
       "No file was changed.",
       false},
      {"MARR2.DAT and NAME2.DAT missing",
       [](const std::string& d) {
         fs::remove(d + "/MARR2.DAT");
         fs::remove(d + "/NAME2.DAT");
       },
       "", ENOENT,
       "{dir} holds INDIV2.DAT but not MARR2.DAT and NAME2.DAT; a run needs all three files of "
       "the database. Copy the missing ones there from where the others came, and start again. "
       "No file was changed.",
       false},
      {"read-only file system", [](const std::string&) {}, "", EROFS,
       "Cannot write in {dir}: Read-only file system. Copy the PAF files to a directory on a disk "
       "that can be written to, and start again there. No file was changed.",
       true, true},
      {"ALPHA.DAT a symbolic link",
       [](const std::string& d) {
         ReplaceAlpha(d, [](const std::string& p) { fs::create_symlink("/etc/hostname", p); });
       },
       "", ELOOP,
       "ALPHA.DAT is a symbolic link; run VORTANELLE on the directory that holds the file "
       "itself. No file was changed.",
       false},
      {"ALPHA.DAT a directory",
       [](const std::string& d) {
         ReplaceAlpha(d, [](const std::string& p) { fs::create_directory(p); });
       },
       "", EISDIR,
       "ALPHA.DAT is a directory, not PAF's index file, which a run takes away. Move it out of "
       "{dir} (PAF makes its index again) and start again. No file was changed.",
       false},
      {"ALPHA.DAT a FIFO",
       [](const std::string& d) {
         ReplaceAlpha(d, [](const std::string& p) { mkfifo(p.c_str(), 0644); });
       },
       "", EINVAL,
       "ALPHA.DAT is not a regular file, not PAF's index file, which a run takes away. Move it "
       "out of {dir} (PAF makes its index again) and start again. No file was changed.",
       false},
  };
}

// Mounts a small tmpfs on `dir` holding its files, read-only; false
// where mounting is not possible.
bool MountReadOnlyCopy(const std::string& dir, const std::string& source) {
  if (geteuid() != 0) return false;
  if (std::system(("mount -t tmpfs -o size=1m tmpfs '" + dir + "' 2>/dev/null").c_str()) != 0) {
    return false;
  }
  for (const auto& e : fs::directory_iterator(source)) {
    fs::copy(e.path(), dir + "/" + e.path().filename().string());
  }
  GiveToRunner(dir);
  return std::system(("mount -o remount,ro '" + dir + "'").c_str()) == 0;
}

class Mounted {
 public:
  explicit Mounted(std::string dir) : dir_(std::move(dir)) {}
  ~Mounted() { static_cast<void>(std::system(("umount '" + dir_ + "'").c_str())); }

 private:
  std::string dir_;
};

TEST(StartFailuresEndToEndTest, EachHasItsReasonAndStatusInBothForms) {
  for (const StartFailure& c : StartFailures()) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    chmod(scratch.path().c_str(), 0755);
    std::string dir = scratch.path() + "/db";
    fs::create_directory(dir);
    std::unique_ptr<Mounted> mounted;
    if (c.read_only_mount) {
      const std::string source = scratch.path() + "/source";
      fs::create_directory(source);
      WriteSmallDatabase(source);
      if (!MountReadOnlyCopy(dir, source)) {
        std::cout << "skipped: mounting a file system needs root\n";
        continue;
      }
      mounted = std::make_unique<Mounted>(dir);
    } else {
      WriteSmallDatabase(dir);
      GiveToRunner(dir);
      c.make(dir);
    }
    const std::string typed = dir + c.typed_suffix;
    const std::string expected =
        Replaced(Replaced(c.message, "{dir}", typed + "/"), "{file}", typed);
    const Files before = Everything(dir);
    const std::string program = "60 " + AsUnprivileged() + "'" + VORTANELLE_BINARY + "'";

    SeparateStreams batch = RunBinaryApart("/usr/bin/timeout", "", program + " '" + typed + "'");
    EXPECT_EQ(batch.exit_status, c.status) << batch.err;
    EXPECT_EQ(batch.err, "vortanelle: " + expected + "\n");
    EXPECT_EQ(batch.out, "");

    // Enter at the title shown again, Q at the warning, Enter at the
    // closing prompt.
    SeparateStreams dialogue =
        RunBinaryApart("/usr/bin/timeout", KeysToMenu(typed) + "\nq\n\n", program);
    const std::string screen = Joined(dialogue.out);
    EXPECT_NE(screen.find(expected), std::string::npos) << dialogue.out;
    EXPECT_EQ(screen.find("Enter the number of your choice"), std::string::npos) << "the menu came";
    if (c.asks_again) {
      EXPECT_EQ(dialogue.exit_status, 0) << dialogue.err;
      EXPECT_NE(screen.find("Data Files not found in " + typed + "/ "), std::string::npos)
          << dialogue.out;
      EXPECT_NE(screen.find("User Terminated"), std::string::npos) << dialogue.out;
    } else {
      EXPECT_EQ(dialogue.exit_status, c.status) << dialogue.err;
      EXPECT_EQ(screen.find("Data Files not found"), std::string::npos) << dialogue.out;
      EXPECT_EQ(dialogue.err, "vortanelle: " + expected + "\n");
    }
    EXPECT_EQ(Everything(dir), before);
    chmod(dir.c_str(), 0755);
  }
}

}  // namespace
}  // namespace vortanelle
