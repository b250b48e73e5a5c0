// The program's standard output and standard error, for the forms that
// run without the dialogue.
#ifndef VORTANELLE_CONSOLE_STANDARD_STREAMS_H_
#define VORTANELLE_CONSOLE_STANDARD_STREAMS_H_

#include <string>
#include <string_view>

namespace vortanelle {

// Whether standard error goes to a terminal (a console window on
// Windows), where a line can be rewritten in place.
bool StandardErrorIsTerminal();

// The text as it is to be handed to a C stream of text mode, so that the
// bytes that come out are the text's own: on Windows, where such a stream
// makes each "\n" a "\r\n", a "\r\n" of the text becomes "\n".
std::string ForTextStream(std::string_view text);

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_STANDARD_STREAMS_H_
