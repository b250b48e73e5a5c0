// The version and the licence of a release, which the program, the manual
// page, the Debian changelog and copyright and LICENSE each state: every
// one must say what the build and LICENSE say.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/binary_run.h"

namespace vortanelle {
namespace {

std::string SourceFile(const std::string& name) {
  std::string text = ReadFileBytes(std::string(SOURCE_DIR) + "/" + name);
  EXPECT_FALSE(text.empty()) << "cannot read " << name;
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The page's text with its hyphens as they read.
std::string PageText() {
  std::string page = SourceFile("docs/vortanelle.1");
  for (size_t at; (at = page.find("\\-")) != std::string::npos;) page.erase(at, 1);
  return page;
}

std::vector<std::string> VersionLines() {
  SeparateStreams run = RunBinaryApart(VORTANELLE_BINARY, "", "--version");
  EXPECT_EQ(run.exit_status, 0);
  return Lines(run.out);
}

TEST(ReleaseTest, EveryTextGivesTheVersionOfTheBuild) {
  const std::string version = VORTANELLE_VERSION;
  std::vector<std::string> printed = VersionLines();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0], "vortanelle " + version);
  std::string title;
  for (const std::string& line : Lines(PageText())) {
    if (line.starts_with(".TH ")) title = line;
  }
  EXPECT_TRUE(title.starts_with(".TH VORTANELLE 1 ")) << title;
  EXPECT_TRUE(title.ends_with(" \"VORTANELLE " + version + "\" \"User Commands\"")) << title;
  EXPECT_TRUE(SourceFile("packaging/changelog").starts_with("vortanelle (" + version + ") "));
}

// The holder and years from LICENSE's copyright line, and the licence's
// terms, which follow it.
struct Licence {
  std::string holder;
  std::string terms;
};

Licence ReadLicence() {
  std::vector<std::string> lines = Lines(SourceFile("LICENSE"));
  EXPECT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "MIT License");
  const std::string mark = "Copyright (c) ";
  EXPECT_TRUE(lines[2].starts_with(mark)) << lines[2];
  Licence licence{lines[2].substr(mark.size()), ""};
  for (size_t i = 4; i < lines.size(); ++i) licence.terms += lines[i] + "\n";
  return licence;
}

// The text of a field of a machine-readable Debian copyright file: its
// continuation lines without their blank, " ." as an empty line.
std::string DebianFieldText(const std::vector<std::string>& lines, size_t field) {
  std::string text;
  for (size_t i = field + 1; i < lines.size() && lines[i].starts_with(" "); ++i) {
    text += (lines[i] == " ." ? "" : lines[i].substr(1)) + "\n";
  }
  return text;
}

TEST(ReleaseTest, EveryTextGivesTheMitLicenceOfLicense) {
  const Licence licence = ReadLicence();
  ASSERT_FALSE(licence.holder.empty());

  std::vector<std::string> printed = VersionLines();
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[1], "Copyright (c) " + licence.holder + "; MIT licence, no warranty.");

  std::string page = PageText();
  std::string copyright_section = page.substr(page.find(".SH COPYRIGHT"));
  copyright_section = copyright_section.substr(0, copyright_section.find("\n.SH", 1));
  std::string joined = copyright_section;
  for (char& c : joined) c = c == '\n' ? ' ' : c;
  EXPECT_NE(joined.find("Copyright (c) " + licence.holder), std::string::npos) << joined;
  EXPECT_NE(joined.find("MIT licence"), std::string::npos) << joined;

  std::vector<std::string> debian = Lines(SourceFile("packaging/copyright"));
  ASSERT_FALSE(debian.empty());
  EXPECT_EQ(debian[0],
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
  std::vector<std::string> fields;
  size_t text_at = debian.size();
  for (size_t i = 0; i < debian.size(); ++i) {
    if (debian[i] == "Copyright: " + licence.holder) fields.push_back("Copyright");
    if (debian[i] == "License: MIT") {
      fields.push_back("License");
      if (i + 1 < debian.size() && debian[i + 1].starts_with(" ")) text_at = i;
    }
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"Copyright", "License", "License"}));
  ASSERT_LT(text_at, debian.size()) << "no stand-alone License: MIT paragraph with the text";
  EXPECT_EQ(DebianFieldText(debian, text_at), licence.terms);
}

}  // namespace
}  // namespace vortanelle
