// The program's standard output and standard error, for the forms that
// run without the dialogue.
#ifndef VORTANELLE_CONSOLE_STANDARD_STREAMS_H_
#define VORTANELLE_CONSOLE_STANDARD_STREAMS_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace vortanelle {

// Writes `text`, UTF-8, to `stream`, standard output or standard error,
// and flushes it; false when that fails. On Windows a console is given
// the text as UTF-16, since it would show the bytes in its own code page;
// elsewhere, and into a file or pipe, the bytes go as they are.
bool WriteToStream(std::FILE* stream, std::string_view text);

// Whether standard error goes to a terminal (a console window on
// Windows), where a line can be rewritten in place.
bool StandardErrorIsTerminal();

// The text as it is to be handed to a C stream of text mode, so that the
// bytes that come out are the text's own: on Windows, where such a stream
// makes each "\n" a "\r\n", a "\r\n" of the text becomes "\n".
std::string ForTextStream(std::string_view text);

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_STANDARD_STREAMS_H_
