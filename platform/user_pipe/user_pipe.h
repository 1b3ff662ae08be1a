// Local endpoints only processes of the same OS user may use: Unix stream sockets in a folder only this user can
// enter ($XDG_RUNTIME_DIR when it is usable, else a 0700 folder of this user in the system's temporary folder), each
// socket made 0600 right after it is bound. A name whose socket is left behind by a dead server is taken over; one
// a live server answers on is refused. The peer check reads the credentials the kernel fixed at connect time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "morva-base/error.h"

namespace platform {

// One end of a connection; owns its descriptor.
class UserPipeStream {
 public:
  explicit UserPipeStream(int fd) : fd_(fd) {}
  ~UserPipeStream();
  UserPipeStream(UserPipeStream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UserPipeStream& operator=(UserPipeStream&& other) noexcept;
  UserPipeStream(const UserPipeStream&) = delete;
  UserPipeStream& operator=(const UserPipeStream&) = delete;

  [[nodiscard]] int fd() const { return fd_; }
  // A second handle of the same connection (the receiving and the sending half live apart).
  [[nodiscard]] morva::base::Result<UserPipeStream> try_clone() const;
  // Up to `size` bytes; 0 at end of input.
  [[nodiscard]] morva::base::Result<std::size_t> read(char* buffer, std::size_t size) const;
  // All of `bytes`, failing when the peer takes none of them for `stall` (a peer that never reads cannot hold the
  // writer forever). Never raises SIGPIPE.
  [[nodiscard]] morva::base::Result<void> write_all(std::string_view bytes,
                                                    std::chrono::milliseconds stall = std::chrono::hours(24)) const;
  // Ends the connection in both directions for every handle of it: a reader of the other half sees end of input.
  void shut_down() const;

 private:
  int fd_ = -1;
};

// A bound, listening socket. Dropping it removes its file, when the file is still this socket.
class UserPipeListener {
 public:
  UserPipeListener(int fd, std::filesystem::path path, dev_t device, ino_t inode)
      : fd_(fd), path_(std::move(path)), device_(device), inode_(inode) {}
  ~UserPipeListener();
  UserPipeListener(UserPipeListener&& other) noexcept;
  UserPipeListener& operator=(UserPipeListener&&) = delete;
  UserPipeListener(const UserPipeListener&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The next connection; blocks.
  [[nodiscard]] morva::base::Result<UserPipeStream> accept() const;

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// The folder the sockets live in: $XDG_RUNTIME_DIR when it is an absolute folder of this user with mode 0700,
// else "morva-{uid}" in the system's temporary folder, made private.
[[nodiscard]] morva::base::Result<std::filesystem::path> user_pipe_folder();
// The socket path of `name`: refused before any system call when the name is empty, holds NUL or "/", or makes
// a path past what a socket address holds.
[[nodiscard]] morva::base::Result<std::filesystem::path> user_pipe_path(std::string_view name);

// Listens on `name`, taking over a name no live server answers on; "address in use" when one does.
[[nodiscard]] morva::base::Result<UserPipeListener> create_user_pipe(std::string_view name);
[[nodiscard]] morva::base::Result<UserPipeStream> connect_user_pipe(std::string_view name);

// App ids become file names: [A-Za-z0-9._-]{1,64}, neither "." nor "..".
[[nodiscard]] bool is_local_socket_app_id(std::string_view app_id);
// "morva-zuno-{appId}.sock"; "invalid app id for a local socket" for an id that cannot be a file name.
[[nodiscard]] morva::base::Result<std::string> app_pipe_name(std::string_view app_id);
[[nodiscard]] morva::base::Result<UserPipeListener> bind_app_pipe(std::string_view app_id);

// Where the peer's user id comes from: the kernel's record of the connection unless a test puts one of its own.
using PeerUidSource = std::function<morva::base::Result<uid_t>(const UserPipeStream&)>;
[[nodiscard]] morva::base::Result<uid_t> kernel_peer_uid(const UserPipeStream& stream);
// Whether the process at the other end runs as this process's effective user; an error when that cannot be read.
[[nodiscard]] morva::base::Result<bool> peer_is_same_user(const UserPipeStream& stream,
                                                          const PeerUidSource& source = kernel_peer_uid);

// The process id the kernel recorded for the peer at connect time; none when it cannot be read.
[[nodiscard]] std::optional<pid_t> peer_process_id(const UserPipeStream& stream);
// Whether a byte (or the end of input) can be read within `timeout`; an error when the wait fails.
[[nodiscard]] morva::base::Result<bool> wait_readable(const UserPipeStream& stream, std::chrono::milliseconds timeout);

}  // namespace platform
