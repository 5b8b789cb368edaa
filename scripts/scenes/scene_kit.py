"""Small helpers that write scene files in the theme's terms.

A scene is built as a tree of Node objects. Fields that point at other
objects are written as Ref (a path below the node that holds the field) or
Tag (a name given to some node with tag=...); both become object paths when
the tree is written, so a renamed or moved object never leaves a stale path.
Values are canvas units at 1080 x 1920, as docs/theme.md describes.
"""

import json
import os

UI_LAYER = 5

# Palette (docs/theme.md).
BACKGROUND = [0.957, 0.961, 0.976, 1]
SURFACE = [1, 1, 1, 1]
SURFACE_ALT = [0.925, 0.933, 0.957, 1]
OUTLINE = [0.827, 0.843, 0.882, 1]
PRIMARY = [0.239, 0.294, 0.847, 1]
ON_PRIMARY = [1, 1, 1, 1]
ACCENT = [0.949, 0.663, 0.231, 1]
BRAND_DARK = [0.109, 0.133, 0.2, 1]
TEXT = [0.106, 0.122, 0.169, 1]
TEXT_MUTED = [0.361, 0.392, 0.471, 1]
TEXT_ON_DARK = [0.961, 0.965, 0.98, 1]
SUCCESS = [0.118, 0.62, 0.353, 1]
ERROR = [0.839, 0.271, 0.271, 1]
CLEAR = [1, 1, 1, 0]

CARD_SHADOW = {"shadowColor": [0.043, 0.055, 0.102, 0.14], "shadowOffset": [0, 8], "shadowBlur": 24}
BAR_SHADOW = {"shadowColor": [0.043, 0.055, 0.102, 0.08], "shadowOffset": [0, 4], "shadowBlur": 16}

PRIMARY_TINT = {
    "normalColor": [1, 1, 1, 1],
    "highlightedColor": [0.94, 0.94, 0.97, 1],
    "pressedColor": [0.78, 0.8, 0.9, 1],
    "selectedColor": [1, 1, 1, 1],
    "disabledColor": [0.85, 0.86, 0.9, 0.45],
}
SURFACE_TINT = {
    "normalColor": [1, 1, 1, 1],
    "highlightedColor": [0.97, 0.97, 0.99, 1],
    "pressedColor": [0.88, 0.89, 0.94, 1],
    "selectedColor": [1, 1, 1, 1],
    "disabledColor": [0.9, 0.9, 0.92, 0.5],
}

# Type scale: (fontSize, bold).
STYLES = {
    "display": (96, True),
    "title": (64, True),
    "heading": (52, True),
    "body": (42, False),
    "label": (42, True),
    "caption": (34, False),
    "small": (30, False),
    "action": (28, False),
}

# A veil over a control's face, its target graphic: clear while the control
# works, a primary shade while pressed, and a white wash over the icon and
# label when the control is switched off, so it reads as off at a glance
# (a plain tint changes only the graphic it targets, not the label on it).
VEIL = [1, 1, 1, 0.62]
VEIL_TINT = {
    "normalColor": [1, 1, 1, 0],
    "highlightedColor": [1, 1, 1, 0],
    "pressedColor": [0.239, 0.294, 0.847, 0.28],
    "selectedColor": [1, 1, 1, 0],
    "disabledColor": [1, 1, 1, 1],
}

MARGIN = 56
BUTTON_HEIGHT = 140
FIELD_HEIGHT = 132
HEADER_HEIGHT = 200


def mix(colour, other, amount):
    """colour laid over other at the given opacity, as an opaque colour."""
    return [round(c * amount + o * (1 - amount), 3) for c, o in zip(colour[:3], other[:3])] + [1]


# Primary at 12 % on white: icon badges, action buttons, chips.
TONAL = mix(PRIMARY, SURFACE, 0.12)


def faded(colour, alpha):
    return colour[:3] + [alpha]


class Ref:
    """A path below the node that holds the field ("." is the node itself)."""

    def __init__(self, relative="."):
        self.relative = relative


class Tag:
    """The path of the node tagged with this name."""

    def __init__(self, name):
        self.name = name


class Node:
    """One object. tag names it for Tag fields (a name or a tuple of names,
    when several fields point at components of one object); carries names the
    component whose entry the scene writer fills from the tags; behaviours are
    app components with fixed fields, left out of a widgets-only scene."""

    def __init__(self, name, components=(), children=(), active=True, tag=None, carries=None,
                 behaviours=(), layer=None):
        self.name = name
        self.components = list(components)
        self.children = [c for c in children if c is not None]
        self.active = active
        self.tags = (tag,) if isinstance(tag, str) else tuple(tag or ())
        self.carries = carries
        self.behaviours = list(behaviours)
        self.layer = layer  # None: the UI layer for UI objects, else the default
        self.path = None

    def add(self, *children):
        self.children.extend(c for c in children if c is not None)
        return self


