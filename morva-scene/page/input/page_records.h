// The records a page's input shares with its script runtime and the window: the page's documents, and where the
// page's own links moved it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-web/dom/dirty_set.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/paint/paint_table.h"

namespace morva::scene {

// The documents a page's input and its script runtime share, handed over together.
struct SharedDocuments {
  base::SharedCell<web::ViewDocument> document;
  base::SharedCell<web::FormControlStates> form_controls;
  base::SharedCell<web::PaintTable> paint;
  base::SharedCell<web::DirtySet> dirty;
};

// Where the page is and how it got there, as far as its own links moved it without a load.
struct PageNavigationState {
  // A navigation a link asked for, performed by whoever drives the page: the text as written (not resolved).
  struct PendingNavigation {
    enum class Kind : std::uint8_t { Assign = 0, Replace = 1, Reload = 2 };
    std::string url;
    Kind kind = Kind::Assign;

    friend bool operator==(const PendingNavigation&, const PendingNavigation&) = default;
  };

  std::string url;
  std::vector<std::string> history;  // the entries, the current one last
  std::vector<PendingNavigation> pending;
};

}  // namespace morva::scene
