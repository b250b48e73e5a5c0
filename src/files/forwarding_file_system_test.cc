// The forwarding base: a double built on it that overrides nothing but
// the wrapping passes every call, of the file system, of its files and of
// its held directories, to the one beneath, held directories given as
// arguments included, on the platform's file system, which refuses a
// directory of another kind.
#include "files/forwarding_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fault_file_system.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

// Wraps whatever it opens, as a double does, and changes nothing.
template <class Forwarding>
class Wrapping : public Forwarding {
 public:
  using Forwarding::Forwarding;

 protected:
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file, const std::string&) override {
    return std::make_unique<ForwardingFile>(std::move(file));
  }
  std::unique_ptr<Directory> WrapDirectory(std::unique_ptr<Directory> directory) override {
    return std::make_unique<Wrapping<ForwardingDirectory>>(std::move(directory));
  }
};
using WrappingFileSystem = Wrapping<ForwardingFileSystem>;

using Op = FileOperation;

TEST(ForwardingFileSystemTest, EveryCallReachesTheFileSystemBeneath) {
  TempDir temp;
  ASSERT_FALSE(temp.path().empty());
  const std::string top = WithSeparator(temp.path());
  FaultFileSystem beneath(PlatformFileSystem());
  std::vector<Op> reached;
  beneath.BeforeEach([&](int) { reached.push_back(beneath.current_operation()); });
  WrappingFileSystem fs(beneath);
  std::vector<Op> made;
  auto expect = [&](Status status, Op op) {
    EXPECT_TRUE(status.ok()) << status.Describe();
    made.push_back(op);
  };

  std::unique_ptr<File> file;
  expect(fs.CreateExclusive(top + "a", "", &file), Op::kCreate);
  expect(file->WriteAt(0, "abc", 3), Op::kWrite);
  file->StartSync();
  made.push_back(Op::kStartSync);
  file->SyncInBackground();
  made.push_back(Op::kBackgroundSync);
  expect(file->Sync(), Op::kSync);
  uint64_t size = 0;
  expect(file->Size(&size), Op::kSize);
  EXPECT_EQ(size, 3u);
  FileIdentity identity;
  expect(file->Identify(&identity), Op::kIdentify);
  char bytes[3];
  size_t got = 0;
  expect(file->ReadAt(0, bytes, 3, &got), Op::kRead);
  EXPECT_EQ(std::string(bytes, got), "abc");
  expect(file->Close(), Op::kClose);
  expect(fs.CreateExclusiveWithin(top + "b", top + "a", 0600, &file), Op::kCreate);
  expect(file->Close(), Op::kClose);
  expect(fs.Open(top + "b", OpenMode::kRead, &file), Op::kOpen);
  expect(file->Close(), Op::kClose);
  expect(fs.Rename(top + "b", top + "c"), Op::kRename);
  std::vector<std::string> names;
  expect(fs.List(temp.path(), &names), Op::kList);
  EXPECT_EQ(names.size(), 2u);
  EntryKind kind = EntryKind::kMissing;
  expect(fs.Kind(top + "c", &kind), Op::kKind);
  EXPECT_EQ(kind, EntryKind::kFile);
  expect(fs.Identify(top + "c", &identity), Op::kIdentify);
  expect(fs.Remove(top + "c"), Op::kRemove);
  expect(fs.MakeDirectory(top + "d", ""), Op::kMakeDirectory);
  expect(fs.RemoveDirectory(top + "d"), Op::kRemoveDirectory);
  bool can = false;
  std::string owner;
  expect(fs.CanKeepOwner(top + "a", &can, &owner), Op::kOwner);
  expect(fs.SyncDirectory(temp.path()), Op::kSyncDirectory);
  std::unique_ptr<DirectoryLock> lock;
  expect(fs.LockDirectory(temp.path(), LockMode::kShared, &lock), Op::kLock);
  lock.reset();

  std::unique_ptr<Directory> held;
  expect(fs.OpenDirectory(temp.path(), &held), Op::kOpenDirectory);
  expect(held->Identify(&identity), Op::kIdentify);
  expect(held->Kind("a", &kind), Op::kKind);
  expect(held->IdentifyEntry("a", &identity), Op::kIdentify);
  expect(held->List(&names), Op::kList);
  std::unique_ptr<Directory> inner;
  expect(held->MakeDirectory("e", held.get(), "a", &inner), Op::kMakeDirectory);
  // Another held directory as an argument: the target is given its own.
  expect(inner->CreateExclusive("f", held.get(), "a", 0600, &file), Op::kCreate);
  expect(file->Close(), Op::kClose);
  expect(inner->Rename("f", *held, "g"), Op::kRename);
  expect(held->Open("g", OpenMode::kRead, &file), Op::kOpen);
  expect(file->Close(), Op::kClose);
  expect(held->Remove("g"), Op::kRemove);
  expect(inner->Sync(), Op::kSyncDirectory);
  inner.reset();
  expect(held->OpenDirectory("e", &inner), Op::kOpenDirectory);
  expect(held->CanKeepOwner("a", &can, &owner), Op::kOwner);
  expect(held->RemoveDirectory("e"), Op::kRemoveDirectory);

  EXPECT_EQ(reached, made);
  // Asked of the one beneath, never of the interface's defaults.
  WrappingFileSystem over_platform(PlatformFileSystem());
  EXPECT_EQ(over_platform.SyncsOnAnyThread(), PlatformFileSystem().SyncsOnAnyThread());
  EXPECT_FALSE(fs.SyncsOnAnyThread());
  EXPECT_TRUE(fs.MayWriteIn(temp.path()).ok());
}

}  // namespace
}  // namespace vortanelle
