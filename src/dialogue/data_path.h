// The directory of the PAF files as the user types it, made into a prefix
// to which the lower-case file names are appended directly. Text only:
// nothing here opens the directory.
#ifndef VORTANELLE_DIALOGUE_DATA_PATH_H_
#define VORTANELLE_DIALOGUE_DATA_PATH_H_

#include <string>
#include <string_view>

namespace vortanelle {

// The DOS form, for a drive letter, a colon and a directory:
//   1. a path of exactly 1 character gets ":" appended;
//   2. a path longer than 2 characters that does not end in "\" gets "\";
//   3. a path longer than 2 characters whose third character is not "\"
//      gets "\" inserted after its second character.
// The rules apply in this order, each to the result of the one before; a
// path of exactly 2 characters is never changed.
std::string NormaliseDataPath(std::string path);

// The POSIX form: a leading "~", alone or followed by "/", becomes `home`
// (left as typed when `home` is empty); a "/" is appended unless the path
// already ends in one. Nothing else is changed, blanks included. An empty
// path stays empty.
std::string NormalisePosixDataPath(std::string typed, std::string_view home);

// The Windows form: forward slashes are taken as backslashes (except in
// a "\\?\" path, which Windows takes literally); a drive letter, alone
// or with a colon and a directory, gets the DOS form above; any other
// path (relative "PAF", rooted "\PAF", UNC "\\server\share\PAF") only
// gets a "\" at its end, unless it has one. An empty path stays empty.
std::string NormaliseWindowsDataPath(std::string typed);

// The form of the platform built for: the Windows form on Windows,
// elsewhere the POSIX form with $HOME.
std::string NormalisePlatformDataPath(std::string typed);

// The directory in full, as the system resolves it against the current
// directory, with "." and ".." taken out; the directory as given when it
// cannot be resolved. UTF-8 on every platform.
std::string PlatformFullPath(const std::string& directory);

// The separator a normalised directory is written with, for the names
// joined to it; a drive alone ("C:") has the platform's own.
char SeparatorOf(const std::string& directory);

}  // namespace vortanelle

#endif  // VORTANELLE_DIALOGUE_DATA_PATH_H_
