/*
 * Evaluates comma-separated arithmetic expressions while parsing them, by recursive descent:
 * read_list calls read_sum, which calls read_product, then read_signed, then read_factor, which
 * reads numbers, variables, parenthesised sums and function calls. One evaluation object holds the
 * text, the caller's error string, the mode flag, the variable table and a reference to a random
 * state, and every reader advances a shared position index. The sum, product and sign readers work
 * on a copy of the position and write it back only once something was read, so a part that reads
 * nothing leaves the caller's position where it was. The two public overloads differ only in mode,
 * table, scopes and which random state rnd advances.
 */
#include "common/expression_evaluator.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/function_library.h"
#include "common/random.h"
#include "common/text_utils.h"
#include "common/token_scanner.h"

const char* const expression_too_deep_message = "Error, expression nested too deeply.";

// Starts from the same value as the generator's stream but advances separately, so rnd in renderer
// mode leaves the generator's sequence where it was.
uint64_t renderer_rnd_state = rng_start_value;

void reset_renderer_rnd_state() { renderer_rnd_state = rng_start_value; }

// bit_cast fixes the exact bits, sign included; as a NaN it never compares equal to anything,
// itself included, so == cannot detect it.
double string_placeholder_value() { return std::bit_cast<double>(0xFFF8000000000000ULL); }

namespace {

// The tokens the grammar distinguishes, common to both modes' scanners.
enum class token { comma, plus, minus, star, slash, open, close, number, name, call, end, other };

// Space plus the control characters from tab through carriage return.
bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Names start only with a lowercase letter or underscore, so a capital letter starts no name;
// digits and full stops may follow (see read_name).
bool is_identifier_char(char c) { return c == '_' || (c >= 'a' && c <= 'z'); }
// Full stops count as number characters, so a run like 1.2.3 is one number token; atof then keeps
// only its leading valid part, 1.2.
bool is_number_char(char c) { return c == '.' || (c >= '0' && c <= '9'); }

token token_from_code(token_code code) {
  switch (code) {
    case token_comma: return token::comma;
    case token_plus: return token::plus;
    case token_minus: return token::minus;
    case token_star: return token::star;
    case token_slash: return token::slash;
    case token_open_paren: return token::open;
    case token_close_paren: return token::close;
    case token_number: return token::number;
    case token_identifier: return token::name;  // a call is told apart after the name
    case token_end_of_text: return token::end;
    default: return token::other;
  }
}

// Up to three arguments are kept; more only count, since no function takes them.
struct call_arguments {
  double values[3] = {0.0, 0.0, 0.0};
  std::size_t count = 0;
  void push(double v) {
    // Arguments past the third are dropped but still counted, so an unknown-function error reports
    // the real count, e.g. four for f(1,2,3,4).
    if (count < 3) values[count] = v;
    ++count;
  }
};

// Adapts the caller's vector to read_list's push interface; it holds a reference, so the vector
// must outlive the sink.
struct vector_sink {
  std::vector<double>& values;
  void push(double v) { values.push_back(v); }
};

// Borrows the text, error string, scopes, table and random state by reference and must not outlive
// them; depth_ and too_deep_ persist across the whole list.
class evaluation {
 public:
  evaluation(const std::string& text, std::string& error_text, bool renderer,
             const std::vector<std::string>* scope_names, const parameter_list& table,
             uint64_t& random_state)
      : text_(text), error_(error_text), renderer_(renderer), scopes_(scope_names), table_(table),
        random_state_(random_state) {}

  // Pushes each expression's value even when it failed and returns false as soon as the error text
  // is non-empty, so that text must be empty on entry; stops before the first token that is not a
  // comma.
  template <class sink>
  bool read_list(std::size_t& p, sink& out) {
    for (;;) {
      out.push(read_sum(p));
      if (!error_.empty()) return false;
      if (peek(p) != token::comma) return true;
      consume(p);
      skip(p);
    }
  }

 private:
  const std::string& text_;
  std::string& error_;
  const bool renderer_;
  // Null in generator mode; renderer mode checks each record's scope against these names.
  const std::vector<std::string>* scopes_;
  const parameter_list& table_;
  // rnd calls advance this state in place.
  uint64_t& random_state_;
  int depth_ = 0;
  bool too_deep_ = false;  // once set, the readers unwind without further messages

  // After the depth limit is hit the first message stays and later ones are dropped; before that,
  // a later failure overwrites an earlier message.
  void fail(std::string_view message) {
    if (!too_deep_) error_.assign(message);
  }

  void skip(std::size_t& p) const {
    // Renderer mode skips every white-space character, line ends included; generator mode leaves
    // it to skip_blanks.
    if (renderer_) {
      while (p < text_.size() && is_white(text_[p])) ++p;
    } else {
      skip_blanks(text_, p);
    }
  }

