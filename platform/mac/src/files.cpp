// File references, catalog information, folders and the private temporary
// folder.
#include "mac/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "internal.h"
#include "mac/utf8.h"

namespace fs = std::filesystem;
using tvmac::errno_to_oserr;

namespace {

// Absolute, normalised form of a path; symbolic links of the part that exists
// are resolved, so that two spellings of one file give one registry id.
bool canonical(const std::string& in, std::string* out) {
    if (in.empty()) return false;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(in), ec);
    if (ec) return false;
    // weakly_canonical resolves the part that exists and appends the rest unresolved, so a path
    // whose last item has not been created yet still succeeds. tvmac_MakeChildRef and
    // tvmac_PathMakeRefAny depend on this.
    p = fs::weakly_canonical(p, ec);
    if (ec) return false;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    *out = s;
    return true;
}

// Expects a path in the form canonical() gives: absolute, with no trailing slash. "/a/b" gives
// "/a", "/a" gives "/", and "/" gives the empty string, which callers test as "has no parent".
std::string parent_of(const std::string& path) {
    if (path == "/") return std::string();
    size_t slash = path.rfind('/');
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
    if (path == "/") return "/";
    return path.substr(path.rfind('/') + 1);
}

// The root already ends in a slash, so it is joined apart; otherwise "/" and "etc" would give
// "//etc", a second spelling of the same path.
std::string join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Admits one path component only. A slash, "." or ".." would make join() name something other than
// a direct child of the folder. The limit of 255 counts bytes, not characters.
bool valid_leaf(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.size() <= 255;
}

// UTF-16 name of the Unicode calls to a path leaf: '/' stands for ':'.
OSErr unicode_leaf(UniCharCount length, const UniChar* name, std::string* out) {
    if (length == 0 || !name) return errFSMissingName;
    // This limit counts UTF-16 units, not the bytes of the resulting leaf: 255 units can grow to
    // 765 bytes of UTF-8.
    if (length > 255) return errFSNameTooLong;
    std::string s;
    for (UniCharCount i = 0; i < length; ++i) {
        uint32_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= length || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return bdNamErr;
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The test above
            // has made sure that the second unit exists and is a low surrogate; half a pair
            // refuses the whole name.
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return bdNamErr;
        }
        if (c == 0) return bdNamErr;
        // A slash inside a name would split the path, so it is stored as ':'. leaf_unicode makes
        // the opposite swap, so such a name reads back as it was given.
        if (c == '/') c = ':';
        tv::append_utf8(s, c);
    }
    if (s == "." || s == "..") return bdNamErr;
    *out = s;
    return noErr;
}

// Path leaf to the UTF-16 name of the catalog: ':' shows as '/'. Bytes that
// are not UTF-8 are taken as Latin-1.
void leaf_unicode(const std::string& leaf, HFSUniStr255* out) {
    UInt16 n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(leaf.data());
    size_t i = 0, len = leaf.size();
    while (i < len && n < 255) {
        char32_t c = s[i];
        // The n declared here is the byte length of the sequence and hides the unit count n for
        // this if/else only. On a length of 0 utf8_sequence leaves c alone, so c still holds the
        // raw byte.
        if (const size_t n = tv::utf8_sequence(s, len, i, &c))
            i += n;
        else
            ++i;  // a byte that is not UTF-8: taken as Latin-1
        if (c == ':') c = '/';
        if (c >= 0x10000) {
            // A pair is written whole or not at all: with 254 units used, only one place is left,
            // so the name ends there rather than in half a character.
            if (n + 2 > 255) break;
            c -= 0x10000;
            out->unicode[n++] = UniChar(0xD800 + (c >> 10));
            out->unicode[n++] = UniChar(0xDC00 + (c & 0x3FF));
        } else {
            out->unicode[n++] = UniChar(c);
        }
    }
    out->length = n;
}

// The path goes through canonical() before it is registered, since the registry id belongs to the
// spelling of the path. Existence is not checked here; callers that need the item to exist call
// stat first.
OSErr ref_for_path(const std::string& path, FSRef* ref) {
    std::string canon;
    if (!canonical(path, &canon)) return paramErr;
    tvmac::make_ref(tvmac::register_path(canon), ref);
    return noErr;
}

