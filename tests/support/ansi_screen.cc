#include "support/ansi_screen.h"

#include <cstdlib>

namespace vortanelle {

void AnsiScreen::Feed(std::string_view bytes) {
  pending_.append(bytes);
  size_t at = 0;
  while (at < pending_.size()) {
    char c = pending_[at];
    if (c == '\x1b') {
      if (at + 1 >= pending_.size()) break;
      size_t end = at + 2;
      while (end < pending_.size() && !(pending_[end] >= '@' && pending_[end] <= '~')) ++end;
      if (end >= pending_.size()) break;
      Apply(pending_[end], std::string_view(pending_).substr(at + 2, end - at - 2));
      at = end + 1;
      continue;
    }
    if (c == '\n') {
      (void)screen_.EndLine();
    } else if (c == '\r') {
      (void)screen_.MoveTo(1, screen_.cursor_row());
    } else {
      (void)screen_.Write(std::string_view(&c, 1));
    }
    ++at;
  }
  pending_.erase(0, at);
}

void AnsiScreen::Apply(char final_byte, std::string_view parameters) {
  if (final_byte == 'J') {
    (void)screen_.Clear();
  } else if (final_byte == 'H') {
    int row = 1, column = 1;
    std::string p(parameters);
    if (size_t semi = p.find(';'); semi != std::string::npos) {
      row = std::atoi(p.substr(0, semi).c_str());
      column = std::atoi(p.substr(semi + 1).c_str());
    }
    (void)screen_.MoveTo(column, row);
  }
  // Colours and cursor visibility change nothing on this screen.
}

}  // namespace vortanelle
