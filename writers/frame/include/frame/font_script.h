// Script of a classic font id and a default font name per script.
#pragma once

// 0 for ids below 0x4000 (and negative ids), else (id - 0x4000) / 512 + 1.
short Emulated_FontToScript(short font_id);
// Writes the default font name of the id's script as a length-prefixed
// string (no terminator); the buffer holds at least 16 bytes.
void Emulated_GetFontName(short font_id, unsigned char* name);
