// What the in-process write step hands the application for the engine's
// answer to a write.
#pragma once

// The application reads 7 as "no picture to write" (the engine's 65543,
// which a 16-bit answer would have made 7) and shows that without an alert;
// every other code keeps its whole value, so that the engine's own codes
// above 65535 (65550 to 65555, 65580 and the reader's) reach the alert and
// the conversion report as themselves rather than as a small number that
// means something else. -1 (engine lost) is left for the methods, which turn
// it into 4999.
long fa_write_answer(long engine_code);