// Private temporary folder, removed at exit by the process that made it.
std::once_flag g_temp_once;
// Stays all zero until make_temp_folder succeeds. An empty string therefore means that there is no
// folder, for both tvmac_temp_folder and remove_temp_folder.
char g_temp_path[4096];
pid_t g_temp_owner = 0;

void remove_temp_folder() {
    // A forked child inherits both this exit handler and the path. Comparing process ids keeps the
    // child's exit from deleting the folder while the parent still uses it.
    if (g_temp_path[0] && getpid() == g_temp_owner) {
        std::error_code ec;
        fs::remove_all(g_temp_path, ec);
    }
}

// Runs once, through g_temp_once. On failure it returns with g_temp_path still empty and registers
// no exit handler.
void make_temp_folder() {
    const char* base = getenv("TMPDIR");
    if (!base || !*base) base = "/tmp";
    std::string pattern = std::string(base) + "/tvmac-XXXXXX";
    // A TMPDIR too long for the buffer is dropped in favour of /tmp, so the copy below, which
    // includes the NUL, always fits.
    if (pattern.size() >= sizeof g_temp_path) pattern = "/tmp/tvmac-XXXXXX";
    char buf[sizeof g_temp_path];
    memcpy(buf, pattern.c_str(), pattern.size() + 1);
    if (!mkdtemp(buf)) return;  // mkdtemp makes it with mode 0700
    std::string canon;
    // If the resolved path cannot be had or is too long, the spelling mkdtemp returned is kept;
    // that one is known to fit.
    if (!canonical(buf, &canon) || canon.size() >= sizeof g_temp_path) canon = buf;
    memcpy(g_temp_path, canon.c_str(), canon.size() + 1);
    g_temp_owner = getpid();
    atexit(remove_temp_folder);
}

// Expects a canonical path. The name must be expressible in MacRoman and take at most 63 bytes, so
// a file with a valid path can still have no FSSpec. On failure the spec is left zeroed.
OSErr fill_spec(const std::string& path, FSSpec* spec) {
    memset(spec, 0, sizeof *spec);
    std::string parent = parent_of(path);
    if (parent.empty()) return paramErr;  // the root has no FSSpec
    std::string roman;
    if (!tvmac::utf8_to_macroman(leaf_of(path), &roman)) return bdNamErr;
    if (roman.size() > 63) return bdNamErr;
    spec->vRefNum = kTvVolumeRefNum;
    // The id is kept in a signed 32-bit field and may turn negative: 0x80000001 is stored as
    // -2147483647. Readers go back through UInt32 before widening to 64 bits, which restores the
    // value instead of extending the sign.
    spec->parID = SInt32(tvmac::register_path(parent));
    spec->name[0] = UInt8(roman.size());
    memcpy(spec->name + 1, roman.data(), roman.size());
    return noErr;
}

}  // namespace

