// The driver's checks of its input and output paths, made before anything is
// read, so that a conversion that could not be written is refused at once
// and every refusal names the path at fault.
#pragma once

#include <string>

namespace cli {

// A path that failed a check: the engine code and the path to name with it
// (the output's folder when the folder is at fault).
struct path_fault {
    long code = 0;
    std::string path;
};

// The input must be a regular file we may read: a folder, a device or a pipe
// is refused without being opened (opening a pipe would wait for a writer).
path_fault check_input(const std::string& path);

// The output's folder must exist and take new files; an existing output must
// be a regular file, and a write-protected one is replaced only with
// `force`.
path_fault check_output(const std::string& path, bool force);

// Makes the output, empty, when it is missing, for the engine to name at the
// start of the write; *created says whether it was made here (the caller
// removes it again if the write fails). Answers an engine code.
long create_output(const std::string& path, bool* created);

}  // namespace cli
