/*
 * Maps each command word of a script row to its handler and turns the arguments into transforms on
 * the selected maps. dispatch_command reads the word, finds its row in command_table by a linear
 * search, and calls the row's handler with a command_call that bundles the row's id with
 * references to the caller's text, position, prefix and error text. Transform rows go through
 * plain or by_plane, which read the numbers (by_plane also an optional plane word) and hand them
 * to apply_to_selection, which adds one transform to each selected map that passes the prefix.
 * rotate has its own reader for its axis and plane words.
 */
#include "generator/script/command_table.h"

#include <cmath>
#include <string_view>

#include "common/expression_evaluator.h"
#include "common/token_scanner.h"
#include "generator/script/block_commands.h"
#include "generator/script/map_commands.h"
#include "generator/script/model_command.h"
#include "generator/script/script_file.h"
#include "generator/transforms/command_ids.h"
#include "generator/transforms/transform_factory.h"

namespace {

// Holds references to the caller's values, so the position a handler moves and the message it
// writes reach dispatch_command's caller; it lives only for one call.
struct command_call {
  const std::string& keyword;  // the word as written
  uint32_t command_id;
  const std::vector<std::string>& prefix;
  const std::string& text;
  std::string& error_text;
  std::size_t& position;
  bool print_messages;
};
using command_handler = bool (*)(const command_call&);

// command_id is read only by plain, by_plane and stack_op; the other rows keep the default, which
// their handlers ignore.
struct command_row {
  std::string_view keyword;
  command_handler handler;
  uint32_t command_id = id_scale;  // transform commands only
};

// The keyword passed on is the word as written, so messages name the spelling the script used,
// such as matrix_mul.
bool plain(const command_call& c) {
  return add_plain_transform(c.command_id, c.keyword, c.prefix, c.text, c.error_text, c.position);
}
bool by_plane(const command_call& c) {
  return add_plane_transform(c.command_id, c.keyword, c.prefix, c.text, c.error_text, c.position);
}

// The row's command_id tells runstack from clearstack.
bool stack_op(const command_call& c) {
  return cmd_stack_op(c.command_id, c.prefix, c.text, c.error_text, c.position);
}

// Every command word of the script. A transform family is wired in by adding its
// keywords with their command ids (and its rows to the transform factory).
const command_row command_table[] = {
    // Maps, selection, variables and output.
    {"xform", [](const command_call& c) { return cmd_xform(c.text, c.position); }},
    {"newmap", [](const command_call& c) { return cmd_xform(c.text, c.position); }},
    {"final", [](const command_call& c) { return cmd_final(c.prefix, c.error_text); }},
    {"let", [](const command_call& c) { return cmd_let(c.prefix, c.text, c.error_text, c.position); }},
    {"ifs", [](const command_call& c) { return cmd_ifs(c.prefix); }},
    {"tag", [](const command_call& c) { return cmd_tag(c.prefix, c.text, c.position); }},
    {"xaos", [](const command_call& c) { return cmd_xaos(c.prefix, c.text, c.position); }},
    {"print",
     [](const command_call& c) { return cmd_print(c.text, c.error_text, c.position, c.print_messages); }},

    // Affine maps and rotations.
    {"rotate", [](const command_call& c) { return cmd_rotate(c.keyword, c.prefix, c.text, c.error_text, c.position); }},
    {"translate", plain, id_translate},
    {"scale", plain, id_scale},
    {"matrixmul", plain, id_matrixmul},
    {"matrix_mul", plain, id_matrixmul},
    {"linear", plain, id_linear},
    {"power4d", plain, id_power4d},
    {"center", plain, id_center},
    {"decenter", plain, id_decenter},

    // Colour, sphere size, reflection and drawing.
    {"color", plain, id_color},
    {"sphere_radius", plain, id_sphere_radius},
    {"sphere_grow", plain, id_sphere_grow},
    {"reflection", plain, id_reflection},
    {"draw", plain, id_draw},

    // Classic variations.
    {"power", by_plane, id_power},
    {"sinusoidal", by_plane, id_sinusoidal},
    {"asinusoidal", plain, id_asinusoidal},
    {"spherical", by_plane, id_spherical},
    {"swirl", by_plane, id_swirl},
    {"horseshoe", by_plane, id_horseshoe},
    {"polar", by_plane, id_polar},
    {"handkerchief", by_plane, id_handkerchief},
    {"heart", by_plane, id_heart},
    {"disc", by_plane, id_disc},
    {"spiral", by_plane, id_spiral},
    {"hyperbolic", by_plane, id_hyperbolic},
    {"diamond", by_plane, id_diamond},
    {"ex", by_plane, id_ex},
    {"julia", by_plane, id_julia},
    {"bent", by_plane, id_bent},
    {"waves", by_plane, id_waves},
    {"fisheye", by_plane, id_fisheye},
    {"popcorn", by_plane, id_popcorn},
    {"exponential", by_plane, id_exponential},
    {"cosine", by_plane, id_cosine},

    // Shape transforms.
    {"foci", plain, id_foci},
    {"gnarl", plain, id_gnarl},
    {"waves2", plain, id_waves2},
    {"cube", plain, id_cube},

    // The map itself.
    {"weight", plain, id_weight},

    // Models.
    {"model", [](const command_call& c) { return cmd_model(c.keyword, c.prefix, c.text, c.error_text, c.position); }},
    // Blocks, stacks, post filters and the colour source.
    {"color00", [](const command_call& c) { return cmd_corner_color(0, c.keyword, c.text, c.error_text, c.position); }},
    {"color01", [](const command_call& c) { return cmd_corner_color(1, c.keyword, c.text, c.error_text, c.position); }},
    {"color10", [](const command_call& c) { return cmd_corner_color(2, c.keyword, c.text, c.error_text, c.position); }},
    {"color11", [](const command_call& c) { return cmd_corner_color(3, c.keyword, c.text, c.error_text, c.position); }},
    {"color_png", [](const command_call& c) { return cmd_color_png(c.text, c.error_text, c.position); }},
    {"path", [](const command_call& c) { return cmd_path(c.prefix, c.text, c.error_text, c.position); }},
    {"else", [](const command_call& c) { return cmd_else(c.prefix, c.error_text); }},
    {"end", [](const command_call& c) { return cmd_end(c.prefix, c.error_text); }},
    {"post_filter", [](const command_call& c) { return cmd_post_filter(c.text, c.error_text, c.position); }},
    {"sum", [](const command_call& c) { return cmd_flame(c.prefix, c.text, c.error_text, c.position); }},
    {"flame", [](const command_call& c) { return cmd_flame(c.prefix, c.text, c.error_text, c.position); }},
    {"endsum", [](const command_call& c) { return cmd_endflame(c.prefix, c.error_text); }},
    {"endflame", [](const command_call& c) { return cmd_endflame(c.prefix, c.error_text); }},
    {"stack", [](const command_call& c) { return cmd_stack(c.prefix, c.text, c.error_text, c.position); }},
    {"endstack", [](const command_call& c) { return cmd_endstack(c.prefix, c.error_text); }},
    {"runstack", stack_op, id_runstack},
    {"clearstack", stack_op, id_clearstack},

    // Later variations: space forms, and plane forms with a plane word.
    {"julian", by_plane, id_julian},
    {"blur", by_plane, id_blur},
    {"preblur", by_plane, id_preblur},
    {"pre_blur", by_plane, id_preblur},
    {"cross", by_plane, id_cross},
    {"gaussian", by_plane, id_gaussian},
    {"elliptic", by_plane, id_elliptic},
    {"splits", by_plane, id_splits},
    {"blob", by_plane, id_blob},
    {"bubble", by_plane, id_bubble},
    {"curl", by_plane, id_curl},
    {"cylinder", by_plane, id_cylinder},
    {"eyefish", by_plane, id_eyefish},
    {"fan", by_plane, id_fan},
    {"fan2", by_plane, id_fan2},
    {"ngon", by_plane, id_ngon},
    {"pdj", by_plane, id_pdj},
    {"perspective", by_plane, id_perspective},
    {"rectangles", by_plane, id_rectangles},
    {"rings", by_plane, id_rings},
    {"rings2", by_plane, id_rings2},
    {"secant2", by_plane, id_secant2},
    {"tangent", by_plane, id_tangent},
    {"bipolar", by_plane, id_bipolar},
    {"elliptic_kelbrin", by_plane, id_elliptic_kelbrin},
    {"arch", by_plane, id_arch},
    {"blade", by_plane, id_blade},
    {"juliascope", by_plane, id_juliascope},
    {"noise", by_plane, id_noise},
    {"pie", by_plane, id_pie},
    {"radial_blur", by_plane, id_radial_blur},
    {"rays", by_plane, id_rays},
    {"square", by_plane, id_square},
    {"twintrian", by_plane, id_twintrian},

    // Retired keywords.
    {"sphere_radius_factor",
     [](const command_call& c) {
       // Retired words always fail, naming the replacement, and read nothing from the row.
       c.error_text = "sphere_radius_factor is deprecated, use sphere_radius base_sphere_radius*value instead.";
       return false;
     }},
    {"drawsphere",
     [](const command_call& c) {
       c.error_text = "drawsphere is deprecated, use draw.";
       return false;
     }},
};

// Ids of the rotate command's axis and plane words.
struct rotate_word {
  std::string_view word;
  uint32_t command_id;
};
// Both orders of a plane's axes map to the same id. cmd_rotate keeps 0 for a word not listed and
// takes it as no axis word.
const rotate_word rotate_words[] = {
    {"x", id_rotate_x},   {"y", id_rotate_y},   {"z", id_rotate_z},   {"xy", id_rotate_xy}, {"yx", id_rotate_xy},
    {"yz", id_rotate_yz}, {"zy", id_rotate_yz}, {"xz", id_rotate_xz}, {"zx", id_rotate_xz}, {"xw", id_rotate_xw},
    {"wx", id_rotate_xw}, {"yw", id_rotate_yw}, {"wy", id_rotate_yw}, {"zw", id_rotate_zw}, {"wz", id_rotate_zw},
};

// An empty list when the command ends here; otherwise an expression list.
bool read_numbers(const std::string& text, std::size_t& position, std::vector<double>& numbers,
                  std::string& error_text) {
  // A row that ends after the keyword gives an empty list, which apply_to_selection passes on as
  // it is.
  const token_code next = scan_token(text, position, false);
  if (next == token_line_end || next == token_end_of_text) return true;
  return read_expression_list(text, numbers, error_text, position);
}

// True when at least one selected map would receive the transform; cmd_rotate refuses a non-finite
// angle only then.
bool any_map_passes(const std::vector<std::string>& prefix) {
  for (const xform* map : script_state.selection)
    if (passes_prefix(*map, prefix)) return true;
  return false;
}

}  // namespace