extern "C" {

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
    if (!path || !ref) return paramErr;
    std::string p(reinterpret_cast<const char*>(path));
    struct stat st;
    if (p.empty()) return fnfErr;
    // stat follows symbolic links, so a link whose target is gone is reported as an error and gets
    // no reference.
    if (stat(p.c_str(), &st) != 0) return errno_to_oserr(errno);
    OSErr e = ref_for_path(p, ref);
    if (e == noErr && isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return e;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
    std::string p;
    if (!path || !tvmac::ref_path(ref, &p)) return paramErr;
    // The extra byte is for the NUL: a path of 9 bytes needs maxPathSize 10. When the path is too
    // long, nothing is written to the buffer.
    if (p.size() + 1 > maxPathSize) return pathTooLongErr;
    memcpy(path, p.c_str(), p.size() + 1);
    return noErr;
}

OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2) {
    uint64_t a = 0, b = 0;
    if (!tvmac::ref_id(ref1, &a) || !tvmac::ref_id(ref2, &b)) return paramErr;
    // Equal ids settle the matter without touching the disk. With different ids, both items must
    // exist for the test below to find them the same; if either cannot be examined, the references
    // count as different.
    if (a == b) return noErr;
    // Two paths may still name one item (hard links, a path made before a
    // link in it existed).
    std::string pa, pb;
    struct stat sa, sb;
    if (tvmac::id_path(a, &pa) && tvmac::id_path(b, &pb) && stat(pa.c_str(), &sa) == 0 &&
        stat(pb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return noErr;
    return errFSRefsDifferent;
}

OSErr FSGetDataForkName(HFSUniStr255* dataForkName) {
    if (!dataForkName) return paramErr;
    // The data fork goes by the empty name, so a zeroed structure, with length 0, is the whole
    // answer.
    memset(dataForkName, 0, sizeof *dataForkName);
    return noErr;
}

OSErr FSDeleteObject(const FSRef* ref) {
    std::string p;
    if (!tvmac::ref_path(ref, &p)) return paramErr;
    struct stat st;
    // lstat looks at the item itself, so a symbolic link found at this path is unlinked and its
    // target is left alone.
    if (lstat(p.c_str(), &st) != 0) return errno_to_oserr(errno);
    int rc = S_ISDIR(st.st_mode) ? rmdir(p.c_str()) : unlink(p.c_str());
    // From rmdir, EEXIST means that the folder still has entries, not that a name is taken, so it
    // is answered as busy instead of going through the general table.
    if (rc != 0) return errno == EEXIST ? OSErr(fBsyErr) : errno_to_oserr(errno);
    return noErr;
}

// Swaps the files behind two paths, while the paths and their registry ids stay as they are. After
// success each reference leads to what the other one named before.
OSErr FSExchangeObjects(const FSRef* ref, const FSRef* destRef) {
    std::string a, b;
    if (!tvmac::ref_path(ref, &a) || !tvmac::ref_path(destRef, &b)) return paramErr;
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return errno_to_oserr(errno);
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return notAFileErr;
    // A rename cannot cross file systems, so neither the atomic exchange nor the fallback below
    // could work between two devices.
    if (sa.st_dev != sb.st_dev) return diffVolErr;
    if (a == b) return noErr;
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return noErr;
    // Only these codes say that the kernel or file system lacks the exchange. Any other error is a
    // real failure and must not lead into the renames below.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno_to_oserr(errno);
    // File systems without an atomic exchange: three renames through a unique
    // name beside the first file, undone step by step on failure.
    std::string tmp;
    // Looks for a free name: for /d/a in process 42 it tries /d/a.tvx42-0, then /d/a.tvx42-1 and
    // so on. lstat makes a dangling link count as taken. The search gives up with ioErr once
    // number 1001 is taken too.
    for (int i = 0;; ++i) {
        tmp = a + ".tvx" + std::to_string(getpid()) + "-" + std::to_string(i);
        struct stat st;
        if (lstat(tmp.c_str(), &st) != 0) break;
        if (i > 1000) return ioErr;
    }
    if (rename(a.c_str(), tmp.c_str()) != 0) return errno_to_oserr(errno);
    if (rename(b.c_str(), a.c_str()) != 0) {
        // errno is saved first because the rename that undoes the step may overwrite it.
        int err = errno;
        rename(tmp.c_str(), a.c_str());
        return errno_to_oserr(err);
    }
    if (rename(tmp.c_str(), b.c_str()) != 0) {
        int err = errno;
        // At this point the second file lies under a and the first under tmp. The undo must run in
        // reverse order: a has to go back to b before tmp can return to a, or the second file
        // would be overwritten.
        rename(a.c_str(), b.c_str());
        rename(tmp.c_str(), a.c_str());
        return errno_to_oserr(err);
    }
    return noErr;
}

OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name, TextEncoding,
                         FSRef* newRef) {
    std::string folder, leaf;
    if (!newRef || !tvmac::ref_path(parentRef, &folder)) return paramErr;
    OSErr e = unicode_leaf(nameLength, name, &leaf);
    if (e != noErr) return e;
    std::string p = join(folder, leaf);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return errno_to_oserr(errno);
    return ref_for_path(p, newRef);
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef) {
    std::string p;
    uint64_t id = 0;
    // The id is fetched separately from the path because it also serves as the node id below.
    if (!tvmac::ref_id(ref, &id) || !tvmac::id_path(id, &p)) return paramErr;
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return errno_to_oserr(errno);
    std::string parent = parent_of(p);
    if (info && whichInfo != kFSCatInfoNone) {
        // The whole structure is cleared, so fields that whichInfo does not ask for come back as 0
        // and do not keep the caller's old values. With kFSCatInfoNone it is not touched.
        memset(info, 0, sizeof *info);
        if (whichInfo & kFSCatInfoNodeFlags)
            info->nodeFlags = S_ISDIR(st.st_mode) ? kFSNodeIsDirectoryMask : 0;
        if (whichInfo & kFSCatInfoVolume) info->volume = kTvVolumeRefNum;
        if (whichInfo & kFSCatInfoParentDirID)
            info->parentDirID = parent.empty() ? UInt32(fsRtParID) : UInt32(tvmac::register_path(parent));
        if (whichInfo & kFSCatInfoNodeID) info->nodeID = UInt32(id);
        if (whichInfo & kFSCatInfoContentMod) info->contentModDate = st.st_mtime;
        if (whichInfo & kFSCatInfoPermissions) {
            info->permissions.userID = st.st_uid;
            info->permissions.groupID = st.st_gid;
            info->permissions.mode = UInt16(st.st_mode);
        }
        if ((whichInfo & kFSCatInfoDataSizes) && S_ISREG(st.st_mode)) {
            info->dataLogicalSize = UInt64(st.st_size);
            // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks
            // are 4096 bytes. A sparse file can thus have a physical size below its logical one.
            info->dataPhysicalSize = UInt64(st.st_blocks) * 512;
        }
        // Counting the entries means reading the whole folder, so the cost grows with its size. A
        // folder that cannot be opened is reported with valence 0, not as an error.
        if ((whichInfo & kFSCatInfoValence) && S_ISDIR(st.st_mode)) {
            UInt32 n = 0;
            if (DIR* d = opendir(p.c_str())) {
                while (dirent* e = readdir(d))
                    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) ++n;
                closedir(d);
            }
            info->valence = n;
        }
    }
    if (outName) {
        memset(outName, 0, sizeof *outName);
        leaf_unicode(leaf_of(p), outName);
    }
    // The outputs are filled in order, so an error here or below leaves info and outName already
    // written. Asking for an FSSpec makes the call fail for the root and for names that fill_spec
    // refuses.
    if (fsSpec) {
        OSErr e = fill_spec(p, fsSpec);
        if (e != noErr) return e;
    }
    if (parentRef) {
        if (parent.empty()) return fnfErr;
        tvmac::make_ref(tvmac::register_path(parent), parentRef);
    }
    return noErr;
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info) {
    std::string p;
    if (!tvmac::ref_path(ref, &p) || !info) return paramErr;
    if (whichInfo & kFSCatInfoPermissions) {
        // Permissions are the only thing applied; other bits of whichInfo are accepted without
        // effect. The mask drops the file type that FSGetCatalogInfo leaves in mode, so 0100644
        // read there is set as 0644.
        if (chmod(p.c_str(), mode_t(info->permissions.mode & 07777)) != 0) return errno_to_oserr(errno);
    }
    return noErr;
}

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                          FSSpec* newSpec) {
    std::string folder, leaf;
    if (!tvmac::ref_path(parentRef, &folder)) return paramErr;
    OSErr e = unicode_leaf(nameLength, name, &leaf);
    if (e != noErr) return e;
    std::string p = join(folder, leaf);
    // O_EXCL makes the test for an existing file and the creation one step, so a file already
    // there is neither opened nor emptied.
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno_to_oserr(errno);
    close(fd);
    FSRef ref;
    e = ref_for_path(p, &ref);
    if (e == noErr && catalogInfo) e = FSSetCatalogInfo(&ref, whichInfo, catalogInfo);
    // Asking for newSpec narrows the names that are accepted: one outside MacRoman, or over 63
    // bytes in it, fails here and the new file is removed again.
    if (e == noErr && newSpec) e = fill_spec(p, newSpec);
    if (e != noErr) {
        // Reached only after this call has made the file itself, so the clean-up does not remove
        // one that was there before. newRef is still unwritten at this point.
        unlink(p.c_str());
        return e;
    }
    if (newRef) *newRef = ref;
    return noErr;
}

OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                               FSSpec* newSpec, UInt32* newDirID) {
    std::string folder, leaf;
    if (!tvmac::ref_path(parentRef, &folder)) return paramErr;
    OSErr e = unicode_leaf(nameLength, name, &leaf);
    if (e != noErr) return e;
    std::string p = join(folder, leaf);
    if (mkdir(p.c_str(), 0777) != 0) return errno_to_oserr(errno);
    FSRef ref;
    e = ref_for_path(p, &ref);
    if (e == noErr && catalogInfo) e = FSSetCatalogInfo(&ref, whichInfo, catalogInfo);
    if (e == noErr && newSpec) e = fill_spec(p, newSpec);
    if (e != noErr) {
        // As with files, only the folder made by this call is taken back; it is still expected to
        // be empty, which rmdir requires.
        rmdir(p.c_str());
        return e;
    }
    if (newRef) *newRef = ref;
    if (newDirID) {
        uint64_t id = 0;
        tvmac::ref_id(&ref, &id);
        *newDirID = UInt32(id);
    }
    return noErr;
}

OSErr FSMakeFSSpec(FSVolumeRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec) {
    if (!spec) return paramErr;
    std::string name;
    if (fileName && !tvmac::macroman_to_utf8(fileName + 1, fileName[0], &name)) return bdNamErr;
    std::string p;
    if (dirID == 0) {
        // The name is a full path; old-style colon paths are not used here.
        p = name;
    } else {
        std::string folder;
        if (!tvmac::id_path(uint64_t(UInt32(dirID)), &folder)) return dirNFErr;
        // A leading ':' marks a partial path; other colons separate its parts.
        if (!name.empty() && name[0] == ':') name.erase(0, 1);
        // With the folder /d, the name ":a:b" loses its first colon and becomes "a/b", giving
        // /d/a/b. An empty or null name stands for the folder itself.
        for (char& c : name)
            if (c == ':') c = '/';
        p = name.empty() ? folder : join(folder, name);
    }
    std::string canon;
    if (!canonical(p, &canon)) return bdNamErr;
    struct stat st;
    std::string parent = parent_of(canon);
    if (parent.empty()) return bdNamErr;
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dirNFErr;
    OSErr e = fill_spec(canon, spec);
    if (e != noErr) return e;
    // This test comes last on purpose: with fnfErr the spec is already complete, so a caller can
    // tell a missing item in an existing folder from a bad location and still use the spec.
    if (stat(canon.c_str(), &st) != 0) return fnfErr;
    return noErr;
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) {
    if (!source || !newRef) return paramErr;
    std::string folder, leaf;
    if (!tvmac::id_path(uint64_t(UInt32(source->parID)), &folder)) return dirNFErr;
    // A length byte above 63 is cut to 63, the longest name fill_spec writes, which keeps the read
    // within the name.
    if (!tvmac::macroman_to_utf8(source->name + 1, source->name[0] > 63 ? 63 : source->name[0], &leaf))
        return bdNamErr;
    if (!valid_leaf(leaf)) return bdNamErr;
    std::string p = join(folder, leaf);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return errno_to_oserr(errno);
    return ref_for_path(p, newRef);
}

