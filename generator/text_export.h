// Text exports of a built bank: one line per sphere in file order, numbers in
// "%f" form separated by one blank, in the layout that outputformat names.
#pragma once

#include <string>

#include "generator/bank_export.h"

// Name of the text export of a bank: the bank's name less its last three
// characters plus "xyz" (scene.bnk gives scene.xyz). When that would be the
// bank's own name, or the name is shorter than three characters, ".xyz" is
// appended to the whole name instead, so that the bank is never written over.
std::string text_export_name(const std::string& bank_file);

// Each writes text_export_name(bank_file); false, after a message, when the
// file cannot be opened or written (a partly written file is removed).
bool export_xyz(const map_bank& bank, const std::string& bank_file);      // x y z
bool export_xyzw(const map_bank& bank, const std::string& bank_file);     // x y z radius
bool export_xyzrgb(const map_bank& bank, const std::string& bank_file);   // x y z red green blue
bool export_xyzwrgb(const map_bank& bank, const std::string& bank_file);  // x y z radius red green blue

using text_export_writer = bool (*)(const map_bank& bank, const std::string& bank_file);
// The export whose outputformat word is `format` exactly; null when none is.
text_export_writer find_text_export(const std::string& format);
