#pragma once
// The private folder that holds the working files through which the picture
// passes between commands and to other programs.
#include <string>

namespace ekx {

// $XDG_RUNTIME_DIR/ekranix/, else <temp>/ekranix-<uid>/, with the trailing
// separator. Created with mode 0700 when missing. A path that is a symbolic
// link, not a directory, or not owned by the user is refused (Error): fixed
// file names in a folder another user controls could be planted as links.
std::string WorkingDir();

// The working files, in the order the close step deletes them.
inline constexpr const char* kWorkingFiles[] = {"ekranix.bmp", "ekranixo.bmp", "ekranix.png", "ekranix1.bmp",
                                                 "ekranix.jpg"};

// Deletes every working file that exists; failures are ignored.
void DeleteWorkingFiles();

} // namespace ekx
