#include <sys/stat.h>

#include "officemodel/CWrapper.h"

// Forks are open file descriptors of the platform layer; a fork that cannot
// be measured reports size 0.
long CWrapper::GetFileSize(int fork) const {
    struct stat st;
    if (fork < 0 || fstat(fork, &st) != 0) return 0;
    return static_cast<long>(st.st_size);
}
