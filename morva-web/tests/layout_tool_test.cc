/*
 * Runs the layout command-line tool as a separate process on small pages written to the temporary
 * directory, then checks its printed boxes and its exit status.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct ToolRun {
  std::string out;
  // The raw wait status from pclose, not the exit code: WEXITSTATUS extracts the code. It stays -1
  // when the pipe cannot be opened, so a check for 0 fails then too.
  int status = -1;
};

ToolRun run_layout(const std::string& arguments) {
  ToolRun run;
  // The shell splits this string, so a path in the arguments must not contain spaces. The tool's
  // error output is discarded and never reaches out.
  const std::string command = std::string(MORVA_LAYOUT) + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  run.status = pclose(pipe);
  return run;
}

std::string write_page(const std::string& name, const std::string& html) {
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
  // The temporary stream is closed at the end of this statement, so the content is written out
  // before the tool opens the file.
  std::ofstream(path) << html;
  return path.string();
}

TEST(LayoutToolTest, BoxesPrintEveryElementsBorderBoxWithItsPath) {
  const std::string page = write_page(
      "blocks.html",
      R"(<!doctype html><body style="margin:8px"><div style="height:50px"></div><div style="margin-top:20px;)"
      R"(height:30px"><p style="margin:0;width:100px;height:10px"></p></div></body>)");
  // The second div starts at 8 + 50 + 20 = 78. Body is 50 + 20 + 30 = 100 tall, and html adds the
  // two 8 px margins for 116. A path step gets an index only where siblings share a tag, as the
  // two divs do.
  const ToolRun run = run_layout("--boxes " + page);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            R"({"i":0,"tag":"html","path":"html","x":0.0,"y":0.0,"w":800.0,"h":116.0})" "\n"
            R"({"i":1,"tag":"head","path":"html>head","x":0.0,"y":0.0,"w":0.0,"h":0.0})" "\n"
            R"({"i":2,"tag":"body","path":"html>body","x":8.0,"y":8.0,"w":784.0,"h":100.0})" "\n"
            R"({"i":3,"tag":"div","path":"html>body>div:0","x":8.0,"y":8.0,"w":784.0,"h":50.0})" "\n"
            R"({"i":4,"tag":"div","path":"html>body>div:1","x":8.0,"y":78.0,"w":784.0,"h":30.0})" "\n"
            R"({"i":5,"tag":"p","path":"html>body>div:1>p","x":8.0,"y":78.0,"w":100.0,"h":10.0})" "\n");
}

TEST(LayoutToolTest, TheViewportWidthIsHeldAndBadArgumentsExitTwo) {
  const std::string page = write_page("narrow.html", "<body style=\"margin:0\"><div></div></body>");
  const ToolRun run = run_layout("--boxes --width 300 --height 200 " + page);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(R"("path":"html>body>div","x":0.0,"y":0.0,"w":300.0)"), std::string::npos) << run.out;
  EXPECT_EQ(WEXITSTATUS(run_layout("--width wide " + page).status), 2);
  EXPECT_EQ(WEXITSTATUS(run_layout("--width -5 " + page).status), 2);
  EXPECT_NE(run_layout("/nonexistent/page.html").status, 0);
}

}  // namespace
