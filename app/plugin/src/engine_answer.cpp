/*
 * Turns the engine's nothing-to-write code into 7 and passes other codes through.
 */
#include "plugin/engine_answer.h"

#include "engine/errors.h"

long fa_write_answer(long engine_code) { return engine_code == tv_err::kNothingToWrite ? 7 : engine_code; }
