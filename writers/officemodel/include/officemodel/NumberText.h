// Numbers to the 8-bit text that the XML writers put into attributes and
// part names. Buffer forms return 0, or -1 (writing nothing) when the text
// and its NUL do not fit; handle forms resize the given handle to the text.
#pragma once

#include "officemodel/CWrapper.h"

long _ltoa_s(long value, char* buffer, long size, long radix);
long _ultoa_s(unsigned int value, char* buffer, long size, long radix);
long IntegerToString(long value, char* buffer, long size);
// Upper-case hexadecimal without leading zeros; 0 gives the empty text.
long HexToString(unsigned int value, char* buffer, long size);
// As above into an existing handle's block of usable size `size` (not resized).
long HexToString(unsigned int value, char** handle, long size);

// Decimal text of the low 32 bits; the NUL is stored too unless digitsOnly.
long IntegerToString(long value, char** handle, CWrapper wrapper, unsigned char digitsOnly);
// Decimal digits of a 32-bit value; 0 gives the empty text.
long ULongToString(unsigned int value, char** handle, CWrapper wrapper, unsigned char digitsOnly);
// 15 significant digits, shorter of fixed and exponent notation, no NUL.
long DoubleToString(double value, char** handle, CWrapper wrapper);
long FloatToString(float value, char** handle, CWrapper wrapper);
