// The native Edit commands on the page: cut, copy, paste and select all, as the window's menu asks for them.
#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-scene/input/web_input.h"
#include "morva-scene/page/input/form_edits.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {
namespace {

void write_clipboard(zog::text::Clipboard& clipboard, const std::string& text, std::string_view what) {
  if (const auto written = clipboard.write_text(text); !written) {
    base::logger("web-input").warn("{} to the clipboard failed: {}", what, written.error().one_line());
  }
}

}  // namespace

bool WebInput::edit_command(const WebInputFrame& frame, EditCommandKind kind, bool page_runtime) {
  if (frame.page == nullptr) return false;
  PageInput& input = frame.page->input();
  const std::optional<std::string> control = focused_text_control_id(input);
  zog::text::Clipboard& clipboard = host_.clipboard();
  // The clipboard event goes to the focused node, else to the control being edited.
  const std::string target = focused_web_node_id(input).value_or(control.value_or(key_target(frame)));

  switch (kind) {
    case EditCommandKind::Cut: {
      if (!page_runtime || !control) return false;
      const std::string text = selected_text_in_focused_control(input).value_or("");
      // The clipboard takes the text, and the control loses it, only after the page's "cut" listeners ran
      // without canceling the cut.
      host_.eval_in_page(page_clipboard_mirror_script(text));
      queue_cut_event(input, target, text, text, control, clipboard);
      break;
    }
    case EditCommandKind::Copy: {
      const std::string text =
          control ? selected_text_in_focused_control(input).value_or("") : document_selection_text(frame);
      if (!control && text.empty()) return false;
      if (page_runtime) {
        // The clipboard takes the text only after the page's "copy" listeners ran without canceling the copy.
        host_.eval_in_page(page_clipboard_mirror_script(text));
        queue_copy_event(input, target, text, text, clipboard);
      } else if (!text.empty()) {
        write_clipboard(clipboard, text, "copy");
      }
      break;
    }
    case EditCommandKind::Paste: {
      if (!page_runtime || !control) return false;
      const base::Result<std::string> read = clipboard.read_text();
      if (!read) return false;
      const std::string text = zog::text::normalize_newlines(*read);
      if (text.empty()) return false;
      host_.eval_in_page(page_clipboard_mirror_script(text));
      // The text goes in only after the page's "paste" listeners ran without canceling the paste.
      queue_paste_event(input, target, text, control, text);
      break;
    }
    case EditCommandKind::SelectAll:
      if (!page_runtime || !control) return false;
      if (!dispatch_form_key(input, *control, EditCommand::SelectAll, false, false)) return false;
      break;
  }
  flush_web_input(frame, "native-edit", std::nullopt);
  host_.reset_caret_blink();
  host_.request_frame();
  return true;
}

}  // namespace morva::scene
