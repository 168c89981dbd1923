// Inputs far larger than usual must cost time in proportion to their size: each
// case runs the real program under a time limit that a quadratic cost would
// exceed many times over.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

constexpr const char* time_limit_seconds = "10";

run_result run_limited(const std::vector<std::string>& args, const std::string& folder) {
  std::vector<std::string> limited = {time_limit_seconds, IFS_GENERATE_PATH};
  limited.insert(limited.end(), args.begin(), args.end());
  return run_program("/usr/bin/timeout", limited, folder);
}

}  // namespace

// 100,000 settings lines and 50,000 let rows, each naming a new variable that
// reads the one before (so every look-up also searches the table).
TEST(LargeInput, ManyVariablesTakeLinearTime) {
  temp_folder folder;
  std::string scene;
  for (int i = 0; i < 100000; ++i)
    scene += "s" + std::to_string(i) + " " + (i ? "s" + std::to_string(i - 1) + "+1" : "1") + "\n";
  std::string script = "xform\nscale 0.5\n";
  for (int i = 0; i < 50000; ++i)
    script += "let l" + std::to_string(i) + ", " + (i ? "l" + std::to_string(i - 1) + "+1" : "s99999") + "\n";
  script += "print l49999\n";
  write_text_file(folder.file("scene.txt"), scene);
  write_text_file(folder.file("s.ifs"), script);
  const run_result r = run_limited({"bankv3", "s.ifs", "o.bank", "scene.txt", "10", "0", "1", "0"}, folder.path());
  EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 300);
  EXPECT_NE(r.output.find("149999"), std::string::npos) << r.output.substr(0, 300);
}

// 2,000 maps, each with a 2,000-tag xaos row (one row given to all of them).
TEST(LargeInput, LongXaosRowsOnManyMaps) {
  temp_folder folder;
  constexpr int maps = 2000;
  std::string script;
  for (int i = 0; i < maps; ++i) script += "xform\ntag t" + std::to_string(i) + "\nscale 0.5\n";
  script += "ifs\nxaos";
  for (int i = 0; i < maps; ++i) script += (i ? ", t" : " t") + std::to_string(i);
  script += "\n";
  write_text_file(folder.file("s.ifs"), script);
  write_text_file(folder.file("scene.txt"), "");
  const run_result r = run_limited({"bankv3", "s.ifs", "o.bank", "scene.txt", "0", "0", "1", "0"}, folder.path());
  EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 300);
}

namespace {

run_result run_in_memory(const std::string& limit_bytes, const std::vector<std::string>& args,
                         const std::string& folder) {
  std::vector<std::string> limited = {"--as=" + limit_bytes, "/usr/bin/timeout", time_limit_seconds, IFS_GENERATE_PATH};
  limited.insert(limited.end(), args.begin(), args.end());
  return run_program("/usr/bin/prlimit", limited, folder);
}

}  // namespace

// 20,000 maps without xaos rows share one choice table: the run fits in 1 GB of
// address space (one table per map would need several).
TEST(LargeInput, ManyMapsShareOneChoiceTable) {
  temp_folder folder;
  std::string script;
  for (int i = 0; i < 20000; ++i) script += "xform\nscale 0.5\ntranslate " + std::to_string(i % 7) + ", 0, 0\n";
  write_text_file(folder.file("s.ifs"), script);
  write_text_file(folder.file("scene.txt"), "");
  const run_result r = run_in_memory("1000000000", {"bankv3", "s.ifs", "o.bank", "scene.txt", "0", "0", "1", "0"},
                                     folder.path());
  EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 300);
}

// A script whose own xaos rows need more memory than there is ends with a clear
// message and a failing exit code.
TEST(LargeInput, ExhaustedMemoryIsReportedPlainly) {
  temp_folder folder;
  std::string script;
  for (int i = 0; i < 12000; ++i) script += "xform\ntag t\nxaos t\n";
  write_text_file(folder.file("s.ifs"), script);
  write_text_file(folder.file("scene.txt"), "");
  const run_result r = run_in_memory("400000000", {"bankv3", "s.ifs", "o.bank", "scene.txt", "0", "0", "1", "0"},
                                     folder.path());
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.output.rfind("Out of memory", 0), 0u) << r.output.substr(0, 300);
  EXPECT_NE(r.output.find("needs more memory than this machine can give"), std::string::npos);
}

// 200 maps share a tag and each holds a path of 20,001 positions naming it (a
// 40 KB script): the compiled patterns fit in 1 GB of address space. The run is
// too short to fill the history, so the path never matches and the bank is the
// one of the same maps running only the else block.
TEST(LargeInput, LongPathsOnManyMapsFitInMemory) {
  temp_folder folder;
  std::string maps;
  for (int i = 0; i < 200; ++i) maps += "xform\ntag t\nscale 0.5\ntranslate " + std::to_string(i % 3) + ", 0, 0\n";
  std::string pattern = "t";
  for (int i = 1; i < 20001; ++i) pattern += ",t";
  write_text_file(folder.file("s.ifs"), maps + "ifs\npath " + pattern + "\ntranslate 0, 0, 1\nelse\n" +
                                            "translate 0, 1, 0\nend\n");
  write_text_file(folder.file("reference.ifs"), maps + "ifs\ntranslate 0, 1, 0\n");
  write_text_file(folder.file("scene.txt"), "");
  const run_result r = run_in_memory("1000000000", {"bankv3", "s.ifs", "o.bank", "scene.txt", "2000", "0", "1", "0"},
                                     folder.path());
  ASSERT_EQ(r.exit_code, 0) << r.output.substr(0, 300);
  const run_result reference =
      run_program(IFS_GENERATE_PATH, {"bankv3", "reference.ifs", "reference.bank", "scene.txt", "2000", "0", "1", "0"},
                  folder.path());
  ASSERT_EQ(reference.exit_code, 0) << reference.output.substr(0, 300);
  const std::string bank = read_file(folder.file("o.bank"));
  EXPECT_FALSE(bank.empty());
  EXPECT_EQ(bank, read_file(folder.file("reference.bank")));
}
