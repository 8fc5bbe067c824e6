"""The main window as the checks from outside see it: its titles and its
fixed layout in client coordinates, each control as (x, y, width, height)
the way app/TForm1.cpp's BuildLayout places it. Every driver that clicks in
the window takes its points from here, so a control moved in the program is
moved here once."""
import os
import re

MAIN_TITLE = "Talvane"
MAP_TITLE = "Talvane  Select From Map"
MAIN_CLIENT_SIZE = (771, 608)

# The lists by their accessible names.
LISTS = {
    "Airfields": (328, 32, 121, 177),
    "Bridges": (465, 32, 121, 489),
    "Cities": (605, 32, 148, 500),
}
AIRFIELD_LIST = LISTS["Airfields"]
BRIDGE_LIST = LISTS["Bridges"]
CITY_LIST = LISTS["Cities"]
LIST_ITEM_HEIGHT = 13
# The lists' frame, inside their rectangle, above the first row: 1 pixel in
# the Linux build's style, 2 in the Windows build's. A row is aimed at as if
# below the wider one; that point lies in the same row under either.
LIST_FRAME = 2

BUTTONS = {
    "Compute": (69, 312, 75, 25),
    "Clear": (170, 312, 75, 25),
    "Select From Map": (99, 344, 118, 25),
    "Close": (352, 560, 75, 25),
}

# The fields by the accessible names their labels give them.
FIELDS = {
    "From": (7, 399, 119, 21),
    "To": (8, 444, 121, 21),
    "From Pos X": (328, 246, 121, 21),
    "From Pos Z": (328, 291, 121, 21),
    "To Pos X": (328, 337, 121, 21),
    "To Pos Z": (328, 380, 121, 21),
    "Flight Time @ 250 MPH": (8, 498, 208, 21),
    "Kormund Time": (8, 543, 114, 21),
    "Miles": (328, 444, 121, 21),
    "Kilometers": (328, 499, 121, 21),
}

# The labels by their text, each at its place with the size it is given;
# those that size themselves to their text keep the top-left corner.
LABELS = {
    "From :": (7, 384, 36, 13),
    "To :": (6, 428, 28, 13),
    "Heading": (183, 384, 48, 13),
    "Airfields": (352, 16, 64, 13),
    "Bridges": (501, 16, 54, 13),
    "From Pos X": (328, 232, 65, 13),
    "From Pos Z": (328, 277, 65, 13),
    "To Pos X": (328, 324, 53, 13),
    "To Pos Z": (328, 367, 53, 13),
    "Cities": (661, 16, 32, 13),
    "Flight Time @ 250 MPH": (8, 484, 135, 13),
    "Kormund Time": (8, 528, 113, 13),
    "Distance": (360, 428, 51, 13),
    "Miles": (294, 448, 30, 13),
    "Kilometers": (266, 502, 59, 13),
}
# The white box the heading is shown in.
HEADING_LABEL = (183, 400, 48, 21)

# Every control a user needs, by the accessible name a screen reader reads:
# the lists, buttons and fields above, and the compass that shows the heading.
CONTROL_NAMES = frozenset(LISTS) | frozenset(BUTTONS) | frozenset(FIELDS) | {"Compass"}


def map_constant(name):
    """A number the program defines in places/MapCoords.h, read from there so
    that the checks can never hold another map scale than the program."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "places", "MapCoords.h")
    with open(header, encoding="utf-8") as f:
        found = re.search(rf"\b{name} = ([0-9.]+);", f.read())
    if not found:
        raise RuntimeError(f"{header} defines no {name}")
    return float(found.group(1))


# The map picture's game units per pixel column and row, and the row at
# which Z is 0.
MAP_SCALE_X = map_constant("MapScaleX")
MAP_SCALE_Z = map_constant("MapScaleZ")
MAP_BOTTOM_ROW = int(map_constant("MapBottomY"))


def map_pick(column, row):
    """The game position (X, Z) that a click on map pixel (column, row) picks."""
    return round((column + 1) * MAP_SCALE_X), round((MAP_BOTTOM_ROW - 1 - row) * MAP_SCALE_Z)


# Points on the map window's picture, in its client coordinates, clear of
# its scroll bars at its first size (989 x 693, map/TForm2.cpp).
MAP_PICTURE_POINTS = ((300, 250), (600, 400))


def centre(rect):
    """Where a click lands on a button or in a field."""
    x, y, width, height = rect
    return x + width // 2, y + height // 2


def centre_of_item(list_rect, row):
    """Where a click picks the list's row: on its text, clear of the
    scroll bar."""
    x, y = list_rect[:2]
    return x + 40, y + LIST_FRAME + row * LIST_ITEM_HEIGHT + LIST_ITEM_HEIGHT // 2
