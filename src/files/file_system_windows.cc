// The file system of Windows: UTF-8 paths made wide for the W calls, so
// that every name the system holds can be reached; names are compared by
// the system without regard to case, as PAF's own DOS did.
#include <windows.h>
// A macro for RemoveDirectoryA there; the interface's method of that name
// must be the same one here as in every other file.
#undef RemoveDirectory

#include <algorithm>
#include <cerrno>

#include "base/windows_support.h"
#include "files/file_system.h"

namespace vortanelle {
namespace {

// ReadFile and WriteFile take a 32-bit count.
constexpr size_t kMaxTransfer = size_t{1} << 30;
// Attributes that a new file takes from the file it stands in for. Not
// read-only: the new file is written before it replaces the old one.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Others may read, write, rename and remove a file while it is open, as on
// POSIX; the run never has a file open while it renames or removes it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OVERLAPPED AtOffset(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool IsMissingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The pattern that lists every entry of `directory`. "D:" is the current
// directory of drive D, as "D:name" names a file in it.
std::wstring ListPattern(const std::string& directory) {
  std::wstring pattern = WideFromUtf8(directory);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
      pattern.back() != L':') {
    pattern += L'\\';
  }
  return pattern + L'*';
}

// Where a lock is kept: a file that nobody else may open while the lock
// is held, and that goes when the last holder closes it.
constexpr wchar_t kLockFileName[] = L"vortanelle.lock";

// FILETIME counts 100 ns ticks from 1601; counted in ns from there, a time
// of this century would not fit in 64 bits.
constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;

int64_t NanosOf(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return (static_cast<int64_t>(ticks.QuadPart) - kTicksFrom1601To1970) * 100;
}

Status IdentifyHandle(HANDLE handle, const std::string& path, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return LastWindowsError(path);
  identity->device = info.dwVolumeSerialNumber;
  identity->inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity->modifiedNanos = NanosOf(info.ftLastWriteTime);
  return Status::Ok();
}

constexpr DWORD kLockFileFlags =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_OPEN_REPARSE_POINT;

// An exclusive lock's file goes when its handle closes. A shared lock's
// file must stay while other holders have it open (a file whose removal
// is pending cannot be opened, so the next run would be refused), and
// goes when the last one lets go: an open without sharing tells that one.
class WindowsLock : public DirectoryLock {
 public:
  WindowsLock(HANDLE handle, std::wstring shared_file)
      : handle_(handle), shared_file_(std::move(shared_file)) {}
  ~WindowsLock() override {
    CloseHandle(handle_);
    if (shared_file_.empty()) return;
    HANDLE last = CreateFileW(shared_file_.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                              kLockFileFlags | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (last != INVALID_HANDLE_VALUE) CloseHandle(last);
  }

 private:
  HANDLE handle_;
  std::wstring shared_file_;
};

class WindowsFile : public File {
 public:
  WindowsFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  // The offset goes in the OVERLAPPED; the handle is synchronous, so each
  // call is complete when it returns.
  Status ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    *got = 0;
    char* out = static_cast<char*>(buffer);
    while (*got < n) {
      OVERLAPPED at = AtOffset(offset + *got);
      DWORD want = static_cast<DWORD>(std::min(n - *got, kMaxTransfer));
      DWORD read = 0;
      if (!ReadFile(handle_, out + *got, want, &read, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return LastWindowsError(path_);
      }
      if (read == 0) break;
      *got += read;
    }
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    const char* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < n) {
      OVERLAPPED at = AtOffset(offset + done);
      DWORD want = static_cast<DWORD>(std::min(n - done, kMaxTransfer));
      DWORD written = 0;
      if (!WriteFile(handle_, in + done, want, &written, &at)) {
        return LastWindowsError(path_);
      }
      if (written == 0) return Status::Error(kShortWrite, path_);
      done += written;
    }
    return Status::Ok();
  }

  Status Size(uint64_t* size) override {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(handle_, &length)) return LastWindowsError(path_);
    *size = static_cast<uint64_t>(length.QuadPart);
    return Status::Ok();
  }

  // A file never leaves its volume, renamed or not; Wine gives no volume
  // for a handle whose file was renamed since it was opened, so the one
  // seen first stands in.
  Status Identify(FileIdentity* identity) override {
    Status status = IdentifyHandle(handle_, path_, identity);
    if (!status.ok()) return status;
    if (identity->device == 0) {
      identity->device = device_;
    } else {
      device_ = identity->device;
    }
    return Status::Ok();
  }

