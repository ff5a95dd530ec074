// Converting a listed file through the conversion server: the options
// completed for the server, a worker thread that sends the request and reads
// the replies while the calling thread waits in the progress window's loop,
// starting the server when none answers, and cancelling.
//
// One conversion at a time. The cancel request and the loop flag are the
// progress record's (plugin/progress.h), shared with the Cancel button.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/records.h"
#include "mac/files.h"
#include "plugin/core.h"
#include "plugin/preferences.h"

// The 76-byte block of a spreadsheet conversion: the sheet name (at most 31
// UTF-16 units and a 0), the currency text (at most 3 units and a 0), the
// year. Every field lies on its natural boundary, so the record needs no
// packing and its units may be written through their own type.
struct fa_formula_block {
    uint16_t sheet_name[32];  // 0
    uint16_t currency[4];     // 64
    int32_t year;             // 72
};
static_assert(sizeof(fa_formula_block) == 76);
static_assert(offsetof(fa_formula_block, currency) == 64 && offsetof(fa_formula_block, year) == 72);

// What the worker is handed, and its result.
struct tparam {
    FSSpec source_spec;
    FSSpec dest_spec;
    conversion_options* conv_options;
    int32_t dest_index;
    long result;
    bool send_formula;
    fa_formula_block formula_block;
};

// Converts the entry with that id (the batch entry when batch) into dest,
// which exists already. When want_log, *log receives the fonts the server
// substituted ("name - substitute" lines). An id not in the list converts
// nothing and answers 0. Results: 0, the server's code, 4999 (connection
// lost), 17952 (cancelled), -1 (no server answered), or a file error.
long fa_convert_file_using_server(fa_core_handle data, const FSSpec* dest, int32_t id, std::string* log,
                                  bool want_log, bool batch);
// The worker's work: connect, send, read the replies. Stores the result.
long ConverFileThread(tparam* parameters);
// Cancels the conversion under way (a cancel message on a connection of its
// own) and ends the waiting loop.
void fa_cancel_conversion();

// The option adjustments for a writer of this name (length-prefixed).
void fa_set_proper_options(conversion_options* options, const unsigned char* name);
void fa_set_new_options(const fa_conversion_info* settings, conversion_options* options);
// "font - substitute" lines (each ending in a line feed) for every record of
// the list whose font is not installed.
std::string get_substituted_font_list_for_log(char** font_list);

// Connects to the running server (two tries, starting the server between
// them); 0 with *fd set, or -1.
long connect_to_server(int* fd);
// Starts the server program beside the application and waits for it to
// answer; a server this process started and that does not answer is ended
// first. The tests replace the starter.
using fa_server_starter = std::function<void()>;
void fa_set_server_starter(fa_server_starter starter);
void killAndLaunchServer(bool keep_running);
// The process of the server this process started, 0 when none.
pid_t fa_launched_server();
