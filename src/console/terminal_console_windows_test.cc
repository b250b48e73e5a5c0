// The Windows terminal console with input that is no console: a pipe or a
// file, read as bytes exactly as on POSIX, and output into a pipe, which
// gets the same bytes as a console would. The console itself needs a
// person at a window and is tried by hand.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "console/terminal_console.h"
#include "support/console_script.h"
#include "support/temp_dir.h"

namespace vortanelle {
namespace {

constexpr DWORD kPipeBuffer = 1 << 16;

void WriteAll(HANDLE handle, std::string_view bytes) {
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

// Both pipes, as C descriptors the way the console takes them.
class PipedConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreatePipe(&input_read_, &input_write_, nullptr, kPipeBuffer));
    ASSERT_TRUE(CreatePipe(&output_read_, &output_write_, nullptr, kPipeBuffer));
    input_fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(input_read_), _O_RDONLY | _O_BINARY);
    output_fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(output_write_), _O_WRONLY | _O_BINARY);
    ASSERT_GE(input_fd_, 0);
    ASSERT_GE(output_fd_, 0);
  }
  void TearDown() override {
    if (input_write_ != nullptr) CloseHandle(input_write_);
    CloseHandle(output_read_);
    _close(input_fd_);  // closes the handles under them too
    _close(output_fd_);
  }

  std::unique_ptr<Console> MakeConsole(std::string_view input) {
    WriteAll(input_write_, input);
    CloseHandle(input_write_);
    input_write_ = nullptr;
    return MakeTerminalConsole(input_fd_, output_fd_);
  }

  // What reached the output so far, without waiting.
  std::string Output() {
    std::string all;
    DWORD available = 0;
    while (PeekNamedPipe(output_read_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      std::string block(available, '\0');
      DWORD got = 0;
      if (!ReadFile(output_read_, block.data(), available, &got, nullptr)) {
        break;
      }
      all.append(block, 0, got);
    }
    return all;
  }

  HANDLE input_read_ = nullptr, input_write_ = nullptr;
  HANDLE output_read_ = nullptr, output_write_ = nullptr;
  int input_fd_ = -1, output_fd_ = -1;
};

TEST_F(PipedConsoleTest, ReadsKeysAndLinesAsBytes) {
  for (const PipeCase& c : PipedInputCases()) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::unique_ptr<Console> console = MakeConsole(c.input);
    std::string results = RunScript(*console, c.script);
    console.reset();
    EXPECT_EQ(results, c.results);
    // Output that is no console gets no closing sequence.
    EXPECT_EQ(Output(), c.output);
  }
}

TEST_F(PipedConsoleTest, WritesTheSameSequencesAsOnPosix) {
  std::unique_ptr<Console> console = MakeConsole("");
  ASSERT_TRUE(DrawSampleScreen(*console).ok());
  EXPECT_EQ(Output(), "");
  ASSERT_TRUE(console->Flush().ok());
  EXPECT_EQ(Output(), kSampleScreenBytes);
  console.reset();
  EXPECT_EQ(Output(), "");
}

TEST_F(PipedConsoleTest, PlainLinesHoldNoSequence) {
  WriteAll(input_write_, "k");
  std::unique_ptr<Console> console =
      MakeTerminalConsole(input_fd_, output_fd_, ScreenKind::kPlainLines);
  ASSERT_TRUE(console->Clear().ok());
  ASSERT_TRUE(WriteAt(*console, 10, 5, "Hi").ok());
  ASSERT_TRUE(WriteAt(*console, 3, 7, "key? ").ok());
  int key = 0;
  ASSERT_TRUE(console->ReadKey(&key).ok());
  console.reset();
  EXPECT_EQ(Output(), "         Hi\r\n\r\n  key? \r\n");
}

TEST_F(PipedConsoleTest, WriteFailureNamesTheTerminal) {
  WriteAll(input_write_, "q");
  // The read end of a pipe takes no writes.
  std::unique_ptr<Console> console = MakeTerminalConsole(input_fd_, input_fd_);
  ASSERT_TRUE(console->Write("lost").ok());
  Status flushed = console->Flush();
  EXPECT_FALSE(flushed.ok());
  EXPECT_EQ(flushed.file(), "terminal");
  // A read shows its prompt first, and fails when it cannot.
  ASSERT_TRUE(console->Write("prompt").ok());
  int key = 0;
  EXPECT_EQ(console->ReadKey(&key).code(), flushed.code());
}

// A file is read to its end without any wait.
TEST(FileInputConsoleTest, ReadsAFileToItsEnd) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::wstring path = std::wstring(dir.path().begin(), dir.path().end()) + L"\\input";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  WriteAll(file, "\n\x10Z:\\db\r\n7");
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY);
  ASSERT_GE(fd, 0);
  HANDLE sink =
      CreateFileW(L"NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  int sink_fd = _open_osfhandle(reinterpret_cast<intptr_t>(sink), _O_WRONLY);
  ASSERT_GE(sink_fd, 0);
  {
    std::unique_ptr<Console> console = MakeTerminalConsole(fd, sink_fd);
    EXPECT_EQ(RunScript(*console, "LKLKK"), "L \nK 16\nL Z:\\db\nK 55\nE 103 \n");
  }
  _close(fd);
  _close(sink_fd);
}

}  // namespace
}  // namespace vortanelle
