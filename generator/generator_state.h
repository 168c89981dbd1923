// Every global object of ifs-generate, listed once: a run builds them up from
// nothing, and tests put them back to that start between cases.
#pragma once

// The model and its maps, the parser's selection, the colour source, the stored
// centre, the variable table, the random generator, the chaos-game history, the
// sphere map (its pools released) and the command-line settings.
void reset_generator_state();
