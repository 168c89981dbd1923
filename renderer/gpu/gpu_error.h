// The one error kind that every failing GPU call raises, carrying the line to
// print. A pass that catches it prints the text with a line end and fails;
// otherwise main does the same and ends the run with -1.
#pragma once

#include <exception>
#include <string>
#include <utility>

class gpu_error : public std::exception {
 public:
  explicit gpu_error(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};
