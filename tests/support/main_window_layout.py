"""The main window as the checks from outside see it: its titles and its
fixed layout, in client coordinates. Shared by the desktop checks and the
checks of the Windows build under wine, so a control moved in the program
is moved here once."""

MAIN_TITLE = "Talvane"
MAP_TITLE = "Talvane  Select From Map"
MAIN_CLIENT_SIZE = (771, 608)

AIRFIELD_LIST = (328, 32)
CITY_LIST = (605, 32)
LIST_ITEM_HEIGHT = 13
FROM_X_EDIT = (328, 246)
COMPUTE_BUTTON = (69, 312)
CLEAR_BUTTON = (170, 312)
SELECT_FROM_MAP = (99, 344)
FIELDS = {
    "From": (7, 399),
    "To": (8, 444),
    "Flight Time @ 250 MPH": (8, 498),
    "Kormund Time": (8, 543),
    "Miles": (328, 444),
    "Kilometers": (328, 499),
}


def centre_of_item(list_origin, row):
    """Where a click picks the list's row."""
    return list_origin[0] + 40, list_origin[1] + row * LIST_ITEM_HEIGHT + LIST_ITEM_HEIGHT // 2