OSErr FSFindFolder(FSVolumeRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef) {
    if (!foundRef) return paramErr;
    // A variable that is set but empty counts as unset, so the defaults below apply to it as well.
    auto env = [](const char* name) -> std::string {
        const char* v = getenv(name);
        return v && *v ? std::string(v) : std::string();
    };
    std::string home = env("HOME");
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    std::string data = env("XDG_DATA_HOME");
    if (data.empty() && !home.empty()) data = home + "/.local/share";
    std::string p;
    switch (folderType) {
        case kTemporaryFolderType: {
            const char* t = tvmac_temp_folder();
            if (!t) return ioErr;
            p = t;
            break;
        }
        case kPreferencesFolderType:
            p = config;
            break;
        case kApplicationSupportFolderType:
            p = data;
            break;
        case kTrashFolderType:
            // An empty base stays empty so that the check after the switch answers fnfErr.
            // Appending to it regardless would give "/Trash" at the root. The Desktop and
            // Documents cases follow the same rule.
            p = data.empty() ? data : data + "/Trash";
            break;
        case kDesktopFolderType:
            p = home.empty() ? home : home + "/Desktop";
            break;
        case kDocumentsFolderType:
            p = home.empty() ? home : home + "/Documents";
            break;
        case kSharedUserDataFolderType:
            p = env("TV_SHARED_DATA_DIR");
            if (p.empty()) p = "/var/tmp";
            break;
        default:
            return fnfErr;
    }
    if (p.empty()) return fnfErr;
    struct stat st;
    if (stat(p.c_str(), &st) != 0) {
        if (!createFolder) return fnfErr;
        std::error_code ec;
        fs::create_directories(p, ec);
        if (ec) return errno_to_oserr(ec.value());
        // Only the last folder of the path is set to 0700, and only when this call had to create
        // it; parents made on the way keep their default mode, and an existing folder keeps its
        // own.
        chmod(p.c_str(), 0700);
    } else if (!S_ISDIR(st.st_mode)) {
        return errFSNotAFolder;
    }
    return ref_for_path(p, foundRef);
}

