/*
 * Runs the program named by MORVA_DUMPDOC through a shell and checks its exit status, for one
 * small page also its whole standard output. Error output is dropped and not compared.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct DumpRun {
  std::string out;
  // Stays -1 when popen fails, so a command that never started does not read as success.
  int status = -1;
};

DumpRun run_dumpdoc(const std::string& arguments) {
  DumpRun run;
  const std::string command = std::string(MORVA_DUMPDOC) + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  // This is a wait status and not the plain exit code, so the tests compare it only with 0.
  run.status = pclose(pipe);
  return run;
}

TEST(DumpdocTest, PrintsTheLeadingCommentFirstAndTheRootAfterIt) {
  const DumpRun run = run_dumpdoc(std::string(MORVA_TEST_DATA_DIR) + "/comment_first.html");
  ASSERT_EQ(run.status, 0);
  // Ids run from 0 to 12, hence 13 nodes and 13 as the next id. The leading comment takes 0, ahead
  // of the root.
  EXPECT_EQ(run.out,
            "root 1, 13 nodes, next_node_id 13\n"
            "0 #comment parent=- \"c\"\n"
            "1 <html> parent=- children=[2 5]\n"
            "  2 <head> parent=1 children=[3]\n"
            "    3 <title> parent=2 children=[4]\n"
            "      4 #text parent=3 \"Dump\"\n"
            "  5 <body> parent=1 children=[6 10 11 12]\n"
            "    6 <p> id=\"intro\" class=\"lead\" parent=5 children=[7 8]\n"
            "      7 #text parent=6 \"Hello, \"\n"
            "      8 <b> parent=6 children=[9]\n"
            "        9 #text parent=8 \"world\"\n"
            "    10 #text parent=5 \"\\n\"\n"
            "    11 #comment parent=5 \" inside \"\n"
            // The line break after the html end tag belongs to the body (HTML standard, "after after body").
            "    12 #text parent=5 \"\\n\"\n");
}

TEST(DumpdocTest, MissingPageFails) {
  EXPECT_NE(run_dumpdoc("/nonexistent/page.html").status, 0);
  // Without arguments there is no page to read, which must fail too.
  EXPECT_NE(run_dumpdoc("").status, 0);
}

}  // namespace
