/*
 * Exercises local sockets meant for one user: where their folder lies, which names are accepted,
 * who may bind, and how the two ends check each other. Tests point XDG_RUNTIME_DIR at a temporary
 * folder, bind a listener there, connect by file name and then accept, all on one thread. The
 * environment has to be set before the first bind or connect, because the folder is found through
 * it.
 */
#include "platform/user_pipe/user_pipe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"

namespace platform {
namespace {

using morva::base::testing::ScopedEnv;
using morva::base::testing::TempDir;

// A private runtime folder for the test, as a session manager makes one.
struct RuntimeFolder {
  // `dir` has to stay declared before `env`, whose initialiser reads its path. Mode 0700 matters
  // too: a runtime folder open to others is passed over for a temporary one.
  RuntimeFolder() : env({{"XDG_RUNTIME_DIR", dir.path().string()}}) { ::chmod(dir.path().c_str(), 0700); }
  TempDir dir;
  ScopedEnv env;
};

mode_t mode_of(const std::filesystem::path& path) {
  // lstat describes the entry itself, so a symbolic link would not pass for the socket or folder
  // it points to. If the call fails, the zeroed struct gives mode 0.
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

TEST(UserPipeTest, ASocketOfTheUserAloneThatBothEndsCheck) {
  RuntimeFolder runtime;
  // The optional lets the test destroy the listener midway with reset(). It adds a level:
  // *listener is the Result, and (*listener)-> reaches the listener inside it.
  std::optional<morva::base::Result<UserPipeListener>> listener(bind_app_pipe("demo"));
  ASSERT_TRUE(*listener) << (*listener).error().one_line();
  const std::filesystem::path path = runtime.dir.path() / "morva-zuno-demo.sock";
  EXPECT_EQ((*listener)->path(), path);
  EXPECT_TRUE(S_ISSOCK(mode_of(path)));
  EXPECT_EQ(mode_of(path) & 0777, 0600u);

  // Connecting succeeds before accept() is called because the kernel queues the connection on a
  // listening socket, so no second thread is needed.
  auto client = connect_user_pipe("morva-zuno-demo.sock");
  ASSERT_TRUE(client) << client.error().one_line();
  auto server = (*listener)->accept();
  ASSERT_TRUE(server) << server.error().one_line();
  EXPECT_EQ(peer_is_same_user(*server), true);
  EXPECT_EQ(peer_is_same_user(*client), true) << "the client checks the server too";

  ASSERT_TRUE(client->write_all("hello\n"));
  char buffer[16] = {};
  auto got = server->read(buffer, sizeof buffer);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(buffer, *got), "hello\n");
  server->shut_down();
  got = client->read(buffer, sizeof buffer);
  // The fallback of 99 keeps a read error from passing as the 0 bytes of an ended stream.
  EXPECT_EQ(got.value_or(99), 0u) << "a shut-down connection reads as ended";

  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(path)) << "the listener takes its file with it";
}

TEST(UserPipeTest, ALiveServerKeepsItsNameAndADeadOnesNameIsTakenOver) {
  RuntimeFolder runtime;
  auto first = bind_app_pipe("demo");
  ASSERT_TRUE(first);
  auto second = bind_app_pipe("demo");
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().one_line().find("address in use"), std::string::npos) << second.error().one_line();
  // Coming after the refused bind, this shows that the second attempt did not remove or replace
  // the live server's file.
  ASSERT_TRUE(connect_user_pipe("morva-zuno-demo.sock")) << "the first still answers";

  // A server that died without removing its file: the socket file stays, nobody listens.
  const std::filesystem::path stale = runtime.dir.path() / "morva-zuno-stale.sock";
  // bind() creates the file, and closing the descriptor without unlinking leaves it behind with no
  // listener.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  auto reclaimed = bind_app_pipe("stale");
  ASSERT_TRUE(reclaimed) << reclaimed.error().one_line();
  EXPECT_TRUE(connect_user_pipe("morva-zuno-stale.sock"));

  // A plain file under the name is nobody's socket: left alone, and the bind fails.
  std::ofstream(runtime.dir.path() / "morva-zuno-file.sock") << "data";
  EXPECT_FALSE(bind_app_pipe("file"));
  EXPECT_TRUE(std::filesystem::is_regular_file(runtime.dir.path() / "morva-zuno-file.sock"));
}

