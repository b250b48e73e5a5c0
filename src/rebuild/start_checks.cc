#include "rebuild/start_checks.h"

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

namespace vortanelle {
namespace {

constexpr std::array<const char*, 3> kDatabaseNames = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};

constexpr char kGiveTheDirectory[] =
    "Give the directory that holds INDIV2.DAT, MARR2.DAT and NAME2.DAT, and start again";

// "A", "A and B", "A, B and C".
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// The directory without its last separator, as a file's name is written.
std::string AsFileName(const std::string& directory) {
  std::string name = directory;
  while (name.size() > 1 && (name.back() == '/' || name.back() == '\\') &&
         name[name.size() - 2] != ':') {
    name.pop_back();
  }
  return name;
}

// The three files as the directory holds them, in any case; empty where
// one is missing.
Status FindDatabaseFiles(FileSystem& fs, const std::string& directory,
                         std::array<std::string, 3>* found) {
  for (size_t i = 0; i < kDatabaseNames.size(); ++i) {
    VORTANELLE_RETURN_IF_ERROR(FindEntry(fs, directory, kDatabaseNames[i], &(*found)[i]));
  }
  return Status::Ok();
}

Status MissingFiles(const std::string& directory, const std::array<std::string, 3>& found) {
  std::vector<std::string> present, missing;
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].empty()) {
      missing.push_back(kDatabaseNames[i]);
    } else {
      present.push_back(found[i]);
    }
  }
  if (present.empty()) {
    return Status::Said(ENOENT, directory,
                        directory +
                            " holds none of the PAF files INDIV2.DAT, MARR2.DAT and NAME2.DAT. "
                            "Give the directory that holds them, and start again");
  }
  return Status::Said(ENOENT, directory,
                      directory + " holds " + Listed(present) + " but not " + Listed(missing) +
                          "; a run needs all three files of the database. Copy the missing " +
                          (missing.size() == 1 ? "one" : "ones") +
                          " there from where the others came, and start again");
}

// The command names the files as the directory spells them.
Status ReadOnlyFile(const std::string& name, const std::array<std::string, 3>& found) {
  std::string command = "chmod u+w";
  for (size_t i = 0; i < found.size(); ++i) {
    command += " " + (found[i].empty() ? std::string(kDatabaseNames[i]) : found[i]);
  }
  return Status::Said(EACCES, name,
                      name +
                          " is read-only, as files copied from a CD are. Make the files writable "
                          "(on Linux `" +
                          command +
                          "`; on Windows clear Read-only in the file's Properties) and start "
                          "again");
}

// Opens the file for reading and writing, as the run will, and says why
// that fails.
Status CheckDataFile(FileSystem& fs, const std::string& directory, const std::string& name,
                     const std::array<std::string, 3>& found) {
  std::unique_ptr<File> file;
  Status opened = fs.Open(directory + name, OpenMode::kReadWrite, &file);
  if (opened.ok()) return file->Close();
  switch (opened.code()) {
    case EROFS:
      return CannotWriteIn(directory, EROFS);
    case EISDIR:
      return Status::Said(EISDIR, name,
                          name + " is a directory, not a file of PAF. " + kGiveTheDirectory);
    case EINVAL:
      return Status::Said(
          EINVAL, name,
          name + " is not a regular file, so not a file of PAF. " + kGiveTheDirectory);
    case EACCES:
    case EPERM:
      // Only a file that can still be read is read-only; one that cannot
      // is told as the system tells it.
      if (fs.Open(directory + name, OpenMode::kRead, &file).ok()) {
        static_cast<void>(file->Close());
        return ReadOnlyFile(name, found);
      }
      return opened;
    default:
      return opened;
  }
}

}  // namespace

Status CannotWriteIn(const std::string& directory, int code) {
  const std::string what = "Cannot write in " + directory + ": " + ErrorCodeText(code) + ". ";
  if (code == EROFS) {
    return Status::Said(code, directory,
                        what +
                            "Copy the PAF files to a directory on a disk that can be written "
                            "to, and start again there");
  }
  return Status::Said(code, directory,
                      what +
                          "VORTANELLE makes its new files and its backup folder there: make the "
                          "directory writable, or copy the PAF files to one you can write in, "
                          "and start again");
}

Status WhyNoDirectory(FileSystem& fs, const std::string& directory, const Status& lock_failure) {
  EntryKind kind = EntryKind::kMissing;
  if (!fs.Kind(AsFileName(directory), &kind).ok()) return lock_failure;
  if (kind == EntryKind::kMissing) {
    return Status::Said(ENOENT, directory,
                        "There is no directory " + directory + ". " + kGiveTheDirectory);
  }
  if (kind == EntryKind::kFile) {
    return Status::Said(
        ENOTDIR, directory,
        AsFileName(directory) + " is a file, not a directory. " + kGiveTheDirectory);
  }
  if (lock_failure.code() == EROFS) return CannotWriteIn(directory, EROFS);
  return lock_failure;
}

Status TestPresence(FileSystem& fs, const std::string& directory) {
  std::array<std::string, 3> found;
  VORTANELLE_RETURN_IF_ERROR(FindDatabaseFiles(fs, directory, &found));
  if (found[0].empty()) return MissingFiles(directory, found);
  return CheckDataFile(fs, directory, found[0], found);
}

Status CheckRunCanWrite(FileSystem& fs, const std::string& directory) {
  std::array<std::string, 3> found;
  VORTANELLE_RETURN_IF_ERROR(FindDatabaseFiles(fs, directory, &found));
  for (const std::string& name : found) {
    if (name.empty()) return MissingFiles(directory, found);
  }
  for (size_t i = 1; i < found.size(); ++i) {
    VORTANELLE_RETURN_IF_ERROR(CheckDataFile(fs, directory, found[i], found));
  }
  Status may = fs.MayWriteIn(directory);
  if (may.code() == EACCES || may.code() == EPERM || may.code() == EROFS) {
    return CannotWriteIn(directory, may.code());
  }
  return may;
}

}  // namespace vortanelle
