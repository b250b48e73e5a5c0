#include "dialogue/start_screens.h"

#include "base/ascii_case.h"
#include "dialogue/data_path.h"

namespace vortanelle {
namespace {

// Not cleared first: a "Data Files not found" message left by the caller
// stays readable under these lines.
constexpr PlacedLine kTitleScreen[] = {
    {36, 5, "VORTANELLE", 1},
    {31, 6, "Version 2.2, 9 Jan 1995", 1},
    {18, 7, "Copyright (c) VORTANELLE developers; free software.", 1},
    {20, 10, "Removes unused names from PAF NAME2.DAT file", 1},
    {28, 14, "Press <ENTER> to continue", 1},
};

constexpr PlacedLine kWarningScreen[] = {
    {27, 5, "*****  WARNING  *****", 2},
    {0, 0,
     "VORTANELLE may give unpredictable results on data that fails the "
     "FRCHK.",
     2},
    {0, 0, "VORTANELLE makes pointer modifications to the INDIV2.DAT and MARR2.dat", 1},
    {0, 0, "files.  The NAME2.DAT file is completely restructured.  Be sure you ", 1},
    {0, 0, "have a good current backup of your PAF data files before proceding.", 1},
    {14, 14, "Press <^P>rocede to continue or <Q>uit to terminate", 0},
};

constexpr PlacedLine kPathPrompt = {10, 5, "Enter drive:\\path\\  of PAF data files ", 0};

constexpr int kProceedKey = 16;  // Ctrl-P
constexpr int kQuitKey = 'Q';

Status ShowTitleScreen(Console& console) {
  VORTANELLE_RETURN_IF_ERROR(WritePlacedLines(console, kTitleScreen));
  std::string ignored;
  return console.ReadLine(&ignored);
}

Status ShowWarningScreen(Console& console, bool* quit) {
  VORTANELLE_RETURN_IF_ERROR(console.Clear());
  VORTANELLE_RETURN_IF_ERROR(WritePlacedLines(console, kWarningScreen));
  return AwaitProceedOrQuit(console, quit);
}

// Any non-empty line is taken, even one of blanks.
Status AskDataPath(Console& console, std::string* typed) {
  do {
    VORTANELLE_RETURN_IF_ERROR(console.Clear());
    VORTANELLE_RETURN_IF_ERROR(WritePlacedLines(console, std::span(&kPathPrompt, 1)));
    VORTANELLE_RETURN_IF_ERROR(console.ReadLine(typed));
  } while (typed->empty());
  return Status::Ok();
}

}  // namespace

// Every code the keyboard gives counts by itself, so the second code of a
// function key is judged like any other key.
Status AwaitProceedOrQuit(Console& console, bool* quit) {
  for (;;) {
    int key = 0;
    VORTANELLE_RETURN_IF_ERROR(console.ReadKey(&key));
    key = UpperCaseChar(key);
    if (key == kQuitKey || key == kProceedKey) {
      *quit = key == kQuitKey;
      return Status::Ok();
    }
  }
}

Status ShowStartScreens(Console& console, std::string* data_path, bool* quit) {
  VORTANELLE_RETURN_IF_ERROR(ShowTitleScreen(console));
  VORTANELLE_RETURN_IF_ERROR(ShowWarningScreen(console, quit));
  if (*quit) return Status::Ok();
  std::string typed;
  VORTANELLE_RETURN_IF_ERROR(AskDataPath(console, &typed));
  *data_path = NormalisePlatformDataPath(std::move(typed));
  return Status::Ok();
}

}  // namespace vortanelle