// Shared by the count checks of many handlers, so every keyword gets the same wording.
std::string arg_count_message(const std::string& keyword) { return keyword + " has incorrect number of arguments."; }

// Any add_transform failure is reported as a wrong argument count. Maps are handled in selection
// order, and those before a failing map keep their new transform.
bool apply_to_selection(uint32_t command_id, const std::string& keyword, const std::vector<std::string>& prefix,
                        const std::vector<double>& numbers, uint32_t plane, std::string& error_text) {
  for (xform* map : script_state.selection) {
    if (!passes_prefix(*map, prefix)) continue;
    if (!add_transform(*map, command_id, numbers, plane)) {
      error_text = arg_count_message(keyword);
      return false;
    }
  }
  return true;
}

bool dispatch_command(const std::vector<std::string>& prefix, const std::string& text, std::string& error_text,
                      std::size_t& position, bool print_messages) {
  // The first row with an equal keyword wins; aliases such as newmap and xform, or sum and flame,
  // are separate rows with the same handler.
  const std::string word = read_identifier(text, position);
  for (const command_row& row : command_table)
    if (row.keyword == word)
      return row.handler({word, row.command_id, prefix, text, error_text, position, print_messages});
  error_text = "Unknown command " + word + ".";
  return false;
}

bool add_plain_transform(uint32_t command_id, const std::string& keyword, const std::vector<std::string>& prefix,
                         const std::string& text, std::string& error_text, std::size_t& position) {
  std::vector<double> numbers;
  // On a read failure error_text stays as the expression reader set it.
  if (!read_numbers(text, position, numbers, error_text)) return false;
  return apply_to_selection(command_id, keyword, prefix, numbers, plane_none, error_text);
}

