/*
 * Gives processes of one user named stream sockets to talk over, with a check of who is at the
 * other end. A name is first turned into a path inside a private folder, and the path into a
 * socket address; servers then bind and listen there, while clients connect. Both sides end up
 * with a UserPipeStream, the server's coming from accept. System call failures come back as
 * Results carrying the errno text, and the calls that may block are retried when a signal
 * interrupts them.
 */
#include "platform/user_pipe/user_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "morva-base/private_files.h"

namespace platform {

namespace {

using morva::base::Error;
using morva::base::fail;
using morva::base::Result;
namespace fs = std::filesystem;

// The full file name is at most 11 + 64 + 5 = 80 bytes, counting the prefix and ".sock" that
// app_pipe_name adds. In /run/user/1000 that makes a path of 95 bytes, within the 107 a Linux
// socket address leaves for it.
constexpr std::size_t kLongestAppId = 64;

Error os_error(std::string message, int error) { return Error(std::move(message), Error(std::strerror(error))); }

void close_quietly(int fd) {
  if (fd >= 0) (void)::close(fd);
}

// $XDG_RUNTIME_DIR is the user's private runtime folder only when it is absolute, a real folder, this user's and
// closed to everyone else; anything else falls back.
bool usable_runtime_folder(const char* value) {
  if (value == nullptr || value[0] != '/') return false;
  struct stat info {};
  // lstat does not follow a link, so a symbolic link to a good folder fails the S_ISDIR test
  // below.
  if (::lstat(value, &info) != 0) return false;
  // The mask picks the group and other bits: 0700 leaves 0 and passes, 0750 leaves 0050 and is
  // refused.
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The terminating NUL needs a byte too. With Linux's 108-byte sun_path, 107 characters fit and
  // 108 are refused, rather than cut to a different path.
  if (text.size() >= sizeof address.sun_path) return fail("local socket path is too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

Result<int> new_socket() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(os_error("cannot create a local socket", errno));
  return fd;
}

// 0 on success, else the errno of the failed call.
int connect_to(int fd, const sockaddr_un& address) {
  while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// A socket file of this user (never a file or link of anyone else's) left at the path.
bool is_own_socket_file(const fs::path& path) {
  // The link itself is examined, not its target, because the caller goes on to unlink this very
  // path.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

// `bind_error` is the errno of a failed bind, which the caller may recover from; 0 for any other outcome.
Result<UserPipeListener> listen_at(const fs::path& path, const sockaddr_un& address, int& bind_error) {
  bind_error = 0;
  MORVA_TRY_ASSIGN(const int fd, new_socket());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Kept before close, which may change errno. The caller tells a taken name from other failures
    // by this value.
    bind_error = errno;
    close_quietly(fd);
    return fail(os_error("cannot bind " + path.string(), bind_error));
  }
  // The folder is closed to other users already; the socket itself is made the user's alone as well.
  struct stat info {};
  // The mode is set before listen: until then connects are refused, so nobody gets in under the
  // mode bind left. The lstat records which file was made.
  if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &info) != 0 || ::listen(fd, 16) != 0) {
    // Saved first, since both the close and the unlink below may overwrite errno.
    const int error = errno;
    close_quietly(fd);
    (void)::unlink(path.c_str());
    return fail(os_error("cannot listen on " + path.string(), error));
  }
  // From here the listener owns the descriptor and the file; device and inode let its destructor
  // recognise that file later.
  return UserPipeListener(fd, path, info.st_dev, info.st_ino);
}

}  // namespace

UserPipeStream::~UserPipeStream() { close_quietly(fd_); }

UserPipeStream& UserPipeStream::operator=(UserPipeStream&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    close_quietly(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Result<UserPipeStream> UserPipeStream::try_clone() const {
  // Close-on-exec is not carried over by a plain dup. A child program that inherited the copy
  // would keep the connection open after this process closed its handles.
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return fail(os_error("cannot duplicate the connection", errno));
  return UserPipeStream(copy);
}

Result<std::size_t> UserPipeStream::read(char* buffer, std::size_t size) const {
  while (true) {
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(os_error("read failed", errno));
  }
}

// Sends without blocking and lets poll do the waiting, so that the wait has a limit. The limit
// starts afresh whenever the socket has room again: with a stall of 1000 ms, a peer that makes
// room every 900 ms never fails the write, however long the whole takes. On failure part of the
// bytes may already have been sent, so the stream cannot simply be retried from the start.
Result<void> UserPipeStream::write_all(std::string_view bytes, std::chrono::milliseconds stall) const {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return fail(os_error("write failed", errno));
    // Reached when the send buffer is full. poll also wakes for an error or a hangup, which the
    // next send then reports.
    pollfd waiting{.fd = fd_, .events = POLLOUT, .revents = 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(stall.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return fail(os_error("write failed", errno));
    if (ready == 0) return fail("write failed: the peer read nothing for " + std::to_string(stall.count()) + " ms");
  }
  return {};
}

void UserPipeStream::shut_down() const {
  // The descriptor stays open and owned, so a thread blocked in read on it wakes up without the
  // number being reused under it.
  if (fd_ >= 0) (void)::shutdown(fd_, SHUT_RDWR);
}

// The source is left with -1, which makes its destructor return early and leave the socket file to
// the new owner.
UserPipeListener::UserPipeListener(UserPipeListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), device_(other.device_), inode_(other.inode_) {}

UserPipeListener::~UserPipeListener() {
  if (fd_ < 0) return;
  close_quietly(fd_);
  // Only the file this listener made: a later server may have taken the name over since.
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) {
    (void)::unlink(path_.c_str());
  }
}

Result<UserPipeStream> UserPipeListener::accept() const {
  while (true) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return UserPipeStream(fd);
    // ECONNABORTED means one client gave up before it was accepted; the listener is still good, so
    // the next one is awaited.
    if (errno != EINTR && errno != ECONNABORTED) return fail(os_error("accept failed", errno));
  }
}

Result<fs::path> user_pipe_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); usable_runtime_folder(runtime)) return fs::path(runtime);
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return fail("no temporary folder for local sockets: " + ec.message());
  // The user id keeps users apart in a shared temporary folder: user 1000 gets "morva-1000".
  return morva::base::open_private_folder(temp / ("morva-" + std::to_string(::geteuid())));
}

