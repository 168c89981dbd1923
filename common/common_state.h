// The process-wide state of the common folder, shared by both programs.
#pragma once

// Puts every global of the common folder back to its start: the parameter
// table, the generator's random stream and the expressions' random stream.
void reset_common_globals();
