/*
 * The one settings object that main fills before a mode runs, and that the modes read.
 */
#include "generator/generator_settings.h"

generator_settings settings;
