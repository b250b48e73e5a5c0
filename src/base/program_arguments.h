// The program's arguments as the run reads them: UTF-8 text, without the
// program's own name.
#ifndef VORTANELLE_BASE_PROGRAM_ARGUMENTS_H_
#define VORTANELLE_BASE_PROGRAM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace vortanelle {

// On POSIX the bytes of `argv` as they came. On Windows the arguments are
// read again from the UTF-16 command line, since `argv` holds them in the
// ANSI code page, which cannot spell every folder name; "/?", the help
// switch of Windows programs, reads as --help there.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace vortanelle

#endif  // VORTANELLE_BASE_PROGRAM_ARGUMENTS_H_
