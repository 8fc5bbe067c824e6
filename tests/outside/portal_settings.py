#!/usr/bin/env python3
"""The settings half of xdg-desktop-portal, as GNOME's answers it, on the
session bus, for a headless GNOME session that runs no portal: Qt's GNOME
title bar reads its buttons (and the colour scheme) from it, and draws no
buttons without it. Answers Read, ReadOne and ReadAll with GNOME's
defaults, never changes them.
  portal_settings.py <bus name>     (org.freedesktop.portal.Desktop)
"""
import sys

from gi.repository import Gio, GLib

SETTINGS = {
    "org.gnome.desktop.wm.preferences": {"button-layout": GLib.Variant("s", "appmenu:close"),
                                         "titlebar-font": GLib.Variant("s", "Cantarell Bold 11")},
    "org.freedesktop.appearance": {"color-scheme": GLib.Variant("u", 0),
                                   "accent-color": GLib.Variant("(ddd)", (0.21, 0.52, 0.89)),
                                   "contrast": GLib.Variant("u", 0)},
}
INTERFACE = Gio.DBusNodeInfo.new_for_xml("""
<node><interface name="org.freedesktop.portal.Settings">
  <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>""").interfaces[0]


def call(_connection, _sender, _path, _interface, method, args, invocation):
    if method == "ReadAll":
        wanted = args.unpack()[0]
        found = {ns: keys for ns, keys in SETTINGS.items()
                 if not wanted or any(ns == w or (w.endswith("*") and ns.startswith(w[:-1])) for w in wanted)}
        invocation.return_value(GLib.Variant("(a{sa{sv}})", (found,)))
        return
    namespace, key = args.unpack()
    value = SETTINGS.get(namespace, {}).get(key)
    if value is None:
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", f"no setting {namespace} {key}")
    elif method == "Read":  # the old call wraps the value once more
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value),)))
    else:
        invocation.return_value(GLib.Variant("(v)", (value,)))


def prop(*_):
    return GLib.Variant("u", 2)


def main():
    loop = GLib.MainLoop()

    def acquired(connection, _name):
        pass

    def bus(connection, _name):
        connection.register_object("/org/freedesktop/portal/desktop", INTERFACE, call, prop, None)

    Gio.bus_own_name(Gio.BusType.SESSION, sys.argv[1], Gio.BusNameOwnerFlags.NONE, bus, acquired,
                     lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