  Status Sync() override {
    if (!FlushFileBuffers(handle_)) return LastWindowsError(path_);
    return Status::Ok();
  }

  Status Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) {
      return LastWindowsError(path_);
    }
    return Status::Ok();
  }

 private:
  HANDLE handle_;
  std::string path_;
  uint64_t device_ = 0;
};

// A directory is held open without sharing the right to delete, so that
// nobody can rename or remove it while the run works in it; every call
// first looks from the handle that it is still a directory and no
// reparse point.
class WindowsDirectory : public PathDirectory {
 public:
  WindowsDirectory(FileSystem& fs, HANDLE handle, const std::string& path)
      : PathDirectory(fs, path), handle_(handle) {}
  ~WindowsDirectory() override { CloseHandle(handle_); }

  static Status Hold(FileSystem& fs, const std::string& path, bool follow,
                     std::unique_ptr<Directory>* directory) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle =
        CreateFileW(WideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastWindowsError(path);
    auto held = std::make_unique<WindowsDirectory>(fs, handle, path);
    VORTANELLE_RETURN_IF_ERROR(held->Check());
    *directory = std::move(held);
    return Status::Ok();
  }

  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    VORTANELLE_RETURN_IF_ERROR(Check());
    return Hold(fs(), EntryPath(*this, name), /*follow=*/false, directory);
  }

 protected:
  Status Check() override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_, &info)) return LastWindowsError(path());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Status::Error(ELOOP, path());
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return Status::Error(ENOTDIR, path());
    }
    return Status::Ok();
  }
  Status IdentifySelf(FileIdentity* identity) override {
    return IdentifyHandle(handle_, path(), identity);
  }

 private:
  HANDLE handle_;
};

