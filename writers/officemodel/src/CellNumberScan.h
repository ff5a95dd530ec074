// State of one scan of a cell's text, shared by the number scan and the
// currency steps that it hands over to.
#pragma once

#include <cstdint>

#include "CellTextReader.h"

namespace cellfmt {

// Digit accumulators saturate here instead of overflowing on long digit runs.
constexpr long kAccumulatorLimit = 1000000000000000L;
inline long Accumulate(long value, int digit) {
    if (value >= kAccumulatorLimit) return value;
    return value * 10 + digit;
}

struct ScanState {
    long p = 0;
    long taken = -1;
    short brackets = 0;
    bool trailing = false;
    long trailingSpaces = 0;
    bool spacedPercent = false;  // "12 %", as French and German write it
    unsigned short currencySpaces = 0;
    bool digitsSeen = false;
    bool colonSeen = false;
    bool digitAfterColon = false;  // a time's markers may follow
    short colonCount = 0;
    short markerCount = 0;
    long accumulator = 0;
    long firstColon = 0;
    short fieldDigits = 0;  // digits since the start or the last colon
    short hourDigits = 0;   // a time's digits before its first colon
    long decimals = -1;
    long mantissaDecimals = -1;
    long exponentDigits = -1;
    long groupDigits = -1;
    unsigned char comma = 0;
    unsigned char severalCommas = 0;
    unsigned char customMatched = 0;
    bool bracketRetry = false;
    long row = -1;
    long error = 0;
    bool ended = false;        // a rule ended the scan
    bool afterNumber = false;  // the currency symbol stands after the number
};

// Leading-currency step: the start branch met a character that is neither a
// digit, a sign, a bracket nor a point. Sets the kind, the row and the scan
// position; ends the scan when no symbol matches.
void LeadingCurrency(CCellNumberFormat& record, Reader& reader, ScanState& state, void* options);
// Trailing-currency check from the position where the scan stopped.
void TrailingCurrency(CCellNumberFormat& record, Reader& reader, ScanState& state, void* options);

}  // namespace cellfmt
