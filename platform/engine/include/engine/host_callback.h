// The host callback that every writer plug-in receives, and the records its
// selectors read. Thread-safe: the server converts several documents at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/records.h"

// Answers one host service (selector numbers of frame/host_selectors.h).
// Bad arguments give an error code, never a crash.
extern "C" long tv_host_callback(long selector, void* a, void* b);

#pragma pack(push, 1)

// File-creation record of selectors 37, 38, 44, 75 (block form) and 84.
struct host_file_block {
    uint8_t bytes0[8];
    void* name;  // 8: handle of a length-prefixed name (selector 44)
    uint8_t bytes16[16];
    int64_t word32;          // 32
    int64_t word40;          // 40
    uint8_t folder_ref[80];  // 48: folder, or the source of a copy
    uint8_t file_ref[80];    // 128: the file made, or the target of a copy
    int32_t word208;         // 208
    int32_t fork;            // 212: fork opened by selector 37
};
static_assert(sizeof(host_file_block) == 216);
static_assert(offsetof(host_file_block, folder_ref) == 48);
static_assert(offsetof(host_file_block, file_ref) == 128);
static_assert(offsetof(host_file_block, fork) == 212);

// Selectors 60, 61 (and 73), 62: script text to UTF-8.
struct host_encode_rec {
    void* encoder;          // 0: the host's, null until made
    int64_t kind;           // 8: 2
    int64_t encoding;       // 16: text encoding (Mac script code, or 0x500 Windows Latin 1)
    int64_t source_length;  // 24
    int64_t result_length;  // 32: set by the host
    char** source;          // 40
    char** target;          // 48
};
static_assert(sizeof(host_encode_rec) == 56);

// Selectors 41, 42, 43: script text to UTF-16.
struct host_unicode_rec {
    int64_t mode;          // 0: 1
    int64_t script;        // 8
    int64_t input_length;  // 16
    int64_t host24;        // 24
    char** input;          // 32
    char** output;         // 40: UTF-16 in the processor's byte order
    void* converter;       // 48: the host's
    int64_t host56;        // 56
    int64_t host64;        // 64
    int64_t consumed;      // 72
};
static_assert(sizeof(host_unicode_rec) == 80);
static_assert(offsetof(host_unicode_rec, consumed) == 72);

// Selector 67, compress, as the Word writer passes it, with a null second
// argument.
struct host_deflate_a {
    const void* source;
    int64_t source_length;
    void* dest;
    int64_t* dest_length;  // in: capacity; out: bytes produced
};
static_assert(sizeof(host_deflate_a) == 32);

// Selector 67 as the Excel and PowerPoint writers pass it (28 bytes), with
// the address of an 8-byte result slot as the second argument.
struct host_deflate_b {
    void* dest;
    int64_t* dest_length;
    const void* source;
    uint32_t source_length;
};
static_assert(sizeof(host_deflate_b) == 28);

// Selector 89, digest.
struct host_digest_rec {
    const void* data;
    uint8_t* result;  // 16 bytes
    uint32_t length;
};
static_assert(sizeof(host_digest_rec) == 20);

// Selector 86, compress a folder into a package.
struct host_zip_rec {
    const char* folder;   // 0: POSIX path of the folder
    const char* archive;  // 8: POSIX path of the archive to write
    uint32_t mode;        // 16
    uint8_t flag;         // 20
    uint8_t pad[3];
};
static_assert(sizeof(host_zip_rec) == 24);

#pragma pack(pop)

// The state of one conversion on the calling thread: the progress callback
// and the cancel flag consulted by the page-written notice (selector 78).
struct tv_conversion {
    nuvik_progress_fn progress = nullptr;
    void* progress_ref = nullptr;
    std::atomic<bool> cancel{false};
    long pages_written = 0;
    // Working folders handed out by selector 87 during this conversion, and
    // the archives selector 86 made of them; tv_host_end_conversion removes
    // whatever the writer left behind.
    std::vector<std::string> work_folders;
    // The folder of the output file: where selectors 44 and 75 make files
    // and folders when the record names no folder of its own.
    std::string output_folder;
    // Blocks handed to the writer with the shapes it walks (the texts of
    // form controls), which it should release; tv_host_end_conversion
    // releases those it left.
    std::vector<char**> handed_handles;
    std::vector<char*> handed_pointers;
};

// Removes what the conversion's writer left behind (its working folders,
// the blocks it was handed and did not release).
void tv_host_end_conversion(tv_conversion* conv);

// Makes `conv` the conversion of the calling thread until the scope ends.
class tv_conversion_scope {
  public:
    explicit tv_conversion_scope(tv_conversion* conv);
    ~tv_conversion_scope();
    tv_conversion_scope(const tv_conversion_scope&) = delete;
    tv_conversion_scope& operator=(const tv_conversion_scope&) = delete;

  private:
    tv_conversion* previous_;
};

// The private temporary folder of this process (made with mkdtemp on first
// use, removed at exit). Empty when it cannot be made.
const std::string& tv_host_temp_root();

// Compresses `folder` into the ZIP archive `archive` ("[Content_Types].xml"
// and "mimetype" first). Written to a temporary name and renamed into place.
long tv_host_zip_folder(const std::string& folder, const std::string& archive);
