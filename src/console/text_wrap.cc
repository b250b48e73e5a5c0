#include "console/text_wrap.h"

#include "base/utf8.h"

namespace vortanelle {
namespace {

// Characters, not bytes: a UTF-8 character takes one column.
constexpr size_t Columns(std::string_view text) { return Utf8Columns(text); }

// The bytes of the first `columns` characters of `text`.
size_t BytesOf(std::string_view text, size_t columns) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    if (!IsUtf8Continuation(text[at]) && seen++ == columns) break;
  }
  return at;
}

}  // namespace

// Blanks inside a line are kept as they are (a path may hold two); only
// those at a break are dropped. Leading blanks indent the first line.
std::vector<std::string> WrapWords(std::string_view text, size_t width) {
  if (width == 0) width = 1;
  std::vector<std::string> lines;
  std::string line;
  bool first = true;
  while (!text.empty()) {
    size_t word_start = std::min(text.find_first_not_of(' '), text.size());
    std::string_view gap = text.substr(0, word_start);
    text.remove_prefix(word_start);
    std::string_view word = text.substr(0, text.find(' '));
    text.remove_prefix(word.size());
    if (word.empty()) break;  // blanks at the end
    if (!first && Columns(line) + Columns(gap) + Columns(word) > width) {
      lines.push_back(std::move(line));
      line.clear();
      gap = {};
    }
    first = false;
    line += gap;
    while (Columns(line) + Columns(word) > width) {
      size_t cut = BytesOf(word, width - std::min(width - 1, Columns(line)));
      line += word.substr(0, cut);
      lines.push_back(std::move(line));
      line.clear();
      word.remove_prefix(cut);
    }
    line += word;
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

Status WriteWrapped(Console& console, std::string_view text, size_t width) {
  for (const std::string& line : WrapWords(text, width)) {
    VORTANELLE_RETURN_IF_ERROR(console.Write(line));
    VORTANELLE_RETURN_IF_ERROR(console.EndLine());
  }
  return Status::Ok();
}

}  // namespace vortanelle