TEST(UserPipeTest, NamesThatCannotBeAFileInTheFolderAreRefusedBeforeAnything) {
  RuntimeFolder runtime;
  static const std::string kLongest(64, 'a');
  // The explicit length 3 keeps the zero byte inside the string. The 200-character name is a legal
  // file name on Linux but does not fit in a socket address's sun_path.
  const std::string cases[] = {"", "a/b", std::string("a\0b", 3), "../x", std::string(200, 'n')};
  for (const std::string& name : cases) {
    auto listener = create_user_pipe(name);
    EXPECT_FALSE(listener) << name;
  }
  // The table holds views, so kLongest must outlive it. Its 64 characters are the longest id
  // accepted; 65 are refused below. The last entry is UTF-8 text with a letter outside ASCII.
  const std::pair<std::string_view, bool> app_ids[] = {
      {"demo", true},  {"com.vantrel.app-2_x", true}, {kLongest, true},
      {"", false},     {".", false},                  {"..", false},
      {"../x", false}, {"a b", false},                {"caf\xc3\xa9", false},
  };
  for (const auto& [id, ok] : app_ids) EXPECT_EQ(is_local_socket_app_id(id), ok) << id;
  EXPECT_FALSE(is_local_socket_app_id(std::string(65, 'a')));
  auto refused = bind_app_pipe("../x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().one_line(), "invalid app id for a local socket");
  EXPECT_TRUE(std::filesystem::is_empty(runtime.dir.path())) << "no file made";
}

TEST(UserPipeTest, AnOpenRuntimeFolderFallsBackToAPrivateTemporaryOne) {
  TempDir open_folder;
  ::chmod(open_folder.path().c_str(), 0755);
  TempDir temp;
  ScopedEnv env({{"XDG_RUNTIME_DIR", open_folder.path().string()}, {"TMPDIR", temp.path().string()}});
  auto folder = user_pipe_folder();
  ASSERT_TRUE(folder) << folder.error().one_line();
  // The effective user id in the name keeps users who share a temporary folder apart.
  EXPECT_EQ(*folder, temp.path() / ("morva-" + std::to_string(::geteuid())));
  EXPECT_EQ(mode_of(*folder) & 0777, 0700u);
  // TMPDIR still holds from `env`, so an unset variable leads to the same folder as an open one,
  // and this second call has to accept the folder the first one made.
  ScopedEnv unset({{"XDG_RUNTIME_DIR", std::nullopt}});
  EXPECT_EQ(user_pipe_folder().value_or(""), *folder);
}

TEST(UserPipeTest, ThePeerCheckFollowsTheCredentialSource) {
  RuntimeFolder runtime;
  auto listener = create_user_pipe("check.sock");
  ASSERT_TRUE(listener);
  auto client = connect_user_pipe("check.sock");
  ASSERT_TRUE(client);
  // Both ends belong to this process, so the real credentials would always match. A made-up id of
  // one more gives false, while a failing source must come back as an error, not as "another
  // user".
  const PeerUidSource other = [](const UserPipeStream&) -> morva::base::Result<uid_t> { return ::geteuid() + 1; };
  const PeerUidSource broken = [](const UserPipeStream&) -> morva::base::Result<uid_t> {
    return morva::base::fail("no credentials");
  };
  EXPECT_EQ(peer_is_same_user(*client, other), false);
  auto failed = peer_is_same_user(*client, broken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().one_line(), "no credentials");
}

TEST(UserPipeTest, AWriteToAPeerThatNeverReadsGivesUp) {
  RuntimeFolder runtime;
  auto listener = create_user_pipe("stall.sock");
  ASSERT_TRUE(listener);
  auto client = connect_user_pipe("stall.sock");
  ASSERT_TRUE(client);
  auto server = listener->accept();
  ASSERT_TRUE(server);
  // 16 MiB is meant to exceed what the socket buffers take, so the write stalls while the client
  // stays open and unread.
  const std::string block(16 * 1024 * 1024, 'x');
  auto written = server->write_all(block, std::chrono::milliseconds(100));
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().one_line().find("read nothing for 100 ms"), std::string::npos) << written.error().one_line();
}

}  // namespace
}  // namespace platform
