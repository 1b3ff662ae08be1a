// A drag source of the X drag-and-drop protocol for tests, as another program's would be: it owns the drag's
// selection with data by type, sends enter, position, leave and drop to a target window (through its proxy when
// the window names one), answers the target's requests for the data and records what the target answers.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <string>

namespace platform::testing {

class XdndSource {
 public:
  // Opens a connection of its own to the display DISPLAY names.
  XdndSource();
  ~XdndSource();
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  [[nodiscard]] bool ok() const { return display_ != nullptr; }
  [[nodiscard]] Display* display() const { return display_; }

  // The data offered by type (atom names such as "text/uri-list"); takes the drag selection.
  void offer(std::map<std::string, std::string> data);
  // The pointer at root point (x, y) over `target`: enter first, then a position with the proposed action
  // ("XdndActionCopy" unless given).
  void move(Window target, int root_x, int root_y, const char* action = "XdndActionCopy");
  void leave();
  void drop();
  // Handles the source's pending events: the target's data requests, its status and finished messages.
  void pump();
  // A protocol message of `type` (an atom name) sent to `to` about `window`, naming `from` as its source, as any
  // program may send one.
  void send_message(Window to, Window window, const char* type, Window from, long l1 = 0, long l2 = 0, long l3 = 0,
                    long l4 = 0);

  struct StatusReply {
    bool accepts = false;
    std::string action;  // the atom's name, "" for None
  };
  std::optional<StatusReply> last_status;
  int statuses = 0;
  struct FinishedReply {
    bool accepted = false;
    std::string action;
  };
  std::optional<FinishedReply> finished;
  int data_requests = 0;

 private:
  [[nodiscard]] std::string atom_name(Atom atom) const;
  void send(const char* type, long l1, long l2, long l3, long l4);

  Display* display_ = nullptr;
  Window window_ = 0;
  Window target_ = 0;
  Window destination_ = 0;
  std::map<std::string, std::string> data_;
};

}  // namespace platform::testing