  // The renderer's scanner: names and calls are told apart by the character
  // right after the run of identifier and number characters.
  token renderer_scan(std::size_t& position, bool consume) const {
    std::size_t p = position;
    skip(p);
    if (p >= text_.size()) return token::end;
    char c = text_[p];
    if (is_identifier_char(c)) {
      std::size_t q = p + 1;
      while (q < text_.size() && (is_identifier_char(text_[q]) || is_number_char(text_[q]))) ++q;
      // Only a '(' directly after the run makes a call: sin(x) is a call, but sin (x) is a name,
      // which fails as undefined unless the table holds sin.
      return q < text_.size() && text_[q] == '(' ? token::call : token::name;
    }
    // Numbers, names and calls are reported without moving the position; read_number and read_name
    // consume them.
    if (is_number_char(c)) return token::number;
    token t;
    switch (c) {
      case ',': t = token::comma; break;
      case '+': t = token::plus; break;
      case '-': t = token::minus; break;
      case '*': t = token::star; break;
      case '/': t = token::slash; break;
      case '(': t = token::open; break;
      case ')': t = token::close; break;
      // Unknown characters are never consumed, so the list stops in front of them.
      default: return token::other;
    }
    if (consume) position = p + 1;
    return t;
  }

  token peek(std::size_t p) const {
    if (renderer_) return renderer_scan(p, false);
    return token_from_code(scan_token(text_, p, false));
  }

  // Consumes the next token when it is of a consumed kind; returns its kind.
  token consume(std::size_t& p) const {
    if (renderer_) return renderer_scan(p, true);
    return token_from_code(scan_token(text_, p, true));
  }

  double read_sum(std::size_t& position) {
    std::size_t p = position;
    double value = read_product(p);
    // Nothing was read, so the position is left untouched and the caller sees that no factor was
    // found.
    if (p == position) return value;
    for (;;) {
      token t = peek(p);
      if (t == token::plus) {
        consume(p);
        skip(p);
        // Terms fold left to right: 8-3-2 gives (8-3)-2 = 3.
        value += read_product(p);
      } else if (t == token::minus) {
        consume(p);
        skip(p);
        value -= read_product(p);
      } else {
        break;
      }
    }
    position = p;
    return value;
  }

  double read_product(std::size_t& position) {
    std::size_t p = position;
    double value = read_signed(p);
    if (p == position) return value;
    for (;;) {
      token t = peek(p);
      if (t == token::star) {
        consume(p);
        skip(p);
        value *= read_signed(p);
      } else if (t == token::slash) {
        consume(p);
        skip(p);
        // Division by zero raises no error: 1/0 gives infinity and 0/0 NaN.
        value /= read_signed(p);
      } else {
        break;
      }
    }
    position = p;
    return value;
  }

  double read_signed(std::size_t& position) {
    token sign = peek(position);
    // Only one sign may precede a factor: in --2 the second minus reaches read_factor, which fails
    // with "Factor expected.".
    if (sign != token::plus && sign != token::minus) return read_factor(position);
    std::size_t q = position;
    consume(q);
    skip(q);
    std::size_t r = q;
    double value = read_factor(r);
    // The position advances only when the factor consumed text.
    if (r != q) {
      position = r;
      return sign == token::minus ? -value : value;
    }
    fail("Factor expected.");
    return 0.0;
  }

  // Counts one level of parentheses or call; false (with the message) beyond the limit.
  bool enter_level() {
    // With the limit of 256, the 257th nested parenthesis or call fails; depth_ counts only levels
    // still open, so side-by-side groups never add up.
    if (depth_ >= max_expression_depth) {
      fail(expression_too_deep_message);
      // Set after fail so that this message is the one kept.
      too_deep_ = true;
      return false;
    }
    ++depth_;
    return true;
  }

  double read_factor(std::size_t& p) {
    // Once too deep, every factor yields 0.0 without reading, so all readers unwind quickly.
    if (too_deep_) return 0.0;
    token t = peek(p);
    switch (t) {
      case token::number: return read_number(p);
      case token::name:
      case token::call: return read_name_or_call(p, t);
      case token::open: {
        // At the limit the '(' is left unconsumed.
        if (!enter_level()) return 0.0;
        consume(p);
        skip(p);
        double value = read_sum(p);
        token close = consume(p);
        skip(p);
        if (close != token::close) fail("Error ')' expected.");
        // depth_ is restored whether or not the ')' was found.
        --depth_;
        return value;
      }
      default:
        fail("Factor expected.");
        return 0.0;
    }
  }

  // A plain decimal: digits and full stops, converted as atof converts the run.
  double read_number(std::size_t& p) {
    skip(p);
    std::size_t start = p;
    while (p < text_.size() && is_number_char(text_[p])) ++p;
    std::size_t length = p - start;
    skip(p);
    // Short runs are copied into a stack buffer, longer ones into a temporary string; either way
    // atof gets a terminated copy of exactly the run.
    char buffer[64];
    if (length < sizeof buffer) {
      std::memcpy(buffer, text_.data() + start, length);
      buffer[length] = '\0';
      return std::atof(buffer);
    }
    return std::atof(text_.substr(start, length).c_str());
  }

