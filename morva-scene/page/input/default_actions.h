// What input queues behind its events, applied once they are dispatched unless a listener prevented them: the
// keyboard's edit commands, the clipboard's cut and paste, and the activations of checkboxes and radio buttons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-web/dom/node_id.h"

namespace zog::text {
class Clipboard;
}

namespace morva::scene {

// An edit command of a text control's keyboard default action.
enum class EditCommand : std::uint8_t {
  DeleteBackward = 0,
  DeleteForward = 1,
  MoveLeft = 2,
  MoveRight = 3,
  MoveUp = 4,
  MoveDown = 5,
  LineStart = 6,
  LineEnd = 7,
  DocumentStart = 8,
  DocumentEnd = 9,
  Enter = 10,
  Space = 11,
  SelectAll = 12,
  None = 13,
  Undo = 14,
  Redo = 15,
};

// The default action queued behind one key press, applied after its keydown unless a listener prevented it.
struct KeyboardDefaultAction {
  enum class Kind : std::uint8_t { Navigate = 0, NavigateBackward = 1, Edit = 2 };
  std::optional<std::size_t> visual_target;  // a byte offset into the control's value
  std::string target;
  std::string text;  // what the key typed, control characters removed
  bool shift = false;
  bool word = false;
  Kind kind = Kind::Edit;
  EditCommand command = EditCommand::None;

  friend bool operator==(const KeyboardDefaultAction&, const KeyboardDefaultAction&) = default;
};

// What a cut does after its "cut" event unless a listener canceled it: `text` goes to the clipboard and, once the
// clipboard holds it, the selection of `control` is deleted. A canceled cut leaves the control as it was and
// writes only what its listeners put on the event's `clipboardData`.
struct CutDefaultAction {
  std::string target;                  // the event's target
  std::string text;                    // what goes to the clipboard; a cut of nothing writes nothing
  std::optional<std::string> control;  // none when nothing is deleted
  zog::text::Clipboard* clipboard = nullptr;
};

// What a paste does after its "paste" event unless a listener canceled it: `text` replaces the selection of
// `control`.
struct PasteDefaultAction {
  std::string target;                  // the event's target
  std::optional<std::string> control;  // none when nothing is inserted
  std::string text;
};

// A checkbox or radio activation whose click is still to be dispatched: what its click changed, so that a
// prevented click can undo it and drop the records queued behind it.
struct PendingActivation {
  std::uint64_t id = 0;
  std::vector<std::pair<web::NodeId, bool>> checkedness_before;
  std::uint32_t records = 0;  // queued records that carry it
  bool canceled = false;
};

}  // namespace morva::scene
