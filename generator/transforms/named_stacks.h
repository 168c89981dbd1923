// Named stacks: records that hold a library of transforms and a run-time list of
// indices into it. From ordinary maps, tf_stack_push appends an index,
// tf_stack_clear empties the list and tf_stack_run applies the listed
// transforms in list order. The records live in the model's stack_list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/transforms/transform.h"
#include "generator/transforms/xform.h"

class tf_stack_push final : public transform {
 public:
  tf_stack_push(uint32_t stack_index, uint32_t transform_index);
  uint32_t apply(ifs_point& p) override;
  uint32_t stack_index, transform_index;

 private:
  xform* record_;  // model.stack_list[stack_index], which never moves
};

class tf_stack_clear final : public transform {
 public:
  explicit tf_stack_clear(uint32_t stack_index);
  uint32_t apply(ifs_point& p) override;
  uint32_t stack_index;

 private:
  xform* record_;
};

class tf_stack_run final : public transform {
 public:
  explicit tf_stack_run(uint32_t stack_index);
  uint32_t apply(ifs_point& p) override;
  uint32_t stack_index;

 private:
  xform* record_;
};

// Index of the first record named exactly so; a new record (tagged with its name
// unless empty) when there is none.
uint32_t find_or_add_stack(const std::string& name);
// The records whose tags hold the tag, in index order.
const std::vector<uint32_t>& find_stacks_tagged(const std::string& tag);
// Records that `stack` selects may be given tags before the next look-up.
void note_selected_stacks(const std::vector<xform*>& selection);
void stack_push(xform& record, uint32_t index);
// Applies the listed transforms in list order, skip counts ignored. Stops where
// the list ends, should a listed transform clear it; what the run itself pushes
// waits for the next run.
void run_stack(xform& record, ifs_point& point);

// One push of each index first..last (signed; none when first > last).
void add_stack_pushes(xform& map, const std::string& name, int32_t first, int32_t last);
void add_stack_clear(xform& map, const std::string& name);
// False when the run nests deeper than max_run_nesting (the run is added all the same).
bool add_stack_run(xform& map, const std::string& name);

// A flame block applies its transforms from inside its own apply, a stack run
// the record's: each level of such nesting takes a piece of the call stack when
// the chaos game runs. A script may nest them this deep, counting each flame
// block and each stack run on the way down; deeper nesting is refused while the
// script is read, well before the call stack could run out.
constexpr uint32_t max_run_nesting = 1000;
extern const char* const run_nesting_message;
// The list reaches nesting `depth` (a flame block or stack run placed in it);
// the lists that run it reach deeper in turn. False when one would pass
// max_run_nesting. A record that runs itself has no depth: the check before
// iterating reports that loop, and nothing here counts any more.
bool raise_run_nesting(xform& list, uint32_t depth);

// A record whose library runs the record again, itself or through other
// records, would recurse without end: false with a message naming it.
bool check_stack_runs(const xform_ptr_list& records, std::string& error_text);