class WindowsFileSystem : public FileSystem {
 public:
  Status OpenDirectory(const std::string& path, std::unique_ptr<Directory>* directory) override {
    return WindowsDirectory::Hold(*this, path, /*follow=*/true, directory);
  }

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    const std::wstring wide = WideFromUtf8(path);
    // A directory cannot be opened as a file at all; say why.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return Status::Error(EISDIR, path);
    }
    // A link is never followed, as on POSIX.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return Status::Error(ELOOP, path);
    }
    // Opened as itself, and looked at again from the handle: a link put
    // in the file's place since the look above is not followed either.
    DWORD access = GENERIC_READ | (mode == OpenMode::kRead ? 0 : GENERIC_WRITE);
    HANDLE handle = CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastWindowsError(path);
    // A device (CON, NUL, COM1 in any directory) is no record file.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      CloseHandle(handle);
      return Status::Error(EINVAL, path);
    }
    BY_HANDLE_FILE_INFORMATION info;
    Status status =
        GetFileInformationByHandle(handle, &info) ? Status::Ok() : LastWindowsError(path);
    if (status.ok() && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      status = Status::Error(ELOOP, path);
    }
    if (!status.ok()) {
      CloseHandle(handle);
      return status;
    }
    *file = std::make_unique<WindowsFile>(handle, path);
    return Status::Ok();
  }

  // CREATE_NEW fails on any existing name; with the reparse point flag a
  // link of that name is not followed either.
  Status CreateExclusive(const std::string& path, const std::string& like_path,
                         std::unique_ptr<File>* file) override {
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (!like_path.empty()) {
      DWORD like = GetFileAttributesW(WideFromUtf8(like_path).c_str());
      if (like != INVALID_FILE_ATTRIBUTES && (like & kCopiedAttributes)) {
        attributes = like & kCopiedAttributes;
      }
    }
    HANDLE handle =
        CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                    CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastWindowsError(path);
    *file = std::make_unique<WindowsFile>(handle, path);
    return Status::Ok();
  }

  // Windows files have no permission bits to narrow; their rights come
  // from the folder's ACL.
  Status CreateExclusiveWithin(const std::string& path, const std::string& like_path,
                               uint32_t /*permissions*/, std::unique_ptr<File>* file) override {
    return CreateExclusive(path, like_path, file);
  }

  Status Remove(const std::string& path) override {
    if (!DeleteFileW(WideFromUtf8(path).c_str())) return LastWindowsError(path);
    return Status::Ok();
  }

  // Write-through: the rename is on the disk when the call returns, which
  // is what SyncDirectory gives on POSIX.
  Status Rename(const std::string& from, const std::string& to) override {
    if (!MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastWindowsError(from);
    }
    return Status::Ok();
  }

  // Without MOVEFILE_REPLACE_EXISTING the move fails on any entry at `to`.
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    if (!MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                     MOVEFILE_WRITE_THROUGH)) {
      Status status = LastWindowsError(from);
      if (status.code() == EEXIST) return Status::Error(EEXIST, to);
      return status;
    }
    return Status::Ok();
  }

  Status List(const std::string& directory, std::vector<std::string>* names) override {
    names->clear();
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(ListPattern(directory).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
      // A root directory has no "." or "..": nothing matched means empty.
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return Status::Ok();
      return LastWindowsError(directory);
    }
    do {
      std::wstring_view name = entry.cFileName;
      if (name != L"." && name != L"..") names->push_back(Utf8FromWide(name));
    } while (FindNextFileW(search, &entry));
    DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
      return Status::Error(ErrnoOfWindowsError(error), directory);
    }
    return Status::Ok();
  }

  // A link (reparse point) is reported as itself, as lstat does.
  Status Kind(const std::string& path, EntryKind* kind) override {
    DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (IsMissingError(GetLastError())) {
        *kind = EntryKind::kMissing;
        return Status::Ok();
      }
      return LastWindowsError(path);
    }
    *kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::kLink
            : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::kDirectory
            : (attributes & FILE_ATTRIBUTE_DEVICE)      ? EntryKind::kOther
                                                        : EntryKind::kFile;
    return Status::Ok();
  }

  // The entry itself: a reparse point is opened as such, not followed.
  Status Identify(const std::string& path, FileIdentity* identity) override {
    HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastWindowsError(path);
    Status status = IdentifyHandle(handle, path, identity);
    CloseHandle(handle);
    return status;
  }

  // The new directory inherits the rights of the data directory, as
  // every new file there does.
  Status MakeDirectory(const std::string& path, const std::string& like_path) override {
    static_cast<void>(like_path);
    if (!CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr)) {
      return LastWindowsError(path);
    }
    return Status::Ok();
  }

  Status RemoveDirectory(const std::string& path) override {
    if (!RemoveDirectoryW(WideFromUtf8(path).c_str())) return LastWindowsError(path);
    return Status::Ok();
  }

  // Holders of a shared lock let each other read; an exclusive holder
  // lets nobody in. A sharing violation is another run's lock. Only the
  // exclusive holder opens the file with delete-on-close (see
  // WindowsLock).
  Status LockDirectory(const std::string& directory, LockMode mode,
                       std::unique_ptr<DirectoryLock>* lock) override {
    std::wstring file = WideFromUtf8(directory);
    if (!file.empty() && file.back() != L'\\' && file.back() != L'/' && file.back() != L':') {
      file += L'\\';
    }
    file += kLockFileName;
    const bool exclusive = mode == LockMode::kExclusive;
    DWORD access = exclusive ? GENERIC_READ | GENERIC_WRITE | DELETE : GENERIC_READ;
    DWORD share = exclusive ? 0 : FILE_SHARE_READ;
    DWORD flags = kLockFileFlags | (exclusive ? FILE_FLAG_DELETE_ON_CLOSE : 0);
    HANDLE handle = CreateFileW(file.c_str(), access, share, nullptr, OPEN_ALWAYS, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_SHARING_VIOLATION) {
        return Status::Error(kDirectoryBusy, directory);
      }
      return LastWindowsError(directory);
    }
    *lock = std::make_unique<WindowsLock>(handle, exclusive ? std::wstring() : file);
    return Status::Ok();
  }

  // Files made here belong to the user who runs the program, as every
  // Windows program's do; the rights come from the directory.
  Status CanKeepOwner(const std::string& path, bool* can, std::string* owner) override {
    static_cast<void>(path);
    *can = true;
    owner->clear();
    return Status::Ok();
  }

  // Windows has no flush of a directory's entries. None is needed: new
  // files are flushed before they are renamed, and every rename is made
  // write-through. A removal that a crash undoes is made again from the
  // journal at the next start.
  Status SyncDirectory(const std::string& directory) override {
    static_cast<void>(directory);
    return Status::Ok();
  }

  // The lock a run takes first is a file made in the directory: where it
  // was made, the run may write there. A folder's read-only attribute
  // keeps nothing from being written in it.
  Status MayWriteIn(const std::string& directory) override {
    static_cast<void>(directory);
    return Status::Ok();
  }
};

}  // namespace

FileSystem& PlatformFileSystem() {
  static WindowsFileSystem fs;
  return fs;
}

}  // namespace vortanelle
