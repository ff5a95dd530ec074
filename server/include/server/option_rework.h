// The fixed rework of the options record before the read step and before the
// write step of a conversion. The rules depend only on the kind word, the
// processing mode and the chosen writer's name.
#pragma once

#include <cstdint>

namespace tvserver {

// True when the length-prefixed name begins with prefix (a name shorter than
// the prefix never matches).
bool name_has_prefix(const uint8_t* pascal_name, const char* prefix);

// Reworks kind word, option word 4 and option word 104 (and the fixed fields)
// of the 236-byte record for reading with a writer named pascal_name
// (length-prefixed; null counts as an empty name). Never fails.
void set_proper_options_for_read(uint8_t* options, const uint8_t* pascal_name);

// Reworks the record for writing a presentation or spreadsheet: clears bits of
// the kind word and of option word 8. Never fails.
void set_options_for_write(uint8_t* options);

// The whole rework of the write step given K0, the kind word as received:
// images keep or drop 0x200000, presentation and spreadsheet restore K0 and
// call set_options_for_write, other kinds keep the read rework.
void rework_options_for_write(uint8_t* options, uint32_t k0);

}  // namespace tvserver