# Placement -----------------------------------------------------------------


def rect(anchor_min=(0.5, 0.5), anchor_max=(0.5, 0.5), pivot=(0.5, 0.5), pos=(0, 0), size=(0, 0)):
    return ("RectTransform", {
        "anchorMin": list(anchor_min), "anchorMax": list(anchor_max), "pivot": list(pivot),
        "anchoredPosition": list(pos), "sizeDelta": list(size)})


def fill():
    return rect((0, 0), (1, 1))


def inset(left=0, top=0, right=0, bottom=0):
    """Stretched over the parent less the given distances from its sides."""
    return rect((0, 0), (1, 1), (0.5, 0.5), ((left - right) / 2, (bottom - top) / 2),
                (-(left + right), -(top + bottom)))


def top_band(height, top=0, left=0, right=0):
    return rect((0, 1), (1, 1), (0.5, 1), ((left - right) / 2, -top), (-(left + right), height))


def bottom_band(height, bottom=0, left=0, right=0):
    return rect((0, 0), (1, 0), (0.5, 0), ((left - right) / 2, bottom), (-(left + right), height))


def centred(x, y, width, height):
    """A fixed size around a point measured from the parent's centre (y up)."""
    return rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (x, y), (width, height))


def pinned(anchor, x, y, width, height, pivot=(0.5, 0.5)):
    return rect(anchor, anchor, pivot, (x, y), (width, height))


def free():
    """A child whose place and size its parent's layout group decides."""
    return ("RectTransform", {})


# Components ------------------------------------------------------------------


def layout(min_height=None, preferred_height=None, flexible_height=None, min_width=None,
           preferred_width=None, flexible_width=None, ignore=False):
    fields = {}
    if ignore:
        fields["ignoreLayout"] = True
    for key, value in (("minWidth", min_width), ("minHeight", min_height),
                       ("preferredWidth", preferred_width), ("preferredHeight", preferred_height),
                       ("flexibleWidth", flexible_width), ("flexibleHeight", flexible_height)):
        if value is not None:
            fields[key] = value
    return ("LayoutElement", fields)


def column(spacing=24, padding=(0, 0, 0, 0), align="UpperCenter", expand_width=True):
    left, top, right, bottom = padding
    return ("VerticalLayoutGroup", {
        "padding": {"left": left, "right": right, "top": top, "bottom": bottom},
        "spacing": spacing, "childAlignment": align, "childControlWidth": True,
        "childControlHeight": True, "childForceExpandWidth": expand_width,
        "childForceExpandHeight": False})


def row(spacing=24, padding=(0, 0, 0, 0), align="MiddleLeft"):
    left, top, right, bottom = padding
    return ("HorizontalLayoutGroup", {
        "padding": {"left": left, "right": right, "top": top, "bottom": bottom},
        "spacing": spacing, "childAlignment": align, "childControlWidth": True,
        "childControlHeight": True, "childForceExpandWidth": False,
        "childForceExpandHeight": False})


def fit_height():
    return ("ContentSizeFitter", {"verticalFit": "PreferredSize"})


def fit_size():
    return ("ContentSizeFitter", {"horizontalFit": "PreferredSize", "verticalFit": "PreferredSize"})


def image(colour, raycast=False):
    return ("Image", {"color": colour, "raycastTarget": raycast})


def rounded(colour, radius, raycast=False, border=0, border_colour=None, shadow=None):
    fields = {"color": colour, "cornerRadius": radius, "raycastTarget": raycast}
    if border:
        fields["borderWidth"] = border
        fields["borderColor"] = border_colour
    if shadow:
        fields.update(shadow)
    return ("RoundedImage", fields)


def text(value, style="body", colour=TEXT, align="UpperLeft", wrap=True, raycast=False):
    size, bold = STYLES[style]
    return ("Text", {"text": value, "fontSize": size, "bold": bold, "alignment": align,
                     "horizontalOverflow": "Wrap" if wrap else "Overflow", "color": colour,
                     "raycastTarget": raycast})


def translated():
    return ("UITranslate", {"m_Text": Ref()})


def button(tint, target="."):
    return ("Button", {"interactable": True, "transition": "ColorTint",
                       "targetGraphic": Ref(target), "colors": tint})


