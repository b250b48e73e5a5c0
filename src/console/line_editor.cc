/*
 * Turns decoded keys into edits of a UTF-8 string and into the terminal bytes that show them. Take
 * sorts a key into a cursor move, an erasure or an insertion; edits change text_ and cursor_
 * first, then RedrawFrom prints the rest of the line anew. Moves are worked out from
 * screen_offset_, the place where the last output left the terminal's cursor, so the echoed bytes
 * must reach the terminal complete and in order.
 */
#include "console/line_editor.h"

#include "base/utf8.h"
#include "console/console.h"

namespace vortanelle {
namespace {

constexpr char kBackspace = 0x7F;
constexpr char kCtrlH = 0x08;
constexpr char kCtrlU = 0x15;
constexpr char kCtrlD = 0x04;
constexpr char kEraseBelow[] = "\x1b[J";

// 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 lie beyond the last Unicode
// character.
constexpr bool IsLeadByte(unsigned char c) { return c >= 0xC2 && c <= 0xF4; }

// The bytes of the UTF-8 character that `lead` begins.
constexpr size_t SequenceLength(unsigned char lead) {
  // Right only for bytes that IsLeadByte accepts.
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// Sequence('A', 2) is ESC [ 2 A, two rows up. Callers pass no 0, which terminals take as 1.
std::string Sequence(char final_byte, size_t count) {
  return "\x1b[" + std::to_string(count) + final_byte;
}

}  // namespace

// A width below 1 counts as 1, because rows and columns are found by dividing by it.
LineEditor::LineEditor(int column, int width)
    : start_((column - 1) % std::max(width, 1)), width_(std::max(width, 1)) {}

LineEditor::Outcome LineEditor::Take(const ScannedKey& key, std::string_view bytes,
                                     std::string* echo) {
  if (key.length > 1 || key.code == kNoCharacterKey) {
    // A character cut off by another key can no longer be completed.
    pending_.clear();
    switch (EditKeyOf(bytes)) {
      case EditKey::kLeft:
        MoveCursor(PreviousCharacter(cursor_), echo);
        break;
      case EditKey::kRight:
        MoveCursor(NextCharacter(cursor_), echo);
        break;
      case EditKey::kHome:
        MoveCursor(0, echo);
        break;
      case EditKey::kEnd:
        MoveCursor(text_.size(), echo);
        break;
      case EditKey::kDelete:
        Erase(cursor_, NextCharacter(cursor_), echo);
        break;
      case EditKey::kNone:
        break;  // any other sequence enters nothing
    }
    return Outcome::kEditing;
  }
  const char c = static_cast<char>(key.code);
  if (c == '\r' || c == '\n') {
    // Moves past the text, so that later output does not overwrite what stands behind the cursor.
    Place(text_.size(), echo);
    return Outcome::kEntered;
  }
  // On a line with text Ctrl-D goes on to Insert, which drops it as a control byte.
  if (c == kCtrlD && text_.empty()) return Outcome::kInputEnded;
  if (c == kBackspace || c == kCtrlH) {
    // At the start of the line this gives an empty range, which Erase ignores.
    size_t from = PreviousCharacter(cursor_);
    Erase(from, cursor_, echo);
  } else if (c == kCtrlU) {
    Erase(0, cursor_, echo);
  } else {
    Insert(c, echo);
  }
  return Outcome::kEditing;
}

void LineEditor::Redraw(int column, int width, std::string* echo) {
  width_ = std::max(width, 1);
  start_ = (column - 1) % width_;
  // The terminal's cursor must already stand at `column`, as no move is made to get there.
  screen_offset_ = 0;
  RedrawFrom(0, /*shorter=*/true, echo);
}

std::string TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  // Nothing but blanks gives an empty string. For "  a b " first is 2 and last is 4, so 3 bytes
  // remain: "a b".
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string LineEditor::Finish() const { return TrimBlanks(text_); }

// A UTF-8 character is held back until it is whole, so that it goes in
// (and to the screen) in one piece; a broken one is dropped.
void LineEditor::Insert(char c, std::string* echo) {
  const unsigned char byte = static_cast<unsigned char>(c);
  if (IsLeadByte(byte)) {
    pending_.assign(1, c);
    return;
  }
  if (IsUtf8Continuation(c)) {
    if (pending_.empty()) return;
    pending_ += c;
    // For the bytes C3 A9, C3 is held back and A9 makes the two that its lead byte calls for.
    if (pending_.size() < SequenceLength(static_cast<unsigned char>(pending_[0]))) return;
  } else if (byte < 0x20 || byte == 0x7F || byte >= 0x80) {
    pending_.clear();
    return;  // Tab and the other control keys enter nothing
  } else {
    pending_.assign(1, c);
  }
  std::string character = std::move(pending_);
  pending_.clear();
  // Refuses the character as a whole: with 254 bytes of 255 used, a two-byte one is not split.
  if (text_.size() + character.size() > kMaxLineLength) return;
  const size_t at = cursor_;
  text_.insert(at, character);
  cursor_ = at + character.size();
  RedrawFrom(at, /*shorter=*/false, echo);
}

void LineEditor::Erase(size_t from, size_t to, std::string* echo) {
  if (from >= to) return;
  text_.erase(from, to - from);
  cursor_ = from;
  RedrawFrom(from, /*shorter=*/true, echo);
}

void LineEditor::MoveCursor(size_t to, std::string* echo) {
  cursor_ = to;
  Place(cursor_, echo);
}

void LineEditor::RedrawFrom(size_t from, bool shorter, std::string* echo) {
  Place(from, echo);
  echo->append(text_, from, std::string::npos);
  screen_offset_ = ColumnsTo(text_.size());
  // A character in the last column leaves the cursor there, waiting to
  // wrap; taking it to the next row keeps the count of rows right.
  if (screen_offset_ > ColumnsTo(from) && (start_ + screen_offset_) % width_ == 0) {
    *echo += "\r\n";
  }
  // Clears to the end of the screen, so rows that a longer line had wrapped onto are emptied too.
  if (shorter) *echo += kEraseBelow;
  Place(cursor_, echo);
}

void LineEditor::Place(size_t at, std::string* echo) {
  // Both places count from column 0 of the line's first row. With start_ 10 and width 80, going
  // from offset 75 to 3 is 85 to 13: one row up, a carriage return, then 13 columns right.
  const size_t target = start_ + ColumnsTo(at);
  const size_t now = start_ + screen_offset_;
  const size_t target_row = target / width_, now_row = now / width_;
  if (target_row < now_row) *echo += Sequence('A', now_row - target_row);
  if (target_row > now_row) *echo += Sequence('B', target_row - now_row);
  if (target % width_ != now % width_ || target_row != now_row) {
    *echo += '\r';
    if (target % width_ > 0) *echo += Sequence('C', target % width_);
  }
  screen_offset_ = ColumnsTo(at);
}

size_t LineEditor::ColumnsTo(size_t at) const {
  return Utf8Columns(std::string_view(text_).substr(0, at));
}

size_t LineEditor::PreviousCharacter(size_t at) const {
  if (at == 0) return 0;
  // Steps over continuation bytes to the lead byte: in "a" followed by C3 A9, 3 goes to 1.
  do {
    --at;
  } while (at > 0 && IsUtf8Continuation(text_[at]));
  return at;
}

size_t LineEditor::NextCharacter(size_t at) const {
  if (at >= text_.size()) return text_.size();
  // The same step forwards: there 1 goes to 3, never stopping inside a character.
  do {
    ++at;
  } while (at < text_.size() && IsUtf8Continuation(text_[at]));
  return at;
}

}  // namespace vortanelle
