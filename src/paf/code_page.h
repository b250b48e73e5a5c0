// The DOS code pages that PAF's texts are stored in.
//
// PAF 2 ran on DOS, and a name file holds each character as one byte of
// the code page the machine used: 437 in most places, 850 on some
// European machines. The texts are shown to the user converted to UTF-8;
// the data files themselves are never converted.
#ifndef VORTANELLE_PAF_CODE_PAGE_H_
#define VORTANELLE_PAF_CODE_PAGE_H_

#include <string>
#include <string_view>

namespace vortanelle {

enum class CodePage { k437, k850 };

// The character a byte stands for: bytes below 0x80 are ASCII.
char32_t UnicodeOf(unsigned char byte, CodePage page);

// The text, byte by byte, as UTF-8.
std::string DosToUtf8(std::string_view text, CodePage page);

// The text in double quotes as UTF-8; control characters, DEL, the quote
// and the backslash are shown as \xNN, so that every byte can be told.
std::string QuotedText(std::string_view text, CodePage page);
// The same appended to `out`, for the many texts of a long report.
void AppendQuotedText(std::string_view text, CodePage page, std::string& out);

// "437" or "850"; false for anything else, leaving `page` as it was.
bool ParseCodePage(std::string_view text, CodePage* page);

}  // namespace vortanelle

#endif  // VORTANELLE_PAF_CODE_PAGE_H_