const char* tvmac_temp_folder(void) {
    // A failed attempt counts as done, so later calls return null too without trying again. The
    // pointer refers to a static buffer, which the caller must not free.
    std::call_once(g_temp_once, make_temp_folder);
    return g_temp_path[0] ? g_temp_path : nullptr;
}

OSErr tvmac_MakeChildRef(const FSRef* parentRef, const char* name, FSRef* childRef) {
    std::string folder;
    if (!name || !childRef || !tvmac::ref_path(parentRef, &folder)) return paramErr;
    // The name is used as a path leaf unchanged: a ':' stays a ':' and is not swapped as in the
    // Unicode calls. The child does not have to exist.
    if (!valid_leaf(name)) return bdNamErr;
    return ref_for_path(join(folder, name), childRef);
}

OSErr tvmac_PathMakeRefAny(const char* path, FSRef* ref) {
    if (!path || !ref || !*path) return paramErr;
    return ref_for_path(path, ref);
}

OSErr tvmac_FSSpecMakePath(const FSSpec* spec, char* path, size_t pathSize) {
    if (!spec || !path || pathSize == 0) return paramErr;
    std::string leaf;
    if (!tvmac::macroman_to_utf8(spec->name + 1, spec->name[0] > 63 ? 63 : spec->name[0], &leaf))
        return bdNamErr;
    std::string p;
    // The root has no parent folder to look up, so it is recognised by fsRtParID together with the
    // name "/", the pair that tvmac_PathMakeFSSpec writes. This must come before the id lookup.
    if (UInt32(spec->parID) == UInt32(fsRtParID)) {
        if (leaf != "/") return fnfErr;
        p = "/";
    } else {
        std::string folder;
        if (!tvmac::id_path(uint64_t(UInt32(spec->parID)), &folder)) return dirNFErr;
        // An empty name means the folder given by parID itself. Unlike FSpMakeFSRef, this call
        // does not check that the resulting path exists.
        if (leaf.empty()) {
            p = folder;
        } else {
            if (!valid_leaf(leaf)) return bdNamErr;
            p = join(folder, leaf);
        }
    }
    if (p.size() + 1 > pathSize) return pathTooLongErr;
    memcpy(path, p.c_str(), p.size() + 1);
    return noErr;
}

OSErr tvmac_PathMakeFSSpec(const char* path, FSSpec* spec) {
    if (!path || !*path || !spec) return paramErr;
    std::error_code ec;
    std::string abs = fs::absolute(fs::path(path), ec).lexically_normal().string();
    if (ec) return bdNamErr;
    while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
    memset(spec, 0, sizeof *spec);
    if (abs == "/") {
        spec->vRefNum = kTvVolumeRefNum;
        spec->parID = fsRtParID;
        spec->name[0] = 1;
        spec->name[1] = '/';
        return noErr;
    }
    std::string folder;
    // Only the parent is resolved. A last component that is a symbolic link thus keeps its own
    // name in the spec, where FSMakeFSSpec would put the name of the target.
    if (!canonical(parent_of(abs), &folder)) return bdNamErr;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dirNFErr;
    std::string leaf = leaf_of(abs), roman;
    if (!valid_leaf(leaf) || !tvmac::utf8_to_macroman(leaf, &roman) || roman.size() > 63) return bdNamErr;
    spec->vRefNum = kTvVolumeRefNum;
    spec->parID = SInt32(tvmac::register_path(folder));
    spec->name[0] = UInt8(roman.size());
    memcpy(spec->name + 1, roman.data(), roman.size());
    // lstat accepts a link whose target is missing, in keeping with the unresolved leaf. The spec
    // is fully filled in even when the answer is fnfErr.
    return lstat(join(folder, leaf).c_str(), &st) == 0 ? noErr : fnfErr;
}