Result<fs::path> user_pipe_path(std::string_view name) {
  // A "/" could lead out of the private folder, and a NUL would end the path early in the socket
  // address.
  if (name.empty() || name.find('\0') != std::string_view::npos || name.find('/') != std::string_view::npos) {
    return fail("invalid local socket name");
  }
  // Checked before the folder is made: a name that can never fit needs no folder.
  if (name.size() >= sizeof(sockaddr_un{}.sun_path)) return fail("local socket name is too long");
  MORVA_TRY_ASSIGN(const fs::path folder, user_pipe_folder());
  fs::path path = folder / std::string(name);
  // Only the check matters here; the address is dropped and callers build it again from the path.
  // A short name can still fail in a long folder.
  MORVA_TRY(socket_address(path));
  return path;
}

// Binds first and looks into the name only if that fails with EADDRINUSE. A trial connect then
// tells a live server from a leftover file; a leftover is removed and the bind tried once more,
// with no third attempt.
Result<UserPipeListener> create_user_pipe(std::string_view name) {
  MORVA_TRY_ASSIGN(const fs::path path, user_pipe_path(name));
  MORVA_TRY_ASSIGN(const sockaddr_un address, socket_address(path));
  int bind_error = 0;
  Result<UserPipeListener> first = listen_at(path, address, bind_error);
  if (first || bind_error != EADDRINUSE) return first;
  // The name is taken: by a live server, or by the file a dead one left.
  MORVA_TRY_ASSIGN(const int probe, new_socket());
  const int refused = connect_to(probe, address);
  close_quietly(probe);
  if (refused == 0) return fail(os_error("address in use: a running server answers on " + path.string(), EADDRINUSE));
  // Linux also refuses a connect to a file that is not a socket, so refusal alone does not prove a
  // leftover. The file must be this user's socket before it is deleted; otherwise the first bind
  // error is returned.
  if (refused != ECONNREFUSED || !is_own_socket_file(path)) return first;
  (void)::unlink(path.c_str());
  return listen_at(path, address, bind_error);
}

Result<UserPipeStream> connect_user_pipe(std::string_view name) {
  MORVA_TRY_ASSIGN(const fs::path path, user_pipe_path(name));
  MORVA_TRY_ASSIGN(const sockaddr_un address, socket_address(path));
  MORVA_TRY_ASSIGN(const int fd, new_socket());
  // The stream takes the descriptor before the connect, so the failure return closes it.
  UserPipeStream stream(fd);
  if (const int error = connect_to(fd, address); error != 0) return fail(os_error("cannot connect to " + path.string(), error));
  return stream;
}

bool is_local_socket_app_id(std::string_view app_id) {
  // The two dot names pass the character test below, so they are refused here.
  if (app_id.empty() || app_id.size() > kLongestAppId || app_id == "." || app_id == "..") return false;
  for (const char c : app_id) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

Result<std::string> app_pipe_name(std::string_view app_id) {
  if (!is_local_socket_app_id(app_id)) return fail("invalid app id for a local socket");
  return "morva-zuno-" + std::string(app_id) + ".sock";
}

Result<UserPipeListener> bind_app_pipe(std::string_view app_id) {
  MORVA_TRY_ASSIGN(const std::string name, app_pipe_name(app_id));
  return create_user_pipe(name);
}

namespace {

Result<ucred> peer_credentials(const UserPipeStream& stream) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(stream.fd(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
    return fail(os_error("cannot read the peer's credentials", errno));
  }
  return credentials;
}

}  // namespace

Result<uid_t> kernel_peer_uid(const UserPipeStream& stream) {
  MORVA_TRY_ASSIGN(const ucred credentials, peer_credentials(stream));
  return credentials.uid;
}

// A failed lookup is passed on as an error, not as false, so callers can tell "another user" from
// "unknown".
Result<bool> peer_is_same_user(const UserPipeStream& stream, const PeerUidSource& source) {
  MORVA_TRY_ASSIGN(const uid_t uid, source(stream));
  return uid == ::geteuid();
}

std::optional<pid_t> peer_process_id(const UserPipeStream& stream) {
  const Result<ucred> credentials = peer_credentials(stream);
  // Linux reports 0 for a peer this process's pid namespace cannot see, and 0 names no process.
  if (!credentials || credentials->pid <= 0) return std::nullopt;
  return credentials->pid;
}

// Returns true on a hangup or socket error as well, so the read that follows may give 0 or fail. A
// zero or negative timeout just looks once; the clamp matters because poll takes a negative number
// as "wait forever".
Result<bool> wait_readable(const UserPipeStream& stream, std::chrono::milliseconds timeout) {
  pollfd entry{stream.fd(), POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(0, timeout.count())));
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return fail(os_error("cannot wait for the peer", errno));
  }
}

}  // namespace platform
