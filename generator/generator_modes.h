// The modes of ifs-generate. Each returns true when it did its work (a bank or
// its halves written), false after it has said why not.
#pragma once

// Script to sphere bank, plus the text export that outputformat names.
bool run_bankv3();
// Escape-time fractal sampled on a grid to sphere bank.
bool run_escape();
// Checks the model present at start and lists its maps.
void run_test_mode();
// Writes the even (part 0) or odd (part 1) cells of a bank as a bank of its own.
bool run_split();
// Text point list to sphere bank.
bool import_xyz();