OSErr tvmac_GetParentRef(const FSRef* ref, FSRef* parentRef) {
    std::string p;
    if (!parentRef || !tvmac::ref_path(ref, &p)) return paramErr;
    std::string parent = parent_of(p);
    if (parent.empty()) return fnfErr;
    tvmac::make_ref(tvmac::register_path(parent), parentRef);
    return noErr;
}

OSErr tvmac_CreateFile(const FSRef* parentRef, const char* name, FSRef* newRef) {
    std::string folder;
    if (!name || !tvmac::ref_path(parentRef, &folder)) return paramErr;
    if (!valid_leaf(name)) return bdNamErr;
    std::string p = join(folder, name);
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno_to_oserr(errno);
    close(fd);
    FSRef ref;
    OSErr e = ref_for_path(p, &ref);
    if (e == noErr && newRef) *newRef = ref;
    return e;
}

OSErr tvmac_CreateFolder(const FSRef* parentRef, const char* name, FSRef* newRef) {
    std::string folder;
    if (!name || !tvmac::ref_path(parentRef, &folder)) return paramErr;
    if (!valid_leaf(name)) return bdNamErr;
    std::string p = join(folder, name);
    if (mkdir(p.c_str(), 0777) != 0) return errno_to_oserr(errno);
    FSRef ref;
    OSErr e = ref_for_path(p, &ref);
    if (e == noErr && newRef) *newRef = ref;
    return e;
}

OSErr tvmac_GetVolumeSpace(const FSRef* ref, UInt64* freeBytes, UInt32* blockSize) {
    std::string p;
    if (!tvmac::ref_path(ref, &p)) return paramErr;
    struct statvfs vfs;
    if (statvfs(p.c_str(), &vfs) != 0) return errno_to_oserr(errno);
    // f_bavail is the space open to ordinary users, counted in units of f_frsize: 1000 units of
    // 4096 give 4096000 bytes. f_bsize, answered as the block size, may differ and must not be
    // used for this product.
    if (freeBytes) *freeBytes = UInt64(vfs.f_bavail) * vfs.f_frsize;
    if (blockSize) *blockSize = UInt32(vfs.f_bsize);
    return noErr;
}

Boolean tvmac_RefExists(const FSRef* ref) {
    std::string p;
    struct stat st;
    // Any failure of stat gives false, so an item inside a folder that may not be searched looks
    // the same as a missing one.
    return tvmac::ref_path(ref, &p) && stat(p.c_str(), &st) == 0;
}

}  // extern "C"

namespace {

// Serves the two path checks below, which answer a long. Codes not listed here fall together as
// ioErr.
long code_of_errno(int err) {
    switch (err) {
        case ENOENT:
            return fnfErr;
        case ENOTDIR:
            return dirNFErr;
        case EACCES:
        case EPERM:
            return permErr;
        default:
            return ioErr;
    }
}

}  // namespace

extern "C" long tvmac_CheckReadableFile(const char* path) {
    struct stat st;
    if (path == nullptr || *path == 0) return fnfErr;
    if (stat(path, &st) != 0) return code_of_errno(errno);
    // The kind is tested before the access rights, so a folder is answered with notAFileErr even
    // when it could be read.
    if (!S_ISREG(st.st_mode)) return notAFileErr;
    if (access(path, R_OK) != 0) return code_of_errno(errno);
    return noErr;
}

extern "C" long tvmac_CheckFolderTakesFiles(const char* path, char* folder, size_t folderSize) {
    std::string p = path ? path : "";
    size_t slash = p.rfind('/');
    // "out.txt" gives ".", "/out.txt" gives "/" and "/a/b/out.txt" gives "/a/b". A null path is
    // treated as an empty one and so gives ".".
    std::string f = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    // Written before the checks, so the caller has the folder's name for a message even when the
    // answer is an error. A name too long for the buffer is cut short but still ends in a NUL.
    if (folder != nullptr && folderSize > 0) std::snprintf(folder, folderSize, "%s", f.c_str());
    struct stat st;
    if (stat(f.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dirNFErr;
    // Creating a file takes both rights on the folder: writing to add the entry and searching to
    // reach it.
    if (access(f.c_str(), W_OK | X_OK) != 0) return wrPermErr;
    return noErr;
}
