// The program's standard output and standard error, for the forms that
// run without the dialogue.
#ifndef VORTANELLE_CONSOLE_STANDARD_STREAMS_H_
#define VORTANELLE_CONSOLE_STANDARD_STREAMS_H_

namespace vortanelle {

// Whether standard error goes to a terminal (a console window on
// Windows), where a line can be rewritten in place.
bool StandardErrorIsTerminal();

}  // namespace vortanelle

#endif  // VORTANELLE_CONSOLE_STANDARD_STREAMS_H_