bool read_plane_numbers(const std::string& text, std::size_t& position, std::vector<double>& numbers,
                        uint32_t& plane, std::string& error_text) {
  // start is kept to look again at the first word once the numbers are read.
  const std::size_t start = position;
  plane = plane_none;
  if (!read_numbers(text, position, numbers, error_text)) return false;
  // An empty list has no plane word to look for.
  if (numbers.empty()) return true;
  // The plane word was read above as a variable (0.0 unless defined); now see
  // whether the first number was one.
  std::size_t after_word = start;
  const std::string word = read_identifier(text, after_word);
  // Only xy, xz and yz are plane words; any other first word, or a number, leaves the list as read
  // with plane_none.
  if (word == "xy") plane = plane_xy;
  else if (word == "xz") plane = plane_xz;
  else if (word == "yz") plane = plane_yz;
  else return true;
  // For julia xy, 3 the first reading gives the value of xy and 3; the word is xy, so plane_xy,
  // and with more than one number the list is read again after the comma, giving just 3. For julia
  // xy alone the list ends empty, with plane_xy.
  const bool more = numbers.size() > 1;
  position = after_word;
  numbers.clear();
  if (more) {
    scan_token(text, position, true);  // the comma after the plane word
    skip_blanks(text, position);
    if (!read_expression_list(text, numbers, error_text, position)) return false;
  }
  return true;
}