  std::string_view read_name(std::size_t& p) const {
    skip(p);
    std::size_t start = p;
    if (p < text_.size() && is_identifier_char(text_[p])) {
      ++p;
      while (p < text_.size() && (is_identifier_char(text_[p]) || is_number_char(text_[p]))) ++p;
    }
    std::string_view name(text_.data() + start, p - start);
    skip(p);
    return name;
  }

  double read_name_or_call(std::size_t& p, token kind) {
    std::string_view name = read_name(p);
    // Generator mode looks for '(' after the name and its trailing blanks, so sin (x) is a call
    // there but a variable in renderer mode.
    bool is_call = renderer_ ? kind == token::call : peek(p) == token::open;
    if (!is_call) return renderer_ ? renderer_variable(name) : generator_variable(name);

    if (!enter_level()) return 0.0;
    consume(p);
    skip(p);
    call_arguments arguments;
    if (!read_list(p, arguments)) {
      if (renderer_) skip(p);
      --depth_;
      return 0.0;
    }
    // An unknown name or argument count assigns the error inside apply_function; the closing ')'
    // is still checked afterwards.
    double value = apply_function(name, arguments.values, arguments.count, error_, random_state_);
    token close = consume(p);
    skip(p);
    --depth_;
    if (close != token::close) {
      std::string message = "Error in function '";
      message += name;
      message += ", ')' expected.";
      fail(message);
      // On a missing ')' renderer mode keeps the computed value while generator mode yields 0.0;
      // the error is reported either way.
      return renderer_ ? value : 0.0;
    }
    return value;
  }

  double generator_variable(std::string_view name) const {
    // Takes the first record of the name and its first value; an unknown name or a record without
    // values gives 0.0 with no error.
    const std::vector<uint32_t>& at = table_.positions(name);
    if (at.empty()) return 0.0;
    const parameter_record& record = table_[at[0]];
    return record.values.empty() ? 0.0 : record.values[0];
  }

  double renderer_variable(std::string_view name) {
    const double* remembered = nullptr;
    for (uint32_t i : table_.positions(name)) {
      const parameter_record& record = table_[i];
      // A record in a listed scope wins at once, even over earlier unscoped ones, and if it has no
      // value that is an error rather than a fallback.
      if (scopes_ && !scopes_->empty() && is_listed(*scopes_, record.scope)) {
        if (record.values.empty()) {
          fail("Error, variable '" + std::string(name) + "' could not be interpreted.");
          return 0.0;
        }
        return record.values[0];
      }
      // Each later unscoped record with a value replaces the remembered one, so the last wins:
      // unscoped records x=1 then x=2 yield 2.
      if (record.scope.empty() && !record.values.empty()) remembered = &record.values[0];
    }
    if (remembered) return *remembered;
    fail("Error, variable '" + std::string(name) + "' not defined.");
    return 0.0;
  }
};

}  // namespace

bool read_expression_list(const std::string& text, std::vector<double>& values, std::string& error_text,
                          std::size_t& position) {
  // Reads the global parameter table and advances the generator's rng_state.
  evaluation reader(text, error_text, false, nullptr, parameter_table, rng_state);
  vector_sink out{values};
  return reader.read_list(position, out);
}

bool read_string_and_numbers(const std::string& text, std::vector<double>& numbers,
                             std::vector<std::string>& strings, std::string& error_text, std::size_t& position) {
  // At a line end there is no string to read, so fail before trying.
  if (scan_token(text, position, false) == token_line_end) {
    error_text = "Error, string parameter expected.";
    return false;
  }
  std::string s = read_string_parameter(text, error_text, position);
  if (!error_text.empty()) return false;
  strings.push_back(std::move(s));
  // For "abc", 1, 2 the strings get abc and numbers get the placeholder, 1 and 2, so numbers[i]
  // lines up with argument i.
  numbers.push_back(string_placeholder_value());
  skip_blanks(text, position);
  // Without a comma the string alone is the whole argument list.
  if (scan_token(text, position, false) != token_comma) return true;
  scan_token(text, position, true);
  skip_blanks(text, position);
  return read_expression_list(text, numbers, error_text, position);
}

bool read_expression_list(const std::vector<std::string>& scope_names, const std::string& text,
                          std::vector<double>& values, const parameter_list& table,
                          std::string& error_text, std::size_t& position) {
  // rnd here advances renderer_rnd_state only.
  evaluation reader(text, error_text, true, &scope_names, table, renderer_rnd_state);
  vector_sink out{values};
  return reader.read_list(position, out);
}
