#!/usr/bin/env python3
"""Writes a corpus of CSS declarations, one "name: value" a line, for the declaration-expansion benchmark.

Every property the engine knows (its 175 longhands and 36 shorthands) appears at least once; after one pass
over all of them the names are drawn with the weights of real style sheets (margins, paddings, colours,
display, fonts and borders far more often than table layout or mask clipping). Values are the forms real
sheets write, with a share of CSS-wide keywords, invalid values and unknown names so that the failure paths
are measured too. The same seed always gives the same corpus.
Usage: make_declarations.py OUTPUT [COUNT]   (COUNT defaults to 24000)
"""
import random
import sys

LENGTHS = ["0", "1px", "4px", "8px", "12px", "16px", "24px", "-8px", "0.5rem", "1rem", "1.5em", "2em", "10%",
           "50%", "100%", "10vw", "50vh", "calc(100% - 2rem)", "calc(1px + 2em)", "clamp(1rem, 2.5vw, 2rem)"]
COLORS = ["#fff", "#000", "#ccc", "#1a73e8", "#ff000080", "red", "transparent", "rebeccapurple",
          "rgb(0, 0, 0)", "rgba(0,0,0,.2)", "rgb(255 0 0 / 50%)", "hsl(210 50% 40%)", "hsla(120, 100%, 25%, 0.4)",
          "oklch(70% 0.1 200)", "color-mix(in srgb, red 25%, blue)", "currentcolor"]
BORDER_STYLES = ["none", "solid", "dashed", "dotted", "double", "groove"]
WIDTHS = ["thin", "medium", "thick", "1px", "2px", "0", "calc(1px + 0.1em)"]
TIMES = ["0s", "150ms", "0.3s", "1s", "200ms"]
EASINGS = ["ease", "linear", "ease-in-out", "cubic-bezier(0.4, 0, 0.2, 1)", "steps(4, end)"]
FAMILIES = ["serif", "sans-serif", "Georgia, serif", "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif",
            '"Helvetica Neue", Arial', "monospace"]


BOX = LENGTHS + ["auto"]


def keywords(*words):
    return list(words)


# Values for every registry name. Anything not listed here would make the benchmark stop at start-up.
VALUES = {}


def put(names, values):
    for name in names.split():
        VALUES[name] = values


put("margin-top margin-right margin-bottom margin-left margin-inline-start margin-inline-end margin-block-start "
    "margin-block-end padding-top padding-right padding-bottom padding-left padding-inline-start "
    "padding-inline-end padding-block-start padding-block-end", BOX)
put("width height min-width min-height", BOX + ["fit-content", "min-content"])
put("max-width max-height", BOX + ["none", "fit-content"])
put("box-sizing", keywords("border-box", "content-box"))
put("aspect-ratio", ["16 / 9", "1", "4/3", "auto", "0"])
put("display", keywords("block", "inline", "inline-block", "flex", "inline-flex", "grid", "none", "contents",
                        "flow-root", "table-cell", "-webkit-box", "inline-table"))
put("-webkit-box-orient", keywords("vertical", "horizontal"))
put("-webkit-line-clamp line-clamp", ["2", "3", "none", "0"])
put("table-layout", keywords("auto", "fixed"))
put("border-top-width border-right-width border-bottom-width border-left-width outline-width", WIDTHS)
put("border-top-style border-right-style border-bottom-style border-left-style outline-style", BORDER_STYLES)
put("border-top-color border-right-color border-bottom-color border-left-color outline-color color", COLORS)
put("border-top-left-radius border-top-right-radius border-bottom-right-radius border-bottom-left-radius",
    ["4px", "50%", "0", "min(8px, 2%)", "calc(2px * 3)"])
put("border-collapse", keywords("collapse", "separate"))
put("border-spacing", ["0", "2px", "2px 4px", "5%"])
put("font-size", ["12px", "14px", "16px", "1rem", "0.875em", "small", "larger", "120%", "clamp(1rem, 2vw, 2rem)",
                  "calc(1rem + 2px)"])
put("font-weight", ["400", "500", "600", "700", "bold", "normal", "bolder", "1001"])
put("font-family", FAMILIES)
put("font-style", keywords("normal", "italic", "oblique"))
put("font-feature-settings font-variation-settings font-variant-numeric",
    ['"tnum"', '"liga" 0', "normal", "tabular-nums"])
