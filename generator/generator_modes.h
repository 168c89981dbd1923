// The modes of ifs-generate.
#pragma once

// Script to sphere bank; true when the bank file was written.
bool run_bankv3();
// Checks the model present at start and lists its maps.
void run_test_mode();
