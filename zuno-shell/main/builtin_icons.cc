// The SVG icons built into the program: the toolbar and interface icons (outline drawings in the current
// colour, or white), a landscape illustration, an animated weather sprite and the file-type icons. Design
// data, kept as the documents are.
#include "zuno-shell/main/builtin_icons.h"

#include <array>
#include <string>

#include "morva-base/utf8.h"

namespace zuno::shell {

namespace {

// One table entry, made of two views onto string literals. The literals live as long as the
// program, so views handed out by the lookups stay valid and nothing has to be freed. The table's
// size is written out as 86: a further entry without a larger number does not compile, while a
// number larger than the entries leaves blank ones at the end, which builtin_icon_count would
// still count.
struct BuiltinIcon {
  // The lookup key: a bare file name with its extension and no folder. Names must be unique,
  // because the search stops at the first match and a second entry of the same name could not be
  // reached. Spelling counts exactly: the white check mark is "check_white.svg" with an
  // underscore, while the other white variants use a hyphen, as in "pause-white.svg", so asking
  // for "check-white.svg" finds nothing.
  std::string_view name;
  // The whole SVG document as text. The raw literals need their "svg" delimiter because drawings
  // contain a closing bracket followed by a quote, as in rotate(45 12 12)", which would end a
  // plain raw string early. The text must begin right after the opening bracket: a line break
  // there would become part of the document, and the XML declaration that opens "landscape.svg" is
  // allowed only at the very start. Sizes are not uniform: the landscape is measured in
  // millimetres, and the weather sprite has a viewBox but no width or height.
  std::string_view svg;
};

// Searched in this order: toolbar, interface, illustration, sprite, file types.
constexpr std::array<BuiltinIcon, 86> kIcons = {{
    {"toolbar-panel-left.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="18" viewBox="0 0 18 18" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><rect x="2.25" y="2.25" width="13.5" height="13.5" rx="2"/><path d="M6.75 2.25v13.5"/></svg>)svg"},
    {"toolbar-layout-grid.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="18" viewBox="0 0 18 18" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><rect x="2.25" y="2.25" width="5.25" height="5.25" rx="1"/><rect x="10.5" y="2.25" width="5.25" height="5.25" rx="1"/><rect x="2.25" y="10.5" width="5.25" height="5.25" rx="1"/><rect x="10.5" y="10.5" width="5.25" height="5.25" rx="1"/></svg>)svg"},
    {"toolbar-arrow-left.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="18" viewBox="0 0 18 18" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M14.25 9H3.75"/><path d="M8.25 4.5 3.75 9l4.5 4.5"/></svg>)svg"},
    {"toolbar-arrow-right.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="18" viewBox="0 0 18 18" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M3.75 9h10.5"/><path d="M9.75 4.5 14.25 9l-4.5 4.5"/></svg>)svg"},
    {"toolbar-refresh.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="18" viewBox="0 0 18 18" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M15 9a6 6 0 1 1-1.76-4.24"/><path d="M15 2.25V6h-3.75"/></svg>)svg"},
    {"toolbar-message-circle.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="18" viewBox="0 0 18 18" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M15.75 8.63a6.75 6.75 0 0 1-9.9 5.97L2.25 15.75l1.15-3.6a6.75 6.75 0 1 1 12.35-3.52z"/></svg>)svg"},
    {"toolbar-inspection-panel.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="18" viewBox="0 0 18 18" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><rect x="2.25" y="2.25" width="13.5" height="13.5" rx="2"/><path d="M2.25 11.25h13.5"/><path d="M5.25 13.5h3"/></svg>)svg"},
    {"toolbar-loader.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="18" viewBox="0 0 18 18" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M9 1.5v3"/><path d="M9 13.5v3"/><path d="M3.7 3.7l2.1 2.1"/><path d="M12.2 12.2l2.1 2.1"/><path d="M1.5 9h3"/><path d="M13.5 9h3"/><path d="M3.7 14.3l2.1-2.1"/><path d="M12.2 5.8l2.1-2.1"/></svg>)svg"},
    {"arrow-left.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M19 12H5"/><path d="M12 19l-7-7 7-7"/></svg>)svg"},
    {"arrow-right.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M5 12h14"/><path d="M12 5l7 7-7 7"/></svg>)svg"},
    {"bookmark.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M19 21l-7-5-7 5V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2z"/></svg>)svg"},
    {"calendar.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="4" width="18" height="18" rx="2"/><path d="M16 2v4"/><path d="M8 2v4"/><path d="M3 10h18"/></svg>)svg"},
    {"check.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M20 6 9 17l-5-5"/></svg>)svg"},
    {"check_white.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="white" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M20 6 9 17l-5-5"/></svg>)svg"},
    {"chevron-down.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M6 9l6 6 6-6"/></svg>)svg"},
    {"chevron-left.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M15 18l-6-6 6-6"/></svg>)svg"},
    {"chevron-right.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M9 18l6-6-6-6"/></svg>)svg"},
    {"chevron-up.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M18 15l-6-6-6 6"/></svg>)svg"},
    {"circle-x.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="10"/><path d="M15 9l-6 6"/><path d="M9 9l6 6"/></svg>)svg"},
    {"clock.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="10"/><path d="M12 6v6l4 2"/></svg>)svg"},
    {"file.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z"/><path d="M14 2v6h6"/></svg>)svg"},
    {"home.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M3 10l9-7 9 7v10a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/><path d="M9 22V12h6v10"/></svg>)svg"},
    {"image.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="18" height="18" rx="2"/><circle cx="9" cy="9" r="2"/><path d="M21 15l-5-5L5 21"/></svg>)svg"},
    {"inspection-panel.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="18" height="18" rx="2"/><path d="M3 15h18"/><path d="M7 18h4"/></svg>)svg"},
    {"layout-grid.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="7" height="7" rx="1"/><rect x="14" y="3" width="7" height="7" rx="1"/><rect x="3" y="14" width="7" height="7" rx="1"/><rect x="14" y="14" width="7" height="7" rx="1"/></svg>)svg"},
    {"loader.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M12 2v4"/><path d="M12 18v4"/><path d="M4.9 4.9l2.9 2.9"/><path d="M16.2 16.2l2.9 2.9"/><path d="M2 12h4"/><path d="M18 12h4"/><path d="M4.9 19.1l2.9-2.9"/><path d="M16.2 7.8l2.9-2.9"/></svg>)svg"},
    {"message-circle-more.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M21 11.5a8.4 8.4 0 0 1-12.3 7.5L3 21l2-5.7A8.5 8.5 0 1 1 21 11.5z"/><path d="M8 12h.01"/><path d="M12 12h.01"/><path d="M16 12h.01"/></svg>)svg"},
    {"message-circle.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M21 11.5a8.4 8.4 0 0 1-12.3 7.5L3 21l2-5.7A8.5 8.5 0 1 1 21 11.5z"/></svg>)svg"},
    {"panel-left-white.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="white" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="18" height="18" rx="2"/><path d="M9 3v18"/></svg>)svg"},
    {"panel-left.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="18" height="18" rx="2"/><path d="M9 3v18"/></svg>)svg"},
    {"pause-white.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="white" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="6" y="4" width="4" height="16" rx="1"/><rect x="14" y="4" width="4" height="16" rx="1"/></svg>)svg"},
    {"pause.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="6" y="4" width="4" height="16" rx="1"/><rect x="14" y="4" width="4" height="16" rx="1"/></svg>)svg"},
    {"play-white.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="white" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M7 4l13 8-13 8z"/></svg>)svg"},
    {"play.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M7 4l13 8-13 8z"/></svg>)svg"},
    {"plus.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M12 5v14"/><path d="M5 12h14"/></svg>)svg"},
    {"refresh.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M21 12a9 9 0 1 1-2.64-6.36"/><path d="M21 3v6h-6"/></svg>)svg"},
    {"search.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="11" cy="11" r="8"/><path d="M21 21l-4.35-4.35"/></svg>)svg"},
    {"send.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M22 2 11 13"/><path d="M22 2 15 22l-4-9-9-4z"/></svg>)svg"},
    {"settings.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="3"/><path d="M12 2v3"/><path d="M12 19v3"/><path d="M4.9 4.9l2.1 2.1"/><path d="M17 17l2.1 2.1"/><path d="M2 12h3"/><path d="M19 12h3"/><path d="M4.9 19.1 7 17"/><path d="M17 7l2.1-2.1"/><circle cx="12" cy="12" r="7"/></svg>)svg"},
    {"share.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="18" cy="5" r="3"/><circle cx="6" cy="12" r="3"/><circle cx="18" cy="19" r="3"/><path d="M8.6 13.5l6.8 4"/><path d="M15.4 6.5l-6.8 4"/></svg>)svg"},
    {"square-mouse-pointer.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M21 11V5a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h6"/><path d="M13 13l9 3-4 2-2 4z"/></svg>)svg"},
    {"square-terminal.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="18" height="18" rx="2"/><path d="M7 11l2-2-2-2"/><path d="M11 13h4"/></svg>)svg"},
    {"square-white.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="white" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="18" height="18" rx="2"/></svg>)svg"},
    {"square.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="18" height="18" rx="2"/></svg>)svg"},
    {"tabs.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="7" width="18" height="14" rx="2"/><path d="M3 11h18"/><path d="M7 7V4h6v3"/></svg>)svg"},
    {"upload.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"/><path d="M17 8l-5-5-5 5"/><path d="M12 3v12"/></svg>)svg"},
    {"view.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/></svg>)svg"},
    {"volume-x-white.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="white" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M11 5 6 9H2v6h4l5 4z"/><path d="M22 9l-6 6"/><path d="M16 9l6 6"/></svg>)svg"},
    {"volume-x.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M11 5 6 9H2v6h4l5 4z"/><path d="M22 9l-6 6"/><path d="M16 9l6 6"/></svg>)svg"},
    {"x.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M18 6 6 18"/><path d="M6 6l12 12"/></svg>)svg"},
    {"folder-open.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M6 14l1.5-3A2 2 0 0 1 9.3 10H20a2 2 0 0 1 1.9 2.5l-1.5 6A2 2 0 0 1 18.4 20H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4l2 3h8a2 2 0 0 1 2 2v2"/></svg>)svg"},
    {"new-file.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z"/><path d="M14 2v6h6"/><path d="M12 12v6"/><path d="M9 15h6"/></svg>)svg"},
    {"new-folder.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M20 20a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2h-8l-2-3H4a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2z"/><path d="M12 10v6"/><path d="M9 13h6"/></svg>)svg"},
    {"landscape.svg",
     R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="1323.2mm" height="1323.2mm" viewBox="0 0 1323.2 1323.2"><defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#7ec8f2"/><stop offset="1" stop-color="#d9f0fb"/></linearGradient></defs><rect width="1323.2" height="1323.2" fill="url(#sky)"/><circle cx="1010" cy="280" r="120" fill="#ffd54a"/><path d="M0 900 L330 470 L560 760 L820 380 L1323.2 940 V1323.2 H0 Z" fill="#6d8aa6"/><path d="M820 380 L900 470 L860 500 L790 470 Z" fill="#ffffff"/><path d="M0 1040 C300 920 620 1120 900 1000 C1080 930 1220 980 1323.2 1010 V1323.2 H0 Z" fill="#4f9d4a"/><path d="M0 1180 C360 1100 760 1250 1323.2 1150 V1323.2 H0 Z" fill="#3b7d37"/></svg>)svg"},
    {"weather-animated-icons.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 320 64"><defs><symbol id="sunny" viewBox="0 0 64 64"><g stroke="#f5a623" stroke-width="3" stroke-linecap="round"><path d="M32 6v8" transform="rotate(0 32 32)"/><path d="M32 6v8" transform="rotate(45 32 32)"/><path d="M32 6v8" transform="rotate(90 32 32)"/><path d="M32 6v8" transform="rotate(135 32 32)"/><path d="M32 6v8" transform="rotate(180 32 32)"/><path d="M32 6v8" transform="rotate(225 32 32)"/><path d="M32 6v8" transform="rotate(270 32 32)"/><path d="M32 6v8" transform="rotate(315 32 32)"/><animateTransform attributeName="transform" type="rotate" from="0 32 32" to="360 32 32" dur="12s" repeatCount="indefinite"/></g><circle cx="32" cy="32" r="11" fill="#f5c623"/></symbol><symbol id="cloudy" viewBox="0 0 64 64"><path d="M20 44h26a9 9 0 0 0 0-18 13 13 0 0 0-25 3 8 8 0 0 0-1 15z" fill="#b8c4cf"><animateTransform attributeName="transform" type="translate" values="-2 0;2 0;-2 0" dur="6s" repeatCount="indefinite"/></path></symbol><symbol id="rainy" viewBox="0 0 64 64"><path d="M20 36h26a9 9 0 0 0 0-18 13 13 0 0 0-25 3 8 8 0 0 0-1 15z" fill="#8a9aa8"/><g stroke="#3d8fd6" stroke-width="3" stroke-linecap="round"><path d="M24 42l-3 8"/><path d="M34 42l-3 8"/><path d="M44 42l-3 8"/><animate attributeName="opacity" values="1;0.2;1" dur="1s" repeatCount="indefinite"/></g></symbol><symbol id="snowy" viewBox="0 0 64 64"><path d="M20 36h26a9 9 0 0 0 0-18 13 13 0 0 0-25 3 8 8 0 0 0-1 15z" fill="#a9b6c2"/><g fill="#ffffff" stroke="#9fc3e6"><circle cx="24" cy="46" r="2.5"/><circle cx="34" cy="50" r="2.5"/><circle cx="44" cy="46" r="2.5"/><animateTransform attributeName="transform" type="translate" values="0 -2;0 3;0 -2" dur="3s" repeatCount="indefinite"/></g></symbol><symbol id="stormy" viewBox="0 0 64 64"><path d="M20 34h26a9 9 0 0 0 0-18 13 13 0 0 0-25 3 8 8 0 0 0-1 15z" fill="#6c7a86"/><path d="M34 36l-8 12h7l-4 10 11-14h-7l4-8z" fill="#f5c623"><animate attributeName="opacity" values="1;0;1;1" dur="2s" repeatCount="indefinite"/></path></symbol></defs><use href="#sunny" x="0" y="0" width="64" height="64"/><use href="#cloudy" x="64" y="0" width="64" height="64"/><use href="#rainy" x="128" y="0" width="64" height="64"/><use href="#snowy" x="192" y="0" width="64" height="64"/><use href="#stormy" x="256" y="0" width="64" height="64"/></svg>)svg"},
    {"file-generic.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M6 2h8l6 6v12a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2z" fill="#90a4ae"/><path d="M14 2v6h6z" fill="#ffffff" fill-opacity="0.5"/><path d="M8 13h8M8 16h8M8 19h5" stroke="#ffffff" stroke-width="1.5"/></svg>)svg"},
    {"bash.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#2e3436"/><text x="12" y="15.5" font-family="sans-serif" font-size="10" font-weight="700" text-anchor="middle" fill="#8ae234">$_</text></svg>)svg"},
    {"c.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#283593"/><text x="12" y="15.5" font-family="sans-serif" font-size="12" font-weight="700" text-anchor="middle" fill="#ffffff">C</text></svg>)svg"},
    {"cplusplus.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#00599c"/><text x="12" y="15.5" font-family="sans-serif" font-size="8" font-weight="700" text-anchor="middle" fill="#ffffff">C++</text></svg>)svg"},
    {"csharp.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#68217a"/><text x="12" y="15.5" font-family="sans-serif" font-size="10" font-weight="700" text-anchor="middle" fill="#ffffff">C#</text></svg>)svg"},
    {"css.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#1572b6"/><text x="12" y="15.5" font-family="sans-serif" font-size="7" font-weight="700" text-anchor="middle" fill="#ffffff">CSS</text></svg>)svg"},
    {"docker.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M2 12h18c1 0 2-1 2.5-2 .5 4-3 10-11 10C6 20 2.5 17 2 12z" fill="#2496ed"/><rect x="4" y="8.5" width="2.6" height="2.6" fill="#2496ed"/><rect x="7" y="8.5" width="2.6" height="2.6" fill="#2496ed"/><rect x="10" y="8.5" width="2.6" height="2.6" fill="#2496ed"/><rect x="13" y="8.5" width="2.6" height="2.6" fill="#2496ed"/><rect x="7" y="5.5" width="2.6" height="2.6" fill="#2496ed"/><rect x="10" y="5.5" width="2.6" height="2.6" fill="#2496ed"/><rect x="13" y="5.5" width="2.6" height="2.6" fill="#2496ed"/><rect x="13" y="2.5" width="2.6" height="2.6" fill="#2496ed"/></svg>)svg"},
    {"elixir.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M12 1C8 6 5 11 5 15a7 7 0 0 0 14 0c0-4-3-9-7-14z" fill="#6e4a7e"/></svg>)svg"},
    {"git.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="4" y="4" width="16" height="16" rx="3" transform="rotate(45 12 12)" fill="#f05032"/><path d="M9 8l6 6M12 11v5" stroke="#ffffff" stroke-width="1.6"/><circle cx="12" cy="16.5" r="1.6" fill="#ffffff"/><circle cx="15" cy="14" r="1.6" fill="#ffffff"/></svg>)svg"},
    {"go.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#00add8"/><text x="12" y="15.5" font-family="sans-serif" font-size="9" font-weight="700" text-anchor="middle" fill="#ffffff">GO</text></svg>)svg"},
    {"haskell.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M2 20l5-8-5-8h3.5l5 8-5 8z" fill="#453a62"/><path d="M7.5 20l5-8-5-8H11l10 16h-3.5l-3-5-3 5z" fill="#5e5086"/><path d="M16 9.5h6V12h-4.5zM17.5 13.5H22V16h-3z" fill="#8f4e8b"/></svg>)svg"},
    {"html.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#e34f26"/><text x="12" y="15.5" font-family="sans-serif" font-size="8" font-weight="700" text-anchor="middle" fill="#ffffff">&lt;/&gt;</text></svg>)svg"},
    {"java.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M5 13h12v4a4 4 0 0 1-4 4H9a4 4 0 0 1-4-4z" fill="#5382a1"/><path d="M17 14h1.5a2 2 0 0 1 0 4H17" fill="none" stroke="#5382a1" stroke-width="1.5"/><path d="M10 3c2 2-2 3 0 6M13 4c2 2-2 3 0 5" fill="none" stroke="#f89820" stroke-width="1.5" stroke-linecap="round"/></svg>)svg"},
    {"javascript.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#f7df1e"/><text x="12" y="15.5" font-family="sans-serif" font-size="10" font-weight="700" text-anchor="middle" fill="#222222">JS</text></svg>)svg"},
    {"json.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#cb8a00"/><text x="12" y="15.5" font-family="sans-serif" font-size="9" font-weight="700" text-anchor="middle" fill="#ffffff">{ }</text></svg>)svg"},
    {"kotlin.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M3 3h18L12 12l9 9H3z" fill="#7f52ff"/></svg>)svg"},
    {"lock.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="4" y="10" width="16" height="12" rx="2" fill="#8d6e63"/><path d="M8 10V7a4 4 0 0 1 8 0v3" fill="none" stroke="#8d6e63" stroke-width="2"/><circle cx="12" cy="16" r="1.8" fill="#ffffff"/></svg>)svg"},
    {"lua.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><circle cx="11" cy="13" r="9" fill="#000080"/><circle cx="14" cy="10" r="2.6" fill="#ffffff"/><circle cx="20" cy="4" r="2.6" fill="#000080"/></svg>)svg"},
    {"markdown.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="1" y="5" width="22" height="14" rx="2" fill="#42a5f5"/><path d="M4 16V8l3 3 3-3v8M15 8v6M12.5 12l2.5 3 2.5-3" fill="none" stroke="#ffffff" stroke-width="1.6"/></svg>)svg"},
    {"php.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><ellipse cx="12" cy="12" rx="11" ry="7" fill="#777bb4"/><text x="12" y="15" font-family="sans-serif" font-size="7" font-weight="700" text-anchor="middle" fill="#ffffff">php</text></svg>)svg"},
    {"python.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M12 2C7 2 7 4 7 5v3h5v1H5c-2 0-3 1.5-3 4s1 4 3 4h2v-3c0-2 1.5-3 3-3h5c1.5 0 3-1 3-3V5c0-2-2-3-6-3z" fill="#3776ab"/><path d="M12 22c5 0 5-2 5-3v-3h-5v-1h7c2 0 3-1.5 3-4s-1-4-3-4h-2v3c0 2-1.5 3-3 3H9c-1.5 0-3 1-3 3v3c0 2 2 3 6 3z" fill="#ffd43b"/></svg>)svg"},
    {"r.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><ellipse cx="12" cy="11" rx="11" ry="7" fill="#9ea3ab"/><text x="13" y="19" font-family="sans-serif" font-size="13" font-weight="700" text-anchor="middle" fill="#276dc3">R</text></svg>)svg"},
    {"react.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><g fill="none" stroke="#61dafb" stroke-width="1.3"><ellipse cx="12" cy="12" rx="10" ry="4"/><ellipse cx="12" cy="12" rx="10" ry="4" transform="rotate(60 12 12)"/><ellipse cx="12" cy="12" rx="10" ry="4" transform="rotate(120 12 12)"/></g><circle cx="12" cy="12" r="2" fill="#61dafb"/></svg>)svg"},
    {"ruby.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M6 3h12l4 6-10 12L2 9z" fill="#cc342d"/><path d="M2 9h20M6 3l6 18M18 3l-6 18" fill="none" stroke="#ffffff" stroke-opacity="0.45" stroke-width="1"/></svg>)svg"},
    {"rust.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10" fill="#dea584"/><circle cx="12" cy="12" r="7" fill="#ffffff"/><text x="12" y="15.5" font-family="sans-serif" font-size="10" font-weight="700" text-anchor="middle" fill="#000000">R</text></svg>)svg"},
    {"scala.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M6 3l12 3v4L6 7zM6 10l12 3v4L6 14zM6 17l12 3v2L6 19z" fill="#dc322f"/></svg>)svg"},
    {"swift.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="5" fill="#f05138"/><path d="M6 8c3 3 6 5 9 6-3 2-7 1-9-1 3 4 9 6 12 3 1 1 1 2 1 2 0-2 0-4-2-6 1-3-1-6-4-8 2 3 2 5 1 7-3-1-6-3-8-3z" fill="#ffffff"/></svg>)svg"},
    {"toml.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#9c4121"/><text x="12" y="15.5" font-family="sans-serif" font-size="6" font-weight="700" text-anchor="middle" fill="#ffffff">TOML</text></svg>)svg"},
    {"typescript.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#3178c6"/><text x="12" y="15.5" font-family="sans-serif" font-size="10" font-weight="700" text-anchor="middle" fill="#ffffff">TS</text></svg>)svg"},
    {"yaml.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="4" fill="#cb171e"/><text x="12" y="15.5" font-family="sans-serif" font-size="7" font-weight="700" text-anchor="middle" fill="#ffffff">YML</text></svg>)svg"},
    {"zig.svg",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><path d="M3 5h15L6 19h15v0l-1 0H3l12-14H4z" fill="#f7a41d"/><path d="M3 5h15L6 19h15" fill="none" stroke="#f7a41d" stroke-width="3" stroke-linejoin="round"/></svg>)svg"},
}};

}  // namespace

// Finds a drawing by the last component of the path; folders are ignored and the disk is not
// touched. "assets/icons/check.svg", "/other/check.svg" and "check.svg" all give the same drawing,
// so a caller that wants a real file of that name to win has to look for it before asking here.
// The view returned points into the constant table, not into the path, and can be kept after the
// path is gone. No setup call is needed first.
std::optional<std::string_view> builtin_icon_svg(const std::filesystem::path& path) {
  // Refuses paths that end without a name: an empty path, the root "/", or a folder written with a
  // trailing slash such as "icons/". From here on the name is not empty, so it could not match a
  // blank table entry either. The special names "." and ".." do count as file names; they pass
  // this test and simply fail the search.
  if (!path.has_filename()) return std::nullopt;
  // The name is copied into a string of its own because filename() returns a temporary path, and a
  // view onto that would dangle after this statement. On POSIX systems the bytes are taken as they
  // are, and a backslash is an ordinary character, so "icons\check.svg" stays one long name and
  // matches nothing.
  const std::string name = path.filename().string();
  // File names on POSIX are arbitrary bytes and need not be valid text. Such a name is answered as
  // unknown, the same result a failed search gives; the table's own names are plain ASCII, so none
  // of them is lost through this test.
  if (!morva::base::is_valid_utf8(name)) return std::nullopt;
  // A plain scan in table order, with at most 86 comparisons. "toolbar-panel-left.svg" is found on
  // the first, "check.svg" on the thirteenth, and "zig.svg" or an unknown name takes all 86. The
  // order affects only the cost as long as names are unique. Entries are visited by reference, and
  // the view returned from the loop refers to the literal, not to the loop variable.
  for (const BuiltinIcon& icon : kIcons) {
    // Equality covers the full length and every byte. "x.svg" is therefore not confused with
    // "circle-x.svg", nor "arrow-left.svg" with "toolbar-arrow-left.svg". Case matters too, so
    // "Check.svg" fails, and so do "check" without its extension and "check.svg?v=2" with a query
    // still attached. Any such clean-up is up to the caller.
    if (icon.name == name) return icon.svg;
  }
  // An unknown name is an ordinary outcome, not an error: nothing is logged or thrown, and no
  // substitute drawing such as "file-generic.svg" is chosen. A caller that wants a fallback has to
  // ask for it by name.
  return std::nullopt;
}

// The same lookup for callers that hold the path as text and want bytes they own. All matching
// rules come from builtin_icon_svg, so a change there changes both. Each successful call makes a
// fresh copy, which the caller may alter or keep without affecting the table; where reading is
// enough, the view from builtin_icon_svg avoids that copy.
std::optional<std::vector<std::uint8_t>> builtin_icon_provider(std::string_view path) {
  // The path object is a temporary that disappears at the end of this statement. That does no
  // harm, because the view inside the result refers to the table's literal and not to the path it
  // was found with.
  const auto svg = builtin_icon_svg(std::filesystem::path(path));
  // Absence is passed on as an empty optional, not as an empty vector. Callers should test the
  // optional: each entry in the table has text, so a found icon gives at least one byte.
  if (!svg) return std::nullopt;
  // Copies character by character into unsigned bytes, with no terminating zero, so the vector's
  // size equals the length of the SVG text. "check.svg" starts with the bytes 0x3C 0x73 for "<s",
  // while "landscape.svg" starts with 0x3C 0x3F for "<?" because of its XML declaration. Code that
  // recognises SVG by its first bytes has to accept both.
  return std::vector<std::uint8_t>(svg->begin(), svg->end());
}

// Gives 86, taken from the array's type rather than counted at run time. It is the exclusive upper
// bound for builtin_icon_name: valid indexes run from 0 to 85.
std::size_t builtin_icon_count() { return kIcons.size(); }

// Together with the count this lets a caller walk the table without seeing its type. Index 0 gives
// "toolbar-panel-left.svg", 8 "arrow-left.svg", 53 "landscape.svg", 55 "file-generic.svg" and 85
// "zig.svg". The access is checked, so 86 or more throws std::out_of_range instead of reading past
// the end. Positions shift when an entry is inserted, so names, not indexes, are the thing to
// store. Passing a returned name to builtin_icon_svg finds the same entry, since the names are
// distinct.
std::string_view builtin_icon_name(std::size_t index) { return kIcons.at(index).name; }

}  // namespace zuno::shell
