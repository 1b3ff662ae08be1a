// The desktop file-open dialog through a stand-in for the dialog program: the arguments it is started with, the
// chosen paths read back, and cancelled or missing dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "morva-base/testing/temp_dir.h"
#include "platform/file_dialog/file_dialog.h"

namespace platform {
namespace {

using morva::base::testing::TempDir;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A dialog program that writes its arguments, one a line, beside itself and then runs `then`.
std::filesystem::path dialog_program(const TempDir& dir, const std::string& then) {
  const auto path = dir.write(
      "dialog", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n" + then + "\n");
  ::chmod(path.c_str(), 0700);
  return path;
}

TEST(FileDialog, ArgumentsNameTheFilterAndLeaveOutExtensionsThatAreNotPlain) {
  const OpenFileRequest request{{{"Accepted files", {"png", "JPG", "*", "a b", "x;rm -rf"}}}, true};
  const std::vector<std::string> expected{"--file-selection", "--multiple", "--separator=\x1e",
                                          "--file-filter=Accepted files | *.png *.JPG"};
  EXPECT_EQ(zenity_arguments(request), expected);
  // A filter with nothing plain left is not passed at all; one file asks for no separator.
  EXPECT_EQ(zenity_arguments({{{"Bad | name", {"../x"}}}, false}), std::vector<std::string>{"--file-selection"});
}

TEST(FileDialog, ChosenPathsComeBackAndCancellingOrAMissingProgramGivesNone) {
  const TempDir dir;
  const auto chooser = dialog_program(dir, "printf '/home/u/a b.png\\036/home/u/c.txt\\n'");
  auto dialog = desktop_file_open_dialog(chooser.string());
  const auto chosen = dialog->open({{{"Accepted files", {"png"}}}, true});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (std::vector<std::filesystem::path>{"/home/u/a b.png", "/home/u/c.txt"}));
  EXPECT_EQ(read_text(dir.path() / "args"),
            "--file-selection\n--multiple\n--separator=\x1e\n--file-filter=Accepted files | *.png\n");

  const auto single = desktop_file_open_dialog(dialog_program(dir, "echo /tmp/one.txt").string())->open({});
  EXPECT_EQ(single, (std::vector<std::filesystem::path>{"/tmp/one.txt"}));
  // With one file asked for, a name holding the separator's character is still the one path chosen.
  const auto odd = desktop_file_open_dialog(dialog_program(dir, "printf '/tmp/odd\\036name\\n'").string())->open({});
  EXPECT_EQ(odd, (std::vector<std::filesystem::path>{"/tmp/odd\x1ename"}));

  EXPECT_EQ(desktop_file_open_dialog(dialog_program(dir, "echo /tmp/x; exit 1").string())->open({}), std::nullopt)
      << "cancelled";
  EXPECT_EQ(desktop_file_open_dialog(dialog_program(dir, "exit 0").string())->open({}), std::nullopt)
      << "nothing chosen";
  EXPECT_EQ(desktop_file_open_dialog((dir.path() / "no-such-program").string())->open({}), std::nullopt);
}

TEST(FileDialog, TheSaveDialogOffersOnlyTheNameAndAsksBeforeOverwriting) {
  const TempDir dir;
  const auto chooser = dialog_program(dir, "echo '/home/u/report 2.txt'");
  const SaveFileRequest request{"Export", {{"Text", {"txt", "*"}}}, "/etc/../secret/report.txt"};
  EXPECT_EQ(desktop_file_open_dialog(chooser.string())->save(request), std::filesystem::path("/home/u/report 2.txt"));
  EXPECT_EQ(read_text(dir.path() / "args"),
            "--file-selection\n--save\n--confirm-overwrite\n--title=Export\n--filename=report.txt\n"
            "--file-filter=Text | *.txt\n");
  // A suggestion that names no file offers none.
  for (const char* suggestion : {"/tmp/", "..", ""}) {
    const auto args = zenity_arguments(SaveFileRequest{.suggested_name = suggestion});
    EXPECT_EQ(args, (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite"})) << suggestion;
  }
  EXPECT_EQ(desktop_file_open_dialog(dialog_program(dir, "exit 1").string())->save(request), std::nullopt)
      << "cancelled";
  EXPECT_EQ(desktop_file_open_dialog(dialog_program(dir, "exit 0").string())->save(request), std::nullopt)
      << "nothing chosen";
}

}  // namespace
}  // namespace platform
