// Records that cross the boundary between the engine and a writer plug-in.
// Packed, little-endian; the byte layout is the interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host_selectors.h"

#pragma pack(push, 1)

// The engine's record handed to plugin_main.
struct plug_in_api_interface_io_rec {
    host_sel::callback_t callback;  // 0
    void* host_block;               // 8: the 64-bit value at byte 84 of this block is the filter id
    int64_t command;                // 16: 118, 119 (write) or 120
    uint8_t unused24[16];           // 24
    void* param_block;              // 40
    int64_t host_value_a;           // 48
    int64_t host_value_b;           // 56
};
static_assert(sizeof(plug_in_api_interface_io_rec) == 64);

// Parameter block the engine points to from byte 40 of the plug-in record.
struct plugin_param_block {
    int32_t value0;       // 0
    int32_t value4;       // 4
    uint8_t bytes8[8];    // 8
    int16_t output_fork;  // 16
    int32_t res_file;     // 18
    int64_t value22;      // 22
    int64_t kind;         // 30: 16 = byte 38 holds a cofif document
    void* document;       // 38: handle (char**) of the c_cofifdata object
    uint8_t unused46[8];  // 46
    uint8_t bytes54[8];   // 54
    int64_t sub_command;  // 62
    uint8_t unused70[8];  // 70
    void* output_ref;     // 78: FSRef* of the output
    int32_t value86;      // 86
    void* options;        // 90: conversion_options (236 bytes)
};
static_assert(sizeof(plugin_param_block) == 98);
static_assert(offsetof(plugin_param_block, output_fork) == 16);
static_assert(offsetof(plugin_param_block, res_file) == 18);
static_assert(offsetof(plugin_param_block, kind) == 30);
static_assert(offsetof(plugin_param_block, document) == 38);
static_assert(offsetof(plugin_param_block, sub_command) == 62);
static_assert(offsetof(plugin_param_block, output_ref) == 78);
static_assert(offsetof(plugin_param_block, options) == 90);

// Writer-side filter record built by filter_main for one call.
struct filter_api_interface_io_rec {
    host_sel::callback_t callback;  // 0
    int64_t host_value_b;           // 8
    int64_t zero16;                 // 16
    void* edit_records;             // 24
    int32_t filter_id;              // 32
    int32_t res_file;               // 36
    int32_t output_fork;            // 40
    int32_t value44;                // 44
    int32_t value48;                // 48
    uint8_t bytes52[8];             // 52
    void* document;                 // 60
    int32_t value68;                // 68
    int64_t host_value_a;           // 72
    int64_t scratch80;              // 80
    uint8_t bytes88[8];             // 88
    int64_t mode;                   // 96
    int64_t zero104;                // 104
    void* output_ref;               // 112
    int32_t value120;               // 120
    void* options;                  // 124
};
static_assert(sizeof(filter_api_interface_io_rec) == 132);
static_assert(offsetof(filter_api_interface_io_rec, document) == 60);
static_assert(offsetof(filter_api_interface_io_rec, mode) == 96);
static_assert(offsetof(filter_api_interface_io_rec, output_ref) == 112);
static_assert(offsetof(filter_api_interface_io_rec, options) == 124);

#pragma pack(pop)

namespace plugin_cmd {
constexpr int64_t kOpen = 118;
constexpr int64_t kWrite = 119;
constexpr int64_t kClose = 120;
constexpr int64_t kKindCofif = 16;
constexpr int64_t kKindPictures = 1;
}  // namespace plugin_cmd
