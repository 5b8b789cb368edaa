"""The pieces every screen of the main scene is made of: the panel holder and
its screen, the header bar, the scrolling body, the themed controls that carry
icons, picture frames, empty-list views and the sub-panel window.

Sizes are canvas units at 1080 x 1920 (docs/theme.md); y grows upwards in
placements measured from a centre, downwards in offsets from a top edge.
"""

from icons import badge, glyph
from scene_kit import (
    ACCENT, BACKGROUND, BAR_SHADOW, BRAND_DARK, BUTTON_HEIGHT, CLEAR, HEADER_HEIGHT,
    MARGIN, ON_PRIMARY, PRIMARY, PRIMARY_TINT, SURFACE, SURFACE_ALT, SURFACE_TINT, TEXT,
    TEXT_MUTED, TONAL, VEIL, VEIL_TINT, Node, Ref, button, column, fill, fit_height, free, image,
    inset, label, layout, pinned, rect, rounded, text, top_band)

POP_UP_SHADOW = {"shadowColor": [0.043, 0.055, 0.102, 0.3], "shadowOffset": [0, 16], "shadowBlur": 48}
SCRIM = [0.043, 0.055, 0.102, 0.6]
POP_UP_WIDTH = 920


def brand_mark(name, size, placement=None):
    """The brand's square: stacked blocks on the accent colour."""
    return badge(name, "play", size, ACCENT, BRAND_DARK, placement=placement)


def screen_background():
    # Catches taps, so a panel opened over the main menu's view covers its tiles.
    return Node("Background", [fill(), image(BACKGROUND, raycast=True)])


def header(title_key, back_tag):
    """The bar on top of a panel: a back button and the panel's title."""
    return Node("Header", [top_band(HEADER_HEIGHT), rounded(SURFACE, 0, raycast=True, shadow=BAR_SHADOW)], [
        Node("Back", [
            pinned((0, 0.5), 40 + 60, 0, 120, 120),
            rounded(SURFACE_ALT, 999, raycast=True),
            button(SURFACE_TINT),
        ], [Node("Glyph", [fill(), text("\u2190", "title", TEXT, "MiddleCenter", wrap=False)])],
            tag=back_tag),
        label("Title", title_key, "heading", TEXT, "MiddleLeft", inset(184, 0, MARGIN, 0)),
    ])


def body(children, spacing=32, scroll=True, content_tag=None, scroll_tag=None, cull=False):
    """The part of a panel under its header: a column of cards and texts. A
    form scrolls on a screen too short for it; on a phone it fits as it is.
    A list's cards go into the column (content_tag) and the view is put back
    to the top by its panel (scroll_tag); a long list turns off the faces of
    the cards far out of view (cull)."""
    padding = (MARGIN, 40, MARGIN, 40)
    if not scroll:
        return Node("Body", [inset(0, HEADER_HEIGHT, 0, 0), column(spacing, padding)], children)
    content = Node("Content", [top_band(0), column(spacing, padding), fit_height()], children,
                   tag=content_tag)
    return Node("Body", [
        inset(0, HEADER_HEIGHT, 0, 0),
        image(CLEAR, raycast=True),
        ("RectMask2D", {}),
        ("ScrollRect", {"content": Ref("Content"), "viewport": Ref(), "horizontal": False,
                        "vertical": True, "movementType": "Clamped", "inertia": True}),
    ] + ([("ScrollCulling", {})] if cull else []), [content], tag=scroll_tag)


def view(name, title_key, back_tag, children, tag=None, active=True, spacing=32, scroll=True,
         content_tag=None, scroll_tag=None, cull=False):
    # The header comes last, so its shadow lies over a form scrolled beneath it.
    return Node(name, [fill()], [body(children, spacing, scroll, content_tag, scroll_tag, cull),
                                 header(title_key, back_tag)], tag=tag, active=active)


def intro(key, name="Intro"):
    return label(name, key, "body", TEXT_MUTED, "UpperLeft")


def heading(key, name="Heading"):
    return label(name, key, "heading", TEXT, "UpperLeft")


def panel(component, screen):
    """The always-active holder of a panel component and its root screen."""
    return Node(component, [fill()], [screen], tag=f"MainMenu.m_{component}", carries=component)


def screen(tag, children):
    """A panel's root: the background that catches taps, then its views."""
    return Node("Screen", [fill()], [screen_background()] + children, active=False, tag=tag)


# Controls with icons -------------------------------------------------------------


def action_button(name, key, kind, tag, height=148):
    """One of a card's actions: an icon over a short label on a tonal face.
    The veil on top is the target graphic, so an action the code switches off
    (a product no shop carries, a shop without a phone) fades whole."""
    return Node(name, [
        free(),
        rounded(TONAL, 28),
        button(VEIL_TINT, "Veil"),
        layout(min_height=height, preferred_height=height, flexible_width=1),
    ], [
        glyph("Icon", kind, 60, PRIMARY, TONAL, pinned((0.5, 1), 0, -22, 60, 60, (0.5, 1))),
        label("Label", key, "action", PRIMARY, "MiddleCenter", rect((0, 0), (1, 0), (0.5, 0), (0, 16), (-4, 40))),
        Node("Veil", [fill(), rounded(VEIL, 28, raycast=True)]),
    ], tag=tag)