# Widgets ---------------------------------------------------------------------


def label(name, key, style="body", colour=TEXT, align="UpperLeft", placement=None, extra=(),
          translate=True, tag=None):
    """A text; with translate its authored text is the dictionary key."""
    components = [placement or free(), text(key, style, colour, align)]
    if translate:
        components.append(translated())
    components.extend(extra)
    return Node(name, components, tag=tag)


def primary_button(name, key, tag=None, placement=None):
    return Node(name, [
        placement or free(),
        rounded(PRIMARY, 28, raycast=True),
        button(PRIMARY_TINT),
        layout(min_height=BUTTON_HEIGHT, preferred_height=BUTTON_HEIGHT),
    ], [label("Label", key, "label", ON_PRIMARY, "MiddleCenter", inset(24, 0, 24, 0))], tag=tag)


def secondary_button(name, key, tag=None, placement=None):
    return Node(name, [
        placement or free(),
        rounded(SURFACE, 28, raycast=True, border=4, border_colour=PRIMARY),
        button(SURFACE_TINT),
        layout(min_height=BUTTON_HEIGHT, preferred_height=BUTTON_HEIGHT),
    ], [label("Label", key, "label", PRIMARY, "MiddleCenter", inset(24, 0, 24, 0))], tag=tag)


def link_button(name, key, tag=None, align="MiddleCenter", placement=None, height=120):
    """A text button: the label is its own target graphic, so presses tint it."""
    return Node(name, [
        placement or free(),
        text(key, "label", PRIMARY, align, raycast=True),
        translated(),
        button(PRIMARY_TINT),
        layout(min_height=height, preferred_height=height),
    ], tag=tag)


def indicator(name, valid, tag):
    """A small round mark at the right end of a field; code shows one of a pair."""
    colour = SUCCESS if valid else ERROR
    glyph = "\u2714" if valid else "\u2716"
    return Node(name, [
        pinned((1, 0.5), -68, 0, 56, 56),
        rounded(colour, 999),
    ], [Node("Glyph", [fill(), text(glyph, "small", ON_PRIMARY, "MiddleCenter", wrap=False)])],
        active=False, tag=tag)


def input_box(name, tag, content="Standard", limit=64, placeholder="", indicators=None):
    """A one-line input; indicators is (valid_tag, invalid_tag) or None."""
    right = 112 if indicators else 40
    children = [
        Node("Placeholder", [inset(40, 0, right, 0), text(placeholder, "body", TEXT_MUTED, "MiddleLeft", wrap=False)]),
        Node("Text", [inset(40, 0, right, 0), input_text()]),
    ]
    if indicators:
        children.append(indicator("Valid", True, indicators[0]))
        children.append(indicator("Invalid", False, indicators[1]))
    return Node(name, [
        free(),
        rounded(SURFACE_ALT, 24, raycast=True, border=3, border_colour=OUTLINE),
        ("InputField", {
            "textComponent": Ref("Text"), "placeholder": Ref("Placeholder"),
            "contentType": content, "characterLimit": limit, "caretColor": PRIMARY,
            "selectionColor": faded(PRIMARY, 0.25), "transition": "ColorTint",
            "targetGraphic": Ref(), "colors": SURFACE_TINT}),
        layout(min_height=FIELD_HEIGHT, preferred_height=FIELD_HEIGHT),
    ], children, tag=tag)


def input_text():
    size, bold = STYLES["body"]
    return ("Text", {"text": "", "fontSize": size, "bold": bold, "alignment": "MiddleLeft",
                     "horizontalOverflow": "Overflow", "color": TEXT, "raycastTarget": False,
                     "richText": False})


def field(name, key, box, hint=None):
    """A caption over an input box, with an optional hint line under it."""
    children = [label("Label", key, "caption", TEXT_MUTED, "MiddleLeft"), box]
    if hint:
        children.append(label("Hint", hint, "caption", TEXT_MUTED, "UpperLeft"))
    return Node(name, [free(), column(spacing=12)], children)


def pill(name, value, style, ink, back, anchor, x, y, tag=None, translate=False, grow=(0.22, 0.12)):
    """A text on a capsule that follows the text's size, so an empty text shows
    nothing at all. The capsule reaches past the text by a share of its size
    (grow) on each side; the pivot puts the capsule's left edge, not the
    text's, at (x, y) from anchor, so pills of any width line up."""
    gx, gy = grow
    holder = rect(anchor, anchor, (-gx, 1 + gy), (x, y), (0, 0))
    return Node(name, [holder, row(spacing=0), fit_size()], [
        Node("Capsule", [rect((-gx, -gy), (1 + gx, 1 + gy)), rounded(back, 999), layout(ignore=True)]),
        label("Text", value, style, ink, "MiddleCenter", translate=translate, tag=tag),
    ])


