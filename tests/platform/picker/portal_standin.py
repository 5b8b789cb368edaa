#!/usr/bin/python3
"""A stand-in for the desktop portal's file chooser, for the picker's tests.

It owns org.freedesktop.portal.Desktop on the session bus of its environment
(the test's private bus) and implements FileChooser.OpenFile as the portal
documents it: the call returns the request's object path at once (built from
the caller's unique name and its "handle_token"), and the answer follows as
that request's Response signal, broadcast. Request.Close ends a request.

What it answers is read from the control file at each call, "key=value"
lines:
  answer=picked|cancelled|ended|wait|hang|vanish|bad-uris|bad-response
                          (wait: the dialog stays open; hang: the call is
                          never answered; vanish: it exits after the reply)
  path=/a/local/file      turned into a file: URI by GLib, as a portal does
  uri=ANY                 sent as it stands (instead of path)
  handle=elsewhere        answer on another path than the token's
What it received is appended to the record file, one "key=value" line each,
each call's lines after a line "call".
"""

import argparse
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"

CHOOSER_XML = """<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""

REQUEST_XML = """<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response">
      <arg type="u" name="response"/>
      <arg type="a{sv}" name="results"/>
    </signal>
  </interface>
</node>"""


def read_control(path):
    control = {}
    try:
        with open(path, encoding="utf-8") as file:
            for line in file:
                key, _, value = line.rstrip("\n").partition("=")
                if key:
                    control[key] = value
    except FileNotFoundError:
        pass
    return control


def describe_filter(value):
    name, patterns = value
    kinds = {0: "glob", 1: "mime"}
    return "|".join([name] + ["%s:%s" % (kinds.get(k, k), p) for k, p in patterns])


def describe_options(options):
    lines = []
    for key in sorted(options.keys()):
        value = options[key]
        if key == "filters":
            lines += ["filter=" + describe_filter(f) for f in value]
        elif key == "current_filter":
            lines.append("current_filter=" + describe_filter(value))
        elif key == "current_folder":
            lines.append("current_folder=" + bytes(value).rstrip(b"\0").decode("utf-8"))
        elif isinstance(value, bool):
            lines.append("%s=%s" % (key, "true" if value else "false"))
        else:
            lines.append("%s=%s" % (key, value))
    return lines


class Portal:
    def __init__(self, connection, control, record):
        self.connection = connection
        self.control = control
        self.record = record
        self.held = []  # calls left unanswered on purpose
        self.requests = {}
        self.request_info = Gio.DBusNodeInfo.new_for_xml(REQUEST_XML).interfaces[0]
        chooser = Gio.DBusNodeInfo.new_for_xml(CHOOSER_XML).interfaces[0]
        connection.register_object(PATH, chooser, self.on_call, self.on_get, None)

    def write(self, lines):
        with open(self.record, "a", encoding="utf-8") as file:
            file.write("".join(line + "\n" for line in lines))

    def on_get(self, connection, sender, path, interface, name):
        return GLib.Variant("u", 3)

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        parent, title, options = parameters.unpack()
        self.write(["call", "parent_window=" + parent, "title=" + title]
                   + describe_options(options))
        control = read_control(self.control)
        answer = control.get("answer", "cancelled")
        if answer == "hang":
            self.held.append(invocation)
            return
        token = options.get("handle_token", "t")
        caller = sender.lstrip(":").replace(".", "_")
        if control.get("handle") == "elsewhere":
            token = "elsewhere_" + token
        handle = "%s/request/%s/%s" % (PATH, caller, token)
        self.requests[handle] = self.connection.register_object(
            handle, self.request_info, self.on_request, None, None)
        invocation.return_value(GLib.Variant("(o)", (handle,)))
        if answer == "vanish":
            self.connection.flush_sync(None)
            os._exit(0)
        if answer == "wait":
            return
        # The answer comes after the call's reply, as the user's would.
        GLib.timeout_add(20, self.respond, handle, control, answer)

    def respond(self, handle, control, answer):
        if handle not in self.requests:
            return False
        self.connection.unregister_object(self.requests.pop(handle))
        if control.get("uri") is not None:
            uri = control["uri"]
        else:
            uri = Gio.File.new_for_path(control.get("path", "/nothing")).get_uri()
        if answer == "picked":
            body = GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", [uri])}))
        elif answer == "bad-uris":
            body = GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("s", uri)}))
        elif answer == "bad-response":
            body = GLib.Variant("(s)", ("not a response",))
        elif answer == "ended":
            body = GLib.Variant("(ua{sv})", (2, {}))
        else:
            body = GLib.Variant("(ua{sv})", (1, {}))
        self.connection.emit_signal(None, handle, "org.freedesktop.portal.Request", "Response",
                                    body)
        return False

    def on_request(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "Close" and path in self.requests:
            self.connection.unregister_object(self.requests.pop(path))
            self.write(["closed " + path])
        invocation.return_value(None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--control", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--ready", required=True)
    args = parser.parse_args()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    portal = Portal(connection, args.control, args.record)  # answers while the loop runs
    reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "RequestName",
                                 GLib.Variant("(su)", (PORTAL, 4)), GLib.VariantType("(u)"),
                                 Gio.DBusCallFlags.NONE, 5000, None)
    if reply.unpack()[0] != 1:
        sys.exit("cannot own " + PORTAL)
    with open(args.ready, "w", encoding="utf-8") as file:
        file.write(connection.get_unique_name() + "\n")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
