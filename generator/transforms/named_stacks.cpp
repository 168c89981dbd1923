/*
 * Keeps the named stacks: records in model.stack_list, found by name or by tag through
 * model.stack_lookup, each holding a library of transforms and a run-time list of indices into it.
 * The push, clear and run transforms keep a record pointer from construction, because stack_list
 * holds unique_ptrs whose records stay in place as the list grows. Tags are indexed lazily: the
 * lookup remembers how many of each record's tags are indexed, and find_stacks_tagged first
 * indexes the records noted as selected. While a script is read, add_stack_run records who runs
 * each record and raises nesting depths, and check_stack_runs reports loops.
 */
#include "generator/transforms/named_stacks.h"

#include <algorithm>
#include <memory>
#include <vector>

const char* const run_nesting_message = "Error, flame blocks and stacks nested too deeply.";

// stack_index must already name a record, such as one returned by find_or_add_stack; operator[]
// does not check it.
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

namespace {

// Indexes the tags that the record gained since it was last indexed.
void index_new_tags(const xform& record) {
  stack_record_lookup& lookup = model.stack_lookup;
  const auto entry = lookup.records.find(&record);
  if (entry == lookup.records.end()) return;  // not a record of stack_list
  auto& [index, indexed] = entry->second;
  // indexed counts the tags already entered for this record, so each appended tag is entered once.
  for (; indexed < record.tags.size(); ++indexed) {
    std::vector<uint32_t>& tagged = lookup.by_tag[record.tags[indexed]];
    // Each by_tag list stays sorted with no repeats; for example, index 2 goes between 0 and 4,
    // and a second 4 is skipped.
    const auto at = std::lower_bound(tagged.begin(), tagged.end(), index);
    if (at == tagged.end() || *at != index) tagged.insert(at, index);
  }
}

}  // namespace

uint32_t find_or_add_stack(const std::string& name) {
  stack_record_lookup& lookup = model.stack_lookup;
  const uint32_t index = static_cast<uint32_t>(model.stack_list.size());
  // try_emplace keeps an existing entry, so the first record with a name keeps it; index is this
  // record's slot only if it is added.
  const auto [found, added] = lookup.by_name.try_emplace(name, index);
  if (!added) return found->second;
  auto record = std::make_unique<xform>();
  xform_init(*record);
  record->name = name;
  if (!name.empty()) record->tags.push_back(name);
  // The record is registered with no tags indexed, because index_new_tags ignores records it
  // cannot find.
  lookup.records.try_emplace(record.get(), index, 0);
  index_new_tags(*record);
  model.stack_list.push_back(std::move(record));
  return index;
}

const std::vector<uint32_t>& find_stacks_tagged(const std::string& tag) {
  static const std::vector<uint32_t> none;
  stack_record_lookup& lookup = model.stack_lookup;
  // Records noted more than once cost nothing the second time, since all of their tags are already
  // indexed.
  for (const xform* record : lookup.selected_since_lookup) index_new_tags(*record);
  lookup.selected_since_lookup.clear();
  const auto found = lookup.by_tag.find(tag);
  return found == lookup.by_tag.end() ? none : found->second;
}

void note_selected_stacks(const std::vector<xform*>& selection) {
  std::vector<const xform*>& noted = model.stack_lookup.selected_since_lookup;
  noted.insert(noted.end(), selection.begin(), selection.end());
}

void stack_push(xform& record, uint32_t index) { record.stack.push_back(index); }

void run_stack(xform& record, ifs_point& point) {
  // The length at the start bounds a list that grows during its own run; the
  // current length, a list that a listed transform cleared.
  const std::size_t length = record.stack.size();
  const std::size_t library = record.transforms.size();
  // A list of 2 and 7 over a library of 5 transforms applies transform 2 and skips 7; return
  // values are ignored.
  for (std::size_t j = 0; j < length && j < record.stack.size(); ++j) {
    // Entries of 2^31 or more turn negative here and are skipped.
    const int32_t e = static_cast<int32_t>(record.stack[j]);
    if (e >= 0 && static_cast<std::size_t>(e) < library) record.transforms[e]->apply(point);
  }
}