def card(name, children, placement=None, spacing=28, padding=(48, 56, 48, 56), fit=False):
    components = [placement or free(), rounded(SURFACE, 36, raycast=True, shadow=CARD_SHADOW),
                  column(spacing=spacing, padding=padding)]
    if fit:
        components.append(fit_height())
    return Node(name, components, children)


def shape(name, x, y, width, height, colour, radius=0, border=0):
    """One piece of a drawn icon; a border without fill draws a ring or frame."""
    if border:
        graphic = rounded(CLEAR, radius, border=border, border_colour=colour)
    else:
        graphic = rounded(colour, radius)
    return Node(name, [centred(x, y, width, height), graphic])


# Writing ---------------------------------------------------------------------


def _assign_paths(node, parent_path, tags):
    node.path = f"{parent_path}/{node.name}"
    for tag in node.tags:
        if tag in tags:
            raise ValueError(f"tag {tag} given twice ({tags[tag]}, {node.path})")
        tags[tag] = node.path
    names = set()
    for child in node.children:
        if child.name in names:
            raise ValueError(f"two children named {child.name} under {node.path}")
        names.add(child.name)
        _assign_paths(child, node.path, tags)


def _resolve(value, node, tags):
    if isinstance(value, Ref):
        return node.path if value.relative == "." else f"{node.path}/{value.relative}"
    if isinstance(value, Tag):
        if value.name not in tags:
            raise ValueError(f"no node tagged {value.name} (asked by {node.path})")
        return tags[value.name]
    if isinstance(value, dict):
        return {k: _resolve(v, node, tags) for k, v in value.items()}
    if isinstance(value, list):
        return [_resolve(v, node, tags) for v in value]
    return value


def _number(value):
    if isinstance(value, float) and value.is_integer():
        return int(value)
    return value


def _compact(value):
    if isinstance(value, dict):
        return {k: _compact(v) for k, v in value.items()}
    if isinstance(value, list):
        return [_compact(v) for v in value]
    return _number(value)


def _write_node(node, tags, indent, out):
    pad = " " * indent
    out.append(pad + "{")
    lines = [f'{pad}  "name": {json.dumps(node.name, ensure_ascii=False)}']
    if node.layer is not None:
        lines.append(f'{pad}  "layer": {node.layer}')
    elif any(c[0] == "RectTransform" for c in node.components):
        lines.append(f'{pad}  "layer": {UI_LAYER}')
    if not node.active:
        lines.append(f'{pad}  "active": false')
    if node.components:
        comps = []
        for kind, fields in node.components:
            entry = {"type": kind}
            if fields:
                entry["fields"] = _compact(_resolve(fields, node, tags))
            comps.append(pad + "    " + json.dumps(entry, ensure_ascii=False))
        lines.append(f'{pad}  "components": [\n' + ",\n".join(comps) + f"\n{pad}  ]")
    if node.children:
        child_out = []
        for child in node.children:
            part = []
            _write_node(child, tags, indent + 4, part)
            child_out.append("\n".join(part))
        lines.append(f'{pad}  "children": [\n' + ",\n".join(child_out) + f"\n{pad}  ]")
    out.append(",\n".join(lines))
    out.append(pad + "}")


def tag_paths(roots):
    tags = {}
    for root in roots:
        _assign_paths(root, "", tags)
    return tags


def write_scene(roots):
    """The scene file's text for these root nodes."""
    tags = tag_paths(roots)
    parts = []
    for root in roots:
        out = []
        _write_node(root, tags, 4, out)
        parts.append("\n".join(out))
    return '{\n  "objects": [\n' + ",\n".join(parts) + "\n  ]\n}\n"


def generate(outputs, doc, script):
    """The command line of a generator that writes several files: with
    --check, exit status 1 (naming them) when a file differs from what
    outputs() gives; without it, write them all."""
    import argparse
    import sys

    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    files = outputs()
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    if args.check:
        stale = []
        for path, content in files.items():
            try:
                with open(path, encoding="utf-8") as current:
                    if current.read() == content:
                        continue
            except FileNotFoundError:
                pass
            stale.append(os.path.relpath(path, top))
        if stale:
            print(f"{', '.join(stale)} not what {os.path.basename(script)} writes; run it", file=sys.stderr)
            return 1
        return 0
    for path, content in files.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(content)
    return 0
