#!/usr/bin/env python3
"""Writes a large, realistic HTML page for the document-build benchmark.

The page mixes what real pages hold: a header with navigation, articles of inline-rich paragraphs, nested
lists, data tables, forms with every common control, images, inline svg icons, style and script elements and
comments. The same seed always gives the same page. Usage: make_large_page.py OUTPUT [SECTIONS]
"""
import random
import sys

WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore "
         "et dolore magna aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip "
         "ex ea commodo consequat").split()


def words(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def paragraph(rng):
    parts = []
    for _ in range(rng.randint(3, 6)):
        kind = rng.randrange(6)
        text = words(rng, rng.randint(2, 6))
        if kind == 0:
            parts.append(f'<a href="/doc/{rng.randrange(1000)}.html" title="{text}">{text}</a>')
        elif kind == 1:
            parts.append(f"<em>{text}</em>")
        elif kind == 2:
            parts.append(f'<strong class="hl">{text}</strong>')
        elif kind == 3:
            parts.append(f"<code>{text.replace(' ', '_')}()</code>")
        elif kind == 4:
            parts.append(f'<span class="tag t{rng.randrange(5)}" data-id="{rng.randrange(10**6)}">{text}</span>')
        else:
            parts.append(text + " &amp; " + words(rng, 2))
        parts.append(words(rng, rng.randint(1, 5)))
    return f'<p class="body">{" ".join(parts)}.</p>'


def nested_list(rng, depth):
    tag = "ol" if depth % 2 else "ul"
    start = f' start="{rng.randint(1, 9)}"' if tag == "ol" else ""
    items = []
    for _ in range(rng.randint(3, 5)):
        item = f'<a href="#s{rng.randrange(100)}">{words(rng, 3)}</a> {words(rng, 4)}'
        if depth < 3 and rng.random() < 0.5:
            item += nested_list(rng, depth + 1)
        items.append(f"<li>{item}</li>")
    return f'<{tag} class="list-{depth}"{start}>{"".join(items)}</{tag}>'


def table(rng, index):
    head = "".join(f'<th scope="col" width="{rng.randint(40, 200)}">{words(rng, 2)}</th>' for _ in range(5))
    rows = []
    for r in range(rng.randint(8, 14)):
        cells = []
        for c in range(5):
            if c == 4 and r % 4 == 0:
                continue
            span = ' colspan="2"' if c == 3 and r % 4 == 0 else ""
            cells.append(f'<td{span} valign="top">{words(rng, 2)} <small>{rng.randrange(10**4)}</small></td>')
        rows.append(f'<tr class="{"odd" if r % 2 else "even"}">{"".join(cells)}</tr>')
    return (f'<table id="data-{index}" cellpadding="4" cellspacing="0" border="1" width="100%">'
            f"<caption>{words(rng, 4)}</caption><thead><tr>{head}</tr></thead>"
            f'<tbody>{"".join(rows)}</tbody></table>')


def form(rng, index):
    fields = []
    for f in range(6):
        name = f"f{index}_{f}"
        kind = f % 6
        if kind == 0:
            control = f'<input type="text" id="{name}" name="{name}" placeholder="{words(rng, 2)}" size="30">'
        elif kind == 1:
            control = f'<input type="email" id="{name}" name="{name}" value="user{index}@example.com" required>'
        elif kind == 2:
            options = "".join(f'<option value="{o}"{" selected" if o == 2 else ""}>{words(rng, 2)}</option>'
                              for o in range(6))
            control = f'<select id="{name}" name="{name}"><optgroup label="a">{options}</optgroup></select>'
        elif kind == 3:
            control = f'<textarea id="{name}" name="{name}" rows="4" cols="40">{words(rng, 12)}</textarea>'
        elif kind == 4:
            control = (f'<input type="checkbox" id="{name}" name="{name}" checked> '
                       f'<input type="radio" name="r{index}" value="a"> <input type="radio" name="r{index}" value="b">')
        else:
            control = f'<input type="range" id="{name}" name="{name}" min="0" max="10" value="{rng.randrange(10)}">'
        fields.append(f'<div class="field"><label for="{name}">{words(rng, 2)}</label>{control}</div>')
    return (f'<form id="form-{index}" action="/submit" method="post"><fieldset><legend>{words(rng, 3)}</legend>'
            f'{"".join(fields)}<button type="submit">Send</button><button type="reset">Reset</button>'
            f"</fieldset></form>")


def figure(rng, index):
    return (f'<figure><img src="/img/{index}.png" srcset="/img/{index}@2x.png 2x, /img/{index}.png 1x" '
            f'alt="{words(rng, 3)}" width="{rng.randint(100, 800)}" height="{rng.randint(100, 600)}">'
            f'<figcaption>{words(rng, 6)}</figcaption></figure>'
            f'<svg class="icon" viewBox="0 0 24 24" width="24" height="24"><path d="M3 3h18v18H3z" fill="none" '
            f'stroke="currentColor" stroke-width="2"/><circle cx="12" cy="12" r="4"/></svg>')


def section(rng, index):
    body = [f'<h2 id="s{index}">{words(rng, 4)}</h2>', "<!-- section %d -->" % index]
    for _ in range(3):
        body.append(paragraph(rng))
    body.append(nested_list(rng, 0))
    body.append(table(rng, index))
    if index % 2 == 0:
        body.append(form(rng, index))
    body.append(figure(rng, index))
    body.append(f'<details><summary>{words(rng, 3)}</summary>{paragraph(rng)}</details>')
    return f'<section class="s" data-index="{index}"><article>{"".join(body)}</article></section>'


def main():
    output = sys.argv[1]
    sections = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    rng = random.Random(20240601)
    nav = "".join(f'<li><a href="#s{i}">{words(rng, 2)}</a></li>' for i in range(sections))
    page = [
        "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Large page</title>",
        '<link rel="stylesheet" href="/site.css"><style>body{margin:0} .s{padding:8px} .hl{color:#c00}</style>',
        '<script src="/app.js" defer></script></head><body>',
        f'<header><nav><ul class="nav">{nav}</ul></nav></header><main>',
    ]
    page.extend(section(rng, i) for i in range(sections))
    page.append('</main><footer><p>&copy; Example</p></footer><script>window.ready = true;</script></body></html>')
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(page))


if __name__ == "__main__":
    main()