void add_stack_pushes(xform& map, const std::string& name, int32_t first, int32_t last) {
  const uint32_t index = find_or_add_stack(name);
  // An int64 counter lets last = INT32_MAX end the loop. A negative t wraps when cast; for
  // example, -1 is stored as 4294967295, which run_stack reads back as -1 and skips.
  for (int64_t t = first; t <= last; ++t)
    map.transforms.push_back(std::make_unique<tf_stack_push>(index, static_cast<uint32_t>(t)));
}

void add_stack_clear(xform& map, const std::string& name) {
  map.transforms.push_back(std::make_unique<tf_stack_clear>(find_or_add_stack(name)));
}

bool add_stack_run(xform& map, const std::string& name) {
  const uint32_t index = find_or_add_stack(name);
  xform& record = *model.stack_list[index];
  // The run stands inside the list's open flame blocks and is a level itself.
  const uint32_t level = map.open_flames + 1;
  // The runner entry lets later raises of the record's depth reach this map.
  record.runners.emplace_back(&map, level);
  map.transforms.push_back(std::make_unique<tf_stack_run>(index));
  // With one open flame block and a record at depth 3, level is 2 and the map is raised to 5.
  return raise_run_nesting(map, level + record.run_depth);
}

bool raise_run_nesting(xform& list, uint32_t depth) {
  // Once a loop is seen, depths no longer count; the loop is reported by check_stack_runs.
  if (model.stack_lookup.runs_loop) return true;
  // Each list is raised only to a greater depth, at most max_run_nesting times.
  std::vector<std::pair<xform*, uint32_t>> pending{{&list, depth}};
  while (!pending.empty()) {
    const auto [raised, to] = pending.back();
    pending.pop_back();
    if (to <= raised->run_depth) continue;
    if (to > max_run_nesting) {
      // A loop of runs raises its records without end: left to the check.
      std::string loop;
      // check_stack_runs returns true only when there is no loop, so the nesting is truly too
      // deep.
      if (check_stack_runs(model.stack_list, loop)) return false;
      model.stack_lookup.runs_loop = true;
      return true;
    }
    raised->run_depth = to;
    // A record raised to 3 and run from a list at level 2 puts that list up for depth 5.
    for (const auto& [runner, level] : raised->runners) pending.emplace_back(runner, level + to);
  }
  return true;
}

namespace {

enum class walk_mark { unseen, on_walk, done };

}  // namespace

// Depth-first walk of "record runs record", with its own stack of records: a
// record met again while it is still on the walk closes a loop.
bool check_stack_runs(const xform_ptr_list& records, std::string& error_text) {
  std::vector<walk_mark> marks(records.size(), walk_mark::unseen);
  struct step {
    std::size_t record;
    std::size_t next;  // the record's next transform to look at
  };
  std::vector<step> walk;
  for (std::size_t start = 0; start < records.size(); ++start) {
    if (marks[start] != walk_mark::unseen) continue;
    marks[start] = walk_mark::on_walk;
    walk.push_back({start, 0});
    while (!walk.empty()) {
      step& top = walk.back();
      const auto& list = records[top.record]->transforms;
      if (top.next == list.size()) {
        marks[top.record] = walk_mark::done;
        walk.pop_back();
        continue;
      }
      // next advances first, so returning to this step resumes after this transform.
      const auto* run = dynamic_cast<const tf_stack_run*>(list[top.next++].get());
      if (!run || run->stack_index >= records.size()) continue;
      // If A runs B and B runs A, the walk reaches A while it is still on the walk, so the message
      // names A.
      if (marks[run->stack_index] == walk_mark::on_walk) {
        const std::string& name = records[run->stack_index]->name;
        error_text = "Error, stack " + (name.empty() ? std::string("(unnamed)") : name) +
                     " runs itself, directly or through other stacks.";
        return false;
      }
      // A record that is done was already walked fully and is not walked again.
      if (marks[run->stack_index] == walk_mark::unseen) {
        marks[run->stack_index] = walk_mark::on_walk;
        walk.push_back({run->stack_index, 0});
      }
    }
  }
  return true;
}
