// The generator's reader of the scene settings file: key and value lines whose
// values are expressions (or plain words for a few text keys), stored in the
// variable table before the script is read so that the script sees them.
#pragma once

#include <string>

// Reads the scene settings file into parameter_table. False, after printing one
// line, when the file cannot be opened or a value fails to evaluate; the lines
// before a failing one stay in the table.
bool read_scene_settings(const std::string& file_name);
