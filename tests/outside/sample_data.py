"""What the sample data (data/, as tools/make_places writes it) is known to
hold, in the rows the program lists it: the names the checks from outside
expect to see when the program runs on it. Known facts, not read from the
files, so that a reader that went wrong could not agree with itself."""

# Airfields.txt, in its order.
AIRFIELDS = ("Florennes", "Le Culot", "St.Trond", "Bierset", "Asch", "Maastricht", "Norvenich", "Butzweiler",
             "Ostheim", "Wahn", "Hangelar", "Mendig")
FIRST_AIRFIELD = AIRFIELDS[0]

# Florennes to Koln: the route of the README's screenshot. The city list
# shows the program's own names, Koln at row 30.
ROUTE_CITY_ROW = 30
ROUTE_CITY = "Koln"

# BridName.Txt's bridge number 5, at row 4 of the bridge list.
BRIDGE_ROW = 4
BRIDGE = "Namur Jambes"

# How many rows each list holds, every one named: the bridge file numbers
# its bridges from 1 to 51 with none missing, the town file has 38 towns.
LIST_ROWS = {"Airfields": len(AIRFIELDS), "Bridges": 51, "Cities": 38}

# What Compute shows for that route: heading, miles, kilometres, the flight
# time at 250 mph and the Kormund Time.
ROUTE_FIGURES = {"Heading": "65", "Miles": "113.45", "Kilometers": "182.57",
                 "Flight Time @ 250 MPH": "0 hr. 27 min. 14 sec.", "Kormund Time": "1634"}