put("text-align", keywords("left", "center", "right", "justify", "start"))
put("text-decoration-line", keywords("none", "underline", "line-through"))
put("text-decoration-style", keywords("solid", "wavy", "dotted"))
put("text-transform", keywords("none", "uppercase", "capitalize"))
put("white-space", keywords("normal", "nowrap", "pre-wrap", "pre"))
put("letter-spacing word-spacing", ["normal", "0.5px", "0.02em", "-1px"])
put("text-indent", ["0", "2em", "10%", "calc(1em + 2px)"])
put("text-overflow", keywords("ellipsis", "clip"))
put("line-height", ["1", "1.4", "1.5", "normal", "20px", "150%", "calc(1.5)"])
put("vertical-align", ["middle", "top", "baseline", "-2px", "10%"])
put("word-break", keywords("break-all", "normal", "break-word"))
put("overflow-wrap word-wrap", keywords("break-word", "anywhere", "normal"))
put("tab-size -moz-tab-size", ["4", "2", "8px"])
put("text-size-adjust -webkit-text-size-adjust", ["100%", "none", "auto"])
put("text-wrap-mode", keywords("wrap", "nowrap"))
put("text-wrap-style", keywords("balance", "pretty", "auto"))
put("text-underline-offset", ["auto", "2px", "0.2em"])
put("flex-direction", keywords("row", "column", "row-reverse"))
put("flex-wrap", keywords("wrap", "nowrap"))
put("justify-content align-content", keywords("center", "space-between", "flex-start", "flex-end", "stretch"))
put("align-items justify-items", keywords("center", "flex-start", "stretch", "baseline", "normal"))
put("align-self justify-self", keywords("auto", "center", "flex-end", "stretch"))
put("flex-grow flex-shrink", ["0", "1", "2", "-1"])
put("flex-basis", ["auto", "0", "50%", "200px", "content"])
put("row-gap column-gap", ["8px", "1rem", "normal", "5%"])
put("order", ["0", "1", "-1", "2"])
put("grid-auto-flow", keywords("row", "column", "row dense"))
put("grid-auto-rows grid-auto-columns", ["auto", "minmax(100px, auto)", "1fr"])
put("position", keywords("relative", "absolute", "fixed", "sticky", "static"))
put("top right bottom left inset-inline-start inset-inline-end inset-block-start inset-block-end",
    ["0", "auto", "50%", "10px", "-1px", "calc(50% - 10px)"])
put("z-index", ["1", "10", "100", "-1", "auto", "9999", "calc(infinity)"])
put("float", keywords("left", "right", "none"))
put("clear", keywords("both", "left", "none"))
put("fill stroke", COLORS[:-1] + ["none", "currentColor"])
put("stroke-width", ["1", "2px", "1.5", "0"])
put("opacity", ["0", "0.5", ".8", "1", "50%"])
put("visibility", keywords("visible", "hidden"))
put("-webkit-font-smoothing", keywords("antialiased", "auto"))
put("-moz-osx-font-smoothing", keywords("grayscale", "auto"))
put("-webkit-tap-highlight-color", ["transparent", "rgba(0,0,0,0)", "auto"])
put("overflow-x overflow-y", keywords("hidden", "auto", "scroll", "visible"))
put("box-shadow", ["none", "0 1px 2px rgba(0,0,0,.2)", "0 0 0 3px rgba(66, 153, 225, 0.5), inset 0 1px 0 #fff"])
put("text-shadow", ["none", "0 1px 0 #fff"])
put("object-fit", keywords("cover", "contain"))
put("clip-path", ["none", "inset(0 0 50% 0)", "inset(10px round 4px)", "circle(50%)"])
put("cursor", keywords("pointer", "default", "text", "not-allowed", "grab"))
put("pointer-events", keywords("none", "auto"))
put("touch-action", ["manipulation", "none", "pan-y", "pinch-zoom pan-x"])
put("user-select -webkit-user-select", keywords("none", "text", "auto"))
put("appearance -webkit-appearance -moz-appearance", keywords("none", "button", "textfield"))
put("resize", keywords("none", "vertical", "both"))
put("isolation", keywords("isolate", "auto"))
put("field-sizing", keywords("content", "fixed"))
put("caption-side", keywords("top", "bottom"))
put("mask-repeat -webkit-mask-repeat", keywords("no-repeat", "repeat"))
put("mask-clip -webkit-mask-clip", keywords("border-box", "text"))
put("filter backdrop-filter -webkit-backdrop-filter", ["none", "blur(4px)", "brightness(0.9) saturate(1.2)"])
put("accent-color", ["auto", "#1a73e8"])
put("outline-offset", ["0", "2px", "-1px"])
put("scroll-margin-block-start scroll-margin-block-end", ["0", "16px", "calc(1rem + 4px)"])
put("container-name", ["card", "sidebar", "none"])
put("container-type", keywords("inline-size", "size", "normal"))
put("content", ['""', "none", '"\\201C"', "attr(data-label)", "counter(item) \". \""])
put("background-color", COLORS)
put("background-image", ["none", "url(img/hero.png)", "linear-gradient(to right, #fff, #000)",
                         "url(a.png), linear-gradient(red, blue)"])
