/*
 * Runs check_transforms and prints its error text when the check fails; when it passes, calls
 * print_xforms instead.
 */
#include <iostream>
#include <string>

#include "generator/chaos_game.h"
#include "generator/generator_modes.h"
#include "generator/transforms/xform.h"

void run_test_mode() {
  std::string error_text;
  if (!check_transforms(error_text)) {
    std::cout << error_text << "\n";
    return;
  }
  print_xforms();
}