bool add_plane_transform(uint32_t command_id, const std::string& keyword, const std::vector<std::string>& prefix,
                         const std::string& text, std::string& error_text, std::size_t& position) {
  std::vector<double> numbers;
  uint32_t plane = plane_none;
  if (!read_plane_numbers(text, position, numbers, plane, error_text)) return false;
  return apply_to_selection(command_id, keyword, prefix, numbers, plane, error_text);
}

bool cmd_rotate(const std::string& keyword, const std::vector<std::string>& prefix, const std::string& text,
                std::string& error_text, std::size_t& position) {
  // The list is first read on trial into first_end, leaving position where it was until it is
  // known which reading to keep.
  std::size_t first_end = position;
  std::vector<double> numbers;
  if (!read_expression_list(text, numbers, error_text, first_end)) return false;
  uint32_t command_id = id_rotate;
  // Only a two-number reading can be an axis word and an angle, as in rotate z, 30, whose first
  // reading gives z's value and 30.
  if (numbers.size() == 2) {
    std::size_t p = position;
    const std::string word = read_identifier(text, p);
    uint32_t word_id = 0;
    for (const rotate_word& w : rotate_words)
      if (w.word == word) word_id = w.command_id;
    // The token after the word is taken; only a comma there lets the word count as an axis.
    const bool comma = scan_token(text, p, true) == token_comma;
    skip_blanks(text, p);
    // Rereading from after the comma gives just 30 under id_rotate_z. A word that is not listed,
    // or no comma, keeps the first reading under id_rotate.
    if (word_id != 0 && comma) {
      // The axis word was a variable in the first reading: read the angle again.
      position = p;
      numbers.clear();
      if (!read_expression_list(text, numbers, error_text, position)) return false;
      command_id = word_id;
    } else {
      position = first_end;
    }
  } else {
    position = first_end;
  }
  // Angles that are not finite cannot be reduced to a turn; refuse them where a
  // map would receive one.
  const std::size_t count = command_id == id_rotate ? 4 : 1;
  // id_rotate takes four numbers with the angle last, an axis or plane form one number, the angle;
  // a list of another size skips this check and goes on to apply_to_selection.
  if (numbers.size() == count && !std::isfinite(numbers.back()) && any_map_passes(prefix)) {
    error_text = "Error, rotation angle must be a finite number.";
    return false;
  }
  // plane_none, since the axis or plane word has already chosen the command id.
  return apply_to_selection(command_id, keyword, prefix, numbers, plane_none, error_text);
}