def actions(name, buttons, placement, spacing=12):
    """A row of action buttons sharing the width."""
    return Node(name, [placement, ("HorizontalLayoutGroup", {
        "padding": {"left": 0, "right": 0, "top": 0, "bottom": 0}, "spacing": spacing,
        "childAlignment": "MiddleCenter", "childControlWidth": True, "childControlHeight": True,
        "childForceExpandWidth": True, "childForceExpandHeight": True})], buttons)


def icon_primary_button(name, key, kind, tag, placement=None, height=BUTTON_HEIGHT):
    """The primary button with an icon before its label."""
    return Node(name, [
        placement or free(),
        rounded(PRIMARY, 28, raycast=True),
        button(PRIMARY_TINT),
        layout(min_height=height, preferred_height=height),
    ], [
        glyph("Icon", kind, 52, ON_PRIMARY, PRIMARY, pinned((0, 0.5), 28 + 26, 0, 52, 52)),
        label("Label", key, "label", ON_PRIMARY, "MiddleCenter", inset(84, 0, 16, 0)),
    ], tag=tag)


def close_button(name, tag, placement):
    """A round cross in a sheet's corner."""
    return Node(name, [placement, rounded(SURFACE_ALT, 999, raycast=True), button(SURFACE_TINT)], [
        Node("Glyph", [fill(), text("\u2715", "heading", TEXT, "MiddleCenter", wrap=False)]),
    ], tag=tag)


# Pictures and empty lists -----------------------------------------------------------


def picture_frame(name, height, kind, image_tag, fitter_tag, placement=None, radius=28):
    """A fixed frame for a picture from the back end or the gallery: a drawn
    badge fills it until the picture arrives, then the picture lies over the
    badge at its own proportions (the fitter keeps it inside the frame)."""
    return Node(name, [
        placement or free(),
        rounded(SURFACE_ALT, radius),
        layout(min_height=height, preferred_height=height),
    ], [
        badge("Placeholder", kind, min(height * 0.46, 200), TONAL, PRIMARY),
        Node("Picture", [
            fill(),
            ("Image", {"color": [1, 1, 1, 1], "raycastTarget": False}),
            ("AspectRatioFitter", {"aspectMode": "FitInParent", "aspectRatio": 1}),
        ], active=False, tag=(image_tag, fitter_tag)),
    ])


def empty_state(name, kind, key, tag, height=1300):
    """What a list shows when it has nothing: a large badge over a line of
    text; hidden as authored, the panel shows it."""
    return Node(name, [free(), layout(min_height=height, preferred_height=height)], [
        badge("Badge", kind, 240, TONAL, PRIMARY, placement=pinned((0.5, 0.5), 0, 110, 240, 240)),
        label("Text", key, "body", TEXT_MUTED, "UpperCenter",
              rect((0, 0.5), (1, 0.5), (0.5, 1), (0, -40), (-96, 220))),
    ], active=False, tag=tag)


# Sub-panels ---------------------------------------------------------------------


def sub_panel(name, tag, children, spacing=40, width=POP_UP_WIDTH, padding=(64, 64, 64, 56)):
    """A window over its panel, hidden as authored: a scrim that takes every
    tap, so nothing beneath reacts, and a centred card that is as tall as what
    it holds, up to the screen less 160 above and below (a scroll_text inside
    it gives way first)."""
    return Node(name, [
        fill(),
        ("VerticalLayoutGroup", {
            "padding": {"left": 0, "right": 0, "top": 160, "bottom": 160}, "spacing": 0,
            "childAlignment": "MiddleCenter", "childControlWidth": False, "childControlHeight": True,
            "childForceExpandWidth": False, "childForceExpandHeight": False}),
    ], [
        Node("Scrim", [fill(), image(SCRIM, raycast=True), layout(ignore=True)]),
        Node("Card", [
            rect(size=(width, 0)),
            rounded(SURFACE, 48, raycast=True, shadow=POP_UP_SHADOW),
            column(spacing=spacing, padding=padding),
        ], children),
    ], active=False, tag=tag)


def scroll_text(name, value, style, colour, align, tag, min_height=120):
    """A text set by code, in a view that asks for the text's height and
    scrolls it when the window gives less."""
    words = dict(text(value, style, colour, align)[1], verticalOverflow="Overflow")
    return Node(name, [
        free(),
        ("RectMask2D", {}),
        ("ScrollRect", {"content": Ref("Text"), "horizontal": False, "vertical": True,
                        "movementType": "Clamped", "inertia": True}),
        ("ScrollContentHeight", {"m_Content": Ref("Text"), "m_MinHeight": min_height, "raycastTarget": True}),
    ], [Node("Text", [top_band(0), ("Text", words), fit_height()], tag=tag)])
