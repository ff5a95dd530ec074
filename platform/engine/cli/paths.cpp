#include "paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "engine/errors.h"
#include "mac/files.h"

namespace cli {
namespace {

long code_of(int err) {
    switch (err) {
        case ENOENT:
            return engine_err::kFileNotFound;
        case ENOTDIR:
            return engine_err::kFolderNotFound;
        case EACCES:
        case EPERM:
            return engine_err::kPermission;
        default:
            return engine_err::kIo;
    }
}

}  // namespace

path_fault check_input(const std::string& path) {
    long code = tvmac_CheckReadableFile(path.c_str());
    return code == 0 ? path_fault{} : path_fault{code, path};
}

path_fault check_output(const std::string& path, bool force) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return {engine_err::kNotAFile, path};
        // Write-protected: no one may write it, or we may not. Ordinary
        // tools ask before they replace such a file; we refuse unless told.
        bool protected_file = (st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
        if (protected_file && !force) return {engine_err::kWriteProtected, path};
    } else if (errno != ENOENT) {
        return {errno == ENOTDIR ? engine_err::kFolderNotFound : code_of(errno), path};
    }
    // The finished file is put in place by a rename inside the folder.
    char folder[PATH_MAX];
    long code = tvmac_CheckFolderTakesFiles(path.c_str(), folder, sizeof folder);
    return code == 0 ? path_fault{} : path_fault{code, folder};
}

long create_output(const std::string& path, bool* created) {
    *created = false;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        *created = true;
        close(fd);
        return 0;
    }
    if (errno != EEXIST) return errno == EACCES ? engine_err::kWriteDenied : code_of(errno);
    struct stat st;
    // Checked again: the path may have changed while the document was read.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return engine_err::kNotAFile;
    return 0;
}

}  // namespace cli
