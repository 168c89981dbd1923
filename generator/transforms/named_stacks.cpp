#include "generator/transforms/named_stacks.h"

#include <memory>
#include <vector>

tf_stack_push::tf_stack_push(uint32_t stack_index, uint32_t transform_index)
    : stack_index(stack_index), transform_index(transform_index), record_(model.stack_list[stack_index].get()) {}

uint32_t tf_stack_push::apply(ifs_point&) {
  stack_push(*record_, transform_index);
  return 0;
}

tf_stack_clear::tf_stack_clear(uint32_t stack_index)
    : stack_index(stack_index), record_(model.stack_list[stack_index].get()) {}

uint32_t tf_stack_clear::apply(ifs_point&) {
  record_->stack.clear();
  return 0;
}

tf_stack_run::tf_stack_run(uint32_t stack_index)
    : stack_index(stack_index), record_(model.stack_list[stack_index].get()) {}

uint32_t tf_stack_run::apply(ifs_point& p) {
  run_stack(*record_, p);
  return 0;
}

uint32_t find_or_add_stack(const std::string& name) {
  for (std::size_t i = 0; i < model.stack_list.size(); ++i)
    if (model.stack_list[i]->name == name) return static_cast<uint32_t>(i);
  auto record = std::make_unique<xform>();
  xform_init(*record);
  record->name = name;
  if (!name.empty()) record->tags.push_back(name);
  model.stack_list.push_back(std::move(record));
  return static_cast<uint32_t>(model.stack_list.size() - 1);
}

void stack_push(xform& record, uint32_t index) { record.stack.push_back(index); }

void run_stack(xform& record, ifs_point& point) {
  // The length at the start bounds a list that grows during its own run; the
  // current length, a list that a listed transform cleared.
  const std::size_t length = record.stack.size();
  const std::size_t library = record.transforms.size();
  for (std::size_t j = 0; j < length && j < record.stack.size(); ++j) {
    const int32_t e = static_cast<int32_t>(record.stack[j]);
    if (e >= 0 && static_cast<std::size_t>(e) < library) record.transforms[e]->apply(point);
  }
}

void add_stack_pushes(xform& map, const std::string& name, int32_t first, int32_t last) {
  const uint32_t index = find_or_add_stack(name);
  for (int64_t t = first; t <= last; ++t)
    map.transforms.push_back(std::make_unique<tf_stack_push>(index, static_cast<uint32_t>(t)));
}

void add_stack_clear(xform& map, const std::string& name) {
  map.transforms.push_back(std::make_unique<tf_stack_clear>(find_or_add_stack(name)));
}

void add_stack_run(xform& map, const std::string& name) {
  map.transforms.push_back(std::make_unique<tf_stack_run>(find_or_add_stack(name)));
}

namespace {

// Depth-first walk of "record runs record": a record met again while it is still
// on the walk closes a loop.
enum class walk_mark { unseen, on_walk, done };

bool walk_runs(const xform_ptr_list& records, std::size_t r, std::vector<walk_mark>& marks, std::size_t& looped) {
  marks[r] = walk_mark::on_walk;
  for (const auto& t : records[r]->transforms) {
    const auto* run = dynamic_cast<const tf_stack_run*>(t.get());
    if (!run || run->stack_index >= records.size()) continue;
    if (marks[run->stack_index] == walk_mark::on_walk) {
      looped = run->stack_index;
      return false;
    }
    if (marks[run->stack_index] == walk_mark::unseen && !walk_runs(records, run->stack_index, marks, looped))
      return false;
  }
  marks[r] = walk_mark::done;
  return true;
}

}  // namespace

bool check_stack_runs(const xform_ptr_list& records, std::string& error_text) {
  std::vector<walk_mark> marks(records.size(), walk_mark::unseen);
  std::size_t looped = 0;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (marks[r] != walk_mark::unseen || walk_runs(records, r, marks, looped)) continue;
    const std::string& name = records[looped]->name;
    error_text = "Error, stack " + (name.empty() ? std::string("(unnamed)") : name) +
                 " runs itself, directly or through other stacks.";
    return false;
  }
  return true;
}
