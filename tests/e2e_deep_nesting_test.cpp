// ifs-generate on scripts that nest flame blocks and stack runs very deep, run
// under a 1 MiB call stack: what it accepts runs to a bank, and deeper nesting
// ends with a row error, never with a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// A script being written, with the number of its next row.
struct script_text {
  std::string text;
  int rows = 0;
  void row(const std::string& r) {
    text += r + "\n";
    ++rows;
  }
  void rows_of(const std::string& r, int count) {
    for (int i = 0; i < count; ++i) row(r);
  }
};

// Map a applies `count` flame blocks, one inside the other.
script_text nested_flames(int count) {
  script_text s;
  s.row("xform a");
  s.rows_of("flame", count);
  s.row("scale 0.5");
  s.rows_of("endflame", count);
  return s;
}

// Map a runs s1, which runs s2, ... up to s<count>, which holds one scale.
script_text stack_chain(int count) {
  script_text s;
  s.row("xform a");
  for (int i = 1; i < count; ++i) {
    s.row("clearstack s" + std::to_string(i));
    s.row("stack s" + std::to_string(i));
    s.row("runstack s" + std::to_string(i + 1));
    s.row("endstack");
  }
  s.row("clearstack s" + std::to_string(count));
  s.row("stack s" + std::to_string(count));
  s.row("scale 0.5");
  s.row("endstack");
  s.row("runstack s1");
  return s;
}

const std::string too_deep = "Error, flame blocks and stacks nested too deeply.\n\n";

std::string refused_on(int row) { return "Error in s.ifs on line " + std::to_string(row) + ". " + too_deep; }

}  // namespace

TEST(DeepNesting, DeepestNestingRunsAndDeeperIsRefusedAtItsRow) {
  struct nesting_case {
    const char* name;
    script_text script;
    std::string output;  // empty: the bank is written
  };
  std::vector<nesting_case> cases;
  cases.push_back({"1000 flame blocks", nested_flames(1000), ""});
  cases.push_back({"50,000 flame blocks: the 1001st", nested_flames(50000), refused_on(1002)});
  cases.push_back({"1000 stack runs, each record running the next", stack_chain(1000), ""});
  // s1 to s1001 each run the next: s1001's run of s1002 (row 4 * 1001) is one
  // level too many.
  cases.push_back({"20,000 records, each running the next", stack_chain(20000), refused_on(4 * 1001)});
  {
    // Records that each run the next from inside 900 flame blocks: the levels
    // of both kinds add up, in the second record's block already.
    script_text s;
    s.row("xform a");
    int refusal = 0;
    for (int i = 1; i <= 10; ++i) {
      s.row("clearstack s" + std::to_string(i));
      s.row("stack s" + std::to_string(i));
      for (int f = 1; f <= 900; ++f) {
        s.row("flame");
        // s1 stands at 900 levels + its run of s2 + what s2 nests.
        if (i == 2 && f == 100) refusal = s.rows;
      }
      s.row("runstack s" + std::to_string(i + 1));
      s.rows_of("endflame", 900);
      s.row("endstack");
    }
    s.row("runstack s1");
    cases.push_back({"stack runs inside flame blocks", s, refused_on(refusal)});
  }
  {
    // A record that runs itself is reported before iterating; the records
    // behind it are read whatever their depth (20,000 of them: a reading that
    // searched all records on every row would show), and the check walks the
    // whole chain below r before it meets the loop of x.
    script_text s;
    s.row("xform a");
    s.row("clearstack r");
    s.row("stack r");
    s.row("runstack s1");
    s.row("runstack x");
    s.row("endstack");
    s.row("stack x");
    s.row("runstack x");
    s.row("endstack");
    const std::string chain = stack_chain(20000).text;
    s.text += chain.substr(chain.find('\n') + 1);
    cases.push_back({"a loop, then 20,000 records running each other", s,
                     "Error, stack x runs itself, directly or through other stacks.\n"});
  }

  temp_folder folder;
  write_text_file(folder.file("scene.txt"), "init_iterations 10\n");
  for (const nesting_case& c : cases) {
    SCOPED_TRACE(c.name);
    write_text_file(folder.file("s.ifs"), c.script.text);
    std::remove(folder.file("out.bank").c_str());
    // The shell sets the limit for the program it becomes.
    const run_result r = run_program(
        "/bin/sh",
        {"-c", "ulimit -s 1024 && exec \"$0\" \"$@\"", IFS_GENERATE_PATH, "bankv3", "s.ifs", "out.bank",
         "scene.txt", "100", "0", "1", "0"},
        folder.path());
    EXPECT_EQ(r.exit_code, c.output.empty() ? 0 : 255);
    EXPECT_EQ(r.output, c.output);
    const std::vector<std::string> files = folder_entries(folder.path());
    EXPECT_EQ(std::find(files.begin(), files.end(), "out.bank") != files.end(), c.output.empty());
  }
}
