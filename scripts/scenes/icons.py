"""The menu's icons, drawn as rounded rectangles on an 80-unit grid.

Each piece is (name, x, y, width, height, ink, radius, border): x and y are the
piece's centre from the icon's centre (y up), ink is "ink" for the icon's
colour or "cut" for the colour of the badge behind it (to carve notches and
gaps), and a border without fill draws a ring or a frame.
"""

from scene_kit import Node, centred, rounded, shape

PIECES = {
    # A shopping bag: handle ring behind the body.
    "products": [
        ("Handle", 0, 18, 34, 38, "ink", 999, 7),
        ("Body", 0, -10, 64, 50, "ink", 10, 0),
        ("Clasp", 0, -2, 26, 6, "cut", 3, 0),
    ],
    # A shop front: a scalloped awning over a framed window and a door.
    "shops": [
        ("Walls", 0, -14, 62, 42, "ink", 6, 7),
        ("Door", 10, -21, 16, 28, "ink", 3, 0),
        ("Window", -14, -12, 16, 14, "ink", 3, 0),
        ("Awning", 0, 20, 76, 18, "ink", 6, 0),
        ("ScallopLeft", -25, 10, 26, 18, "ink", 9, 0),
        ("ScallopMiddle", 0, 10, 26, 18, "ink", 9, 0),
        ("ScallopRight", 25, 10, 26, 18, "ink", 9, 0),
    ],
    # A ticket with round notches and a perforation.
    "coupons": [
        ("Ticket", 0, 0, 76, 48, "ink", 10, 0),
        ("NotchLeft", -38, 0, 20, 20, "cut", 999, 0),
        ("NotchRight", 38, 0, 20, 20, "cut", 999, 0),
        ("PerforationTop", 14, 15, 5, 10, "cut", 2, 0),
        ("PerforationMiddle", 14, 0, 5, 10, "cut", 2, 0),
        ("PerforationBottom", 14, -15, 5, 10, "cut", 2, 0),
    ],
    # A viewfinder: four corners and a scan line.
    "scan": [
        ("TopLeftAcross", -24, 32, 24, 7, "ink", 3, 0),
        ("TopLeftDown", -32.5, 24, 7, 24, "ink", 3, 0),
        ("TopRightAcross", 24, 32, 24, 7, "ink", 3, 0),
        ("TopRightDown", 32.5, 24, 7, 24, "ink", 3, 0),
        ("BottomLeftAcross", -24, -32, 24, 7, "ink", 3, 0),
        ("BottomLeftUp", -32.5, -24, 7, 24, "ink", 3, 0),
        ("BottomRightAcross", 24, -32, 24, 7, "ink", 3, 0),
        ("BottomRightUp", 32.5, -24, 7, 24, "ink", 3, 0),
        ("Line", 0, 0, 52, 7, "ink", 3, 0),
    ],
    # Three stacked blocks, slightly out of line, as in the game.
    "play": [
        ("Bottom", 0, -24, 66, 18, "ink", 5, 0),
        ("Middle", 5, -1, 56, 18, "ink", 5, 0),
        ("Top", -3, 22, 44, 18, "ink", 5, 0),
    ],
    # A head over shoulders.
    "account": [
        ("Head", 0, 17, 34, 34, "ink", 999, 0),
        ("Shoulders", 0, -22, 64, 36, "ink", 18, 0),
    ],
    # Three sliders with their knobs.
    "settings": [
        ("TrackTop", 0, 22, 68, 6, "ink", 3, 0),
        ("TrackMiddle", 0, 0, 68, 6, "ink", 3, 0),
        ("TrackBottom", 0, -22, 68, 6, "ink", 3, 0),
        ("KnobTop", -16, 22, 20, 20, "ink", 999, 0),
        ("KnobMiddle", 14, 0, 20, 20, "ink", 999, 0),
        ("KnobBottom", -4, -22, 20, 20, "ink", 999, 0),
    ],
    # A power sign: an open ring and a bar through its gap.
    "exit": [
        ("Ring", 0, -4, 62, 62, "ink", 999, 7),
        ("Gap", 0, 26, 24, 24, "cut", 0, 0),
        ("Bar", 0, 16, 7, 36, "ink", 3, 0),
    ],
    # A camera: body, lens and viewfinder bump.
    "story": [
        ("Bump", -8, 22, 30, 14, "ink", 4, 0),
        ("Body", 0, -4, 76, 50, "ink", 10, 0),
        ("Lens", 0, -4, 30, 30, "cut", 999, 0),
        ("Pupil", 0, -4, 16, 16, "ink", 999, 0),
        ("Flash", 26, 12, 8, 8, "cut", 999, 0),
    ],
    # A padlock: shackle ring behind the body, keyhole carved out.
    "lock": [
        ("Shackle", 0, 16, 40, 48, "ink", 999, 7),
        ("Body", 0, -14, 60, 44, "ink", 10, 0),
        ("Keyhole", 0, -10, 10, 10, "cut", 999, 0),
        ("KeySlot", 0, -20, 5, 14, "cut", 2, 0),
    ],
    # An envelope with its flap drawn as a notch.
    "mail": [
        ("Envelope", 0, 0, 72, 50, "ink", 8, 0),
        ("Flap", 0, 10, 52, 8, "cut", 4, 0),
    ],
    # An "i" in a ring.
    "info": [
        ("Ring", 0, 0, 68, 68, "ink", 999, 7),
        ("Dot", 0, 15, 10, 10, "ink", 999, 0),
        ("Stem", 0, -8, 9, 26, "ink", 3, 0),
    ],
    # A folded map: three panels, the middle one lower, with creases between.
    "map": [
        ("Left", -23, 3, 22, 56, "ink", 4, 0),
        ("Middle", 0, -3, 22, 56, "ink", 2, 0),
        ("Right", 23, 3, 22, 56, "ink", 4, 0),
        ("CreaseLeft", -11.5, 0, 3, 64, "cut", 0, 0),
        ("CreaseRight", 11.5, 0, 3, 64, "cut", 0, 0),
    ],
    # A mobile phone: a framed body, its earpiece and home button.
    "phone": [
        ("Body", 0, 0, 42, 68, "ink", 9, 7),
        ("Earpiece", 0, 24, 12, 4, "ink", 2, 0),
        ("Button", 0, -24, 8, 8, "ink", 999, 0),
    ],
    # A framed picture: a sun over two hills.
    "picture": [
        ("Frame", 0, 0, 74, 58, "ink", 9, 6),
        ("Sun", 16, 11, 13, 13, "ink", 999, 0),
        ("HillBack", -10, -12, 38, 22, "ink", 11, 0),
        ("HillFront", 14, -14, 26, 16, "ink", 8, 0),
    ],
    # A globe: its outline, a meridian and the equator.
    "globe": [
        ("Outline", 0, 0, 68, 68, "ink", 999, 6),
        ("Meridian", 0, 0, 28, 68, "ink", 999, 6),
        ("Equator", 0, 0, 66, 6, "ink", 3, 0),
    ],
    # A key: bow ring and a toothed shaft.
    "key": [
        ("Bow", -20, 0, 34, 34, "ink", 999, 8),
        ("Shaft", 14, 0, 40, 8, "ink", 3, 0),
        ("ToothNear", 20, -8, 6, 12, "ink", 2, 0),
        ("ToothFar", 30, -8, 6, 16, "ink", 2, 0),
    ],
}


def icon(kind, ink, cut, scale=1.0):
    """The pieces of one icon in the given colours, scaled from 80 units."""
    pieces = []
    for name, x, y, width, height, role, radius, border in PIECES[kind]:
        colour = ink if role == "ink" else cut
        pieces.append(shape(name, x * scale, y * scale, width * scale, height * scale, colour,
                            radius if radius == 999 else radius * scale, border * scale))
    return pieces


def badge(name, kind, size, back, ink, x=0, y=0, placement=None):
    """An icon on a round badge; carved parts take the badge's colour."""
    return Node(name, [placement or centred(x, y, size, size), rounded(back, 999)],
                [Node("Icon", [centred(0, 0, size, size)], icon(kind, ink, back, size / 140 * 1.1))])


def glyph(name, kind, size, ink, back, placement):
    """An icon without a badge, on a face of colour back (its carved parts)."""
    return Node(name, [placement], icon(kind, ink, back, size / 80))