put("background-size", ["cover", "contain", "100% auto", "50%", "auto"])
put("background-repeat", keywords("no-repeat", "repeat-x", "repeat"))
put("background-position", ["center", "0 0", "left top", "50% 50%", "right 10px top 5px"])
put("background-clip -webkit-background-clip", keywords("padding-box", "text", "border-box"))
put("background-origin", keywords("padding-box", "content-box"))
put("transform", ["none", "translate(-50%, -50%)", "rotate(45deg)", "scale(1.05)", "translateX(0)"])
put("transform-origin", ["center", "0 0", "50% 50%"])
put("translate rotate scale", ["none", "10px 20px", "45deg", "1.1"])
put("list-style-type", keywords("none", "disc", "decimal"))
put("list-style-position", keywords("inside", "outside"))
put("animation-name", ["fade-in", "spin", "none"])
put("animation-duration animation-delay transition-duration transition-delay", TIMES)
put("animation-timing-function transition-timing-function", EASINGS)
put("animation-iteration-count", ["infinite", "1", "3"])
put("animation-direction", keywords("alternate", "normal"))
put("animation-fill-mode", keywords("forwards", "both", "none"))
put("animation-play-state", keywords("running", "paused"))
put("transition-property", ["all", "opacity", "transform, opacity", "background-color"])

# Shorthands.
put("margin padding", ["0", "0 auto", "8px 16px", "1rem 2rem 3rem", "4px 8px 12px 16px", "10px calc(1px + 2%)",
                       "auto"])
put("margin-inline margin-block padding-inline padding-block", ["0", "auto", "1rem 2rem"])
put("border border-top border-right border-bottom border-left",
    ["1px solid #ccc", "none", "0", "2px dashed rgba(0,0,0,.2)", "1px solid", "thin dotted red"])
put("border-width", ["1px", "1px 2px", "0 0 1px"])
put("border-style", ["solid", "solid none", "dashed"])
put("border-color", ["#ccc", "red blue", "transparent currentcolor"])
put("border-radius", ["4px", "50%", "4px 4px 0 0", "9999px", "10px / 20px"])
put("font", ["14px/1.4 -apple-system, sans-serif", "italic bold 12px/1.5 Georgia, serif",
             "700 1em/normal Arial", "caption", "12px", "bold italic 12px serif"])
put("text-decoration -webkit-text-decoration", ["none", "underline", "underline dotted", "underline red"])
put("text-wrap", ["balance", "nowrap", "pretty"])
put("flex", ["1", "auto", "none", "0 0 auto", "1 1 0%", "2 1 200px"])
put("flex-flow", ["row wrap", "column nowrap", "wrap"])
put("gap", ["8px", "1rem 2rem", "normal"])
put("place-items place-content", ["center", "start end", "space-between center"])
put("place-self", ["center", "auto end"])
put("inset inset-inline inset-block", ["0", "auto", "10px 20px", "0 auto 0 0"])
put("overflow", ["hidden", "auto", "hidden auto", "visible scroll"])
put("outline", ["none", "2px solid #1a73e8", "0", "1px dotted"])
put("scroll-margin-block", ["16px", "0 8px"])
put("container", ["card / inline-size", "sidebar", "none"])
put("background", ["#fff", "none", "url(a.png) center / cover no-repeat", "linear-gradient(#fff, #eee)",
                   "url(a.png), url(b.png), blue", "var(--bg)", "transparent"])
put("list-style", ["none", "square inside", "disc"])
put("animation", ["spin 2s linear infinite", "fade-in 0.3s ease-out both", "a 1s, b 2s"])
put("transition", ["opacity 0.3s ease-in-out", "all 150ms", "transform 200ms, opacity 0.3s ease"])

# Real sheets write these far more often than the rest.
COMMON = ("margin padding color background-color display font-size width height border margin-top margin-bottom "
          "padding-left padding-right font-weight line-height position top left text-align border-radius "
          "background font-family flex align-items justify-content opacity cursor overflow z-index transition "
          "box-shadow transform gap max-width min-height text-decoration white-space").split()

WIDE = ["inherit", "initial", "unset", "Inherit", "revert"]
UNKNOWN = ["-webkit-transform", "grid-template-columns", "font-variant", "Float", "--accent", "scroll-padding"]


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 24000
    rng = random.Random(13)
    names = sorted(VALUES)
    lines = []
    # One pass over every name, so each is measured at least once.
    for name in names:
        lines.append(f"{name}: {rng.choice(VALUES[name])}")
    while len(lines) < count:
        roll = rng.random()
        if roll < 0.01:
            lines.append(f"{rng.choice(UNKNOWN)}: {rng.choice(LENGTHS)}")
            continue
        name = rng.choice(COMMON) if roll < 0.55 else rng.choice(names)
        value = rng.choice(WIDE) if rng.random() < 0.04 else rng.choice(VALUES[name])
        lines.append(f"{name}: {value}")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
