"""Whether the text of a window can be read, measured in a screenshot of it
as a reader's eye would, with no font assumed: in each control's rectangle
the background is the commonest colour and the text is the colour that
stands out most from it (the highest WCAG 2 contrast ratio). Text passes at
4.5:1 or more (WCAG 2 AA). Shades a few levels apart count as one colour
for the background, so that a gradient's face is one background.

The desktop checks and the Windows checks under wine measure the main
window with the same regions (main_window_regions), from the layout in
main_window_layout.py, and report them group by group (check_groups).
"""
import collections

from harness import report
import main_window_layout as layout
from sample_data import LIST_ROWS

MINIMUM = 4.5
SILVER = (192, 192, 192)
WHITE = (255, 255, 255)


def luminance(rgb):
    """WCAG 2's relative luminance of an sRGB colour."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def colours(shot, rect):
    """How often each colour occurs in the rectangle of the screenshot
    (width, height, RGB bytes), cut to the picture."""
    width, height, data = shot
    x0, y0, w, h = rect
    found = collections.Counter()
    for y in range(max(y0, 0), min(y0 + h, height)):
        row = data[3 * (y * width + max(x0, 0)):3 * (y * width + min(x0 + w, width))]
        found.update(bytes(row[i:i + 3]) for i in range(0, len(row), 3))
    return found


def shade(rgb):
    """Colours that differ by a few levels a channel, as the rows of a
    gradient do, are one colour to the eye."""
    return tuple(c >> 3 for c in rgb)


def commonest(shot, rect):
    """The colour that covers most of the rectangle, near shades counted
    together: the commonest exact colour of the commonest shade."""
    found = colours(shot, rect)
    if not found:
        return None
    shades = collections.Counter()
    for c, n in found.items():
        shades[shade(c)] += n
    top = shades.most_common(1)[0][0]
    return tuple(max((c for c in found if shade(c) == top), key=lambda c: found[c]))


def measure(shot, rect):
    """(background, text, contrast ratio) in the rectangle; None when it
    holds no pixel."""
    background = commonest(shot, rect)
    if background is None:
        return None
    text = max((tuple(c) for c in colours(shot, rect)), key=lambda c: ratio(c, background))
    return background, text, ratio(text, background)


def hex_colour(rgb):
    return "#" + "".join(f"{c:02x}" for c in rgb)


def inset(rect, by):
    """The rectangle less its frame: a frame's lines are not text."""
    x, y, w, h = rect
    return x + by, y + by, w - 2 * by, h - 2 * by


def moved(rect, origin):
    return rect[0] + origin[0], rect[1] + origin[1], rect[2], rect[3]


# A list row's text lies clear of the list's frame and of a scroll bar.
LIST_TEXT_LEFT, LIST_TEXT_RIGHT = 3, 22


def list_rows(list_rect, count):
    """(row number, rectangle) of each whole row of a list at its top, of
    the count that hold text."""
    x, y, w, h = list_rect
    rows = []
    for row in range(count):
        top = y + layout.LIST_FRAME + row * layout.LIST_ITEM_HEIGHT
        if top + layout.LIST_ITEM_HEIGHT > y + h - layout.LIST_FRAME:
            break
        rows.append((row, (x + LIST_TEXT_LEFT, top, w - LIST_TEXT_LEFT - LIST_TEXT_RIGHT, layout.LIST_ITEM_HEIGHT)))
    return rows


def main_window_regions(buttons=tuple(layout.BUTTONS), leave_out=()):
    """The main window's texts in its client coordinates, by group: every
    label, the heading box, every field, each list's rows that the sample
    data fills but those in leave_out ((list name, row) pairs) and the
    buttons named (the enabled ones)."""
    return {
        "label": [(text, rect) for text, rect in layout.LABELS.items()],
        "heading box": [("HeadingLabel", layout.HEADING_LABEL)],
        "field": [(name, inset(rect, 3)) for name, rect in layout.FIELDS.items()],
        "list item": [(f"{name} row {row}", rect) for name, rect in layout.LISTS.items()
                      for row, rect in list_rows(rect, LIST_ROWS[name]) if (name, row) not in leave_out],
        "button caption": [(name, inset(layout.BUTTONS[name], 4)) for name in buttons],
    }


def check_groups(shot, origin, groups, where):
    """One line a group: each region's text against its background at
    MINIMUM or more. The rectangles are relative to origin, the screen
    position of what they lie in. With the lowest ratio on a pass, and each
    failing region's colours on a failure."""
    lowest = {}
    for group, regions in groups.items():
        measured = [(name, measure(shot, moved(rect, origin))) for name, rect in regions]
        bad = [(n, m) for n, m in measured if not m or m[2] < MINIMUM]
        shown = [(n, m) for n, m in measured if m]
        low = min(shown, key=lambda nm: nm[1][2]) if shown else None
        lowest[group] = low[1][2] if low else None
        low_text = f" (lowest {low[1][2]:.2f}:1, {low[0]!r})" if low and not bad else ""
        report(measured and not bad, f"{where}: every {group} ({len(measured)}) reads at {MINIMUM}:1 or more"
               + low_text,
               "; ".join(f"{n!r} " + (f"{hex_colour(m[1])} on {hex_colour(m[0])} {m[2]:.2f}:1" if m else "nothing")
                         for n, m in bad[:12]) + (f"; and {len(bad) - 12} more" if len(bad) > 12 else "")
               if measured else "nothing to measure")
    return lowest


def check_light_colours(shot, origin, where):
    """The layout's own colours, kept under a light desktop: the silver
    window (behind a label) and the white heading box."""
    window = commonest(shot, moved(layout.LABELS["Distance"], origin))
    heading = commonest(shot, moved(layout.HEADING_LABEL, origin))
    report(window == SILVER, f"{where}: the window is silver {SILVER}", f"{window}")
    report(heading == WHITE, f"{where}: the heading box is white {WHITE}", f"{heading}")
