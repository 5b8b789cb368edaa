"""The story and settings screens of the main scene, and the sheet in which
the user picks a picture for a story when the platform lets the app present
the choice itself."""

from icons import badge
from menu_layout import SCRIM, close_button, empty_state, heading, picture_frame, screen, view
from scene_kit import (
    CARD_SHADOW, MARGIN, ON_PRIMARY, PRIMARY, SURFACE, SURFACE_ALT, SURFACE_TINT, TEXT, TEXT_MUTED,
    TONAL, Node, Ref, Tag, bottom_band, button, card, column, field, fill, fit_height, free, image,
    input_box, inset, label, layout, pinned, primary_button, rect, rounded, secondary_button, text,
    top_band, translated)


# Story -------------------------------------------------------------------------


# The caption shows four lines of body text; a line of the 42-unit text is
# 49 units high, 52 leaves it room at any canvas scale.
CAPTION_LINES = 4
CAPTION_LINE = 52
CAPTION_PAD = 28  # above and below the text


def caption_box():
    """The story's caption: up to 500 characters, wrapped, Return starting a
    new line; four lines show and the text scrolls by lines to keep the caret
    in view. A translated placeholder."""
    box = input_box("Input", "StoryPanel.m_StoryText", limit=500, placeholder="STORY_PLACEHOLDER")
    height = CAPTION_LINES * CAPTION_LINE + 2 * CAPTION_PAD
    for child in box.children:  # the placeholder and the text
        child.components[0] = inset(40, CAPTION_PAD, 40, CAPTION_PAD)
        child.components[1][1].update({"alignment": "UpperLeft", "horizontalOverflow": "Wrap"})
    for kind, fields in box.components:
        if kind == "InputField":
            fields["lineType"] = "MultiLineNewline"
        elif kind == "LayoutElement":
            fields.update({"minHeight": height, "preferredHeight": height})
    placeholder = box.children[0]
    placeholder.components.append(translated())
    return box


def preview():
    frame = picture_frame("Preview", 620, "picture", "StoryPanel.m_GalleryImage", "StoryPanel.m_Fitter")
    # Under the placeholder badge, a line that says no photo is chosen yet.
    frame.children[0].components[0] = pinned((0.5, 0.5), 0, 50, 200, 200)
    frame.children.insert(1, label("Hint", "STORY_NO_PHOTO", "caption", TEXT_MUTED, "MiddleCenter",
                                   rect((0, 0.5), (1, 0.5), (0.5, 1), (0, -80), (-64, 100))))
    return frame


def story_form():
    return card("Form", [
        label("About", "", "heading", TEXT, "UpperLeft", translate=False, tag="StoryPanel.m_StoryProductLabel"),
        preview(),
        secondary_button("Pick", "PICK_IMAGE", "StoryPanel.m_PickImageFromGalleryButton"),
        field("Caption", "STORY_CAPTION_LABEL", caption_box()),
        primary_button("Post", "POST_STORY", "StoryPanel.m_SaveStoryButton"),
    ], spacing=28)


def chooser_row():
    """One picture of the sheet; the chooser puts the file name into the
    row's text (its only one)."""
    return Node("Row", [
        free(),
        rounded(SURFACE, 28, raycast=True, border=3, border_colour=SURFACE_ALT),
        button(SURFACE_TINT),
        layout(min_height=152, preferred_height=152),
    ], [
        badge("Icon", "picture", 104, TONAL, PRIMARY, placement=pinned((0, 0.5), 24 + 52, 0, 104, 104)),
        label("Label", "photo.jpg", "body", TEXT, "MiddleLeft", inset(160, 0, 32, 0), translate=False),
    ], active=False, tag="PictureChooser.m_ChooserTemplate")


def chooser():
    """The sheet over the story form that lists the pictures on offer; its
    holder stays active so the chooser hears the picker while the sheet is
    hidden."""
    rows = Node("Content", [top_band(0), column(spacing=16, padding=(0, 8, 0, 40)), fit_height()], [
        empty_state("Empty", "picture", "NO_PICTURES", "PictureChooser.m_NoPicturesLabel", height=600),
        chooser_row(),
    ], tag="PictureChooser.m_ChooserContainer")
    listing = Node("List", [
        inset(MARGIN, 220, MARGIN, 0),
        image([1, 1, 1, 0], raycast=True),
        ("RectMask2D", {}),
        ("ScrollRect", {"content": Ref("Content"), "viewport": Ref(), "horizontal": False,
                        "vertical": True, "movementType": "Clamped", "inertia": True}),
    ], [rows], tag="PictureChooser.m_ChooserScroll")
    # Drawn past the bottom edge, so only its top corners are round.
    sheet = Node("Panel", [bottom_band(1460, bottom=-60), rounded(SURFACE, 48, raycast=True, shadow=CARD_SHADOW)], [
        Node("Handle", [pinned((0.5, 1), 0, -24, 120, 10), rounded(SURFACE_ALT, 999)]),
        label("Title", "PICK_IMAGE", "heading", TEXT, "MiddleLeft",
              rect((0, 1), (1, 1), (0.5, 1), (-60, -64), (-2 * MARGIN - 120, 120))),
        close_button("Close", "PictureChooser.m_ChooserCancelButton",
                     pinned((1, 1), -MARGIN - 60, -64 - 60, 120, 120)),
        Node("Viewport", [inset(0, 0, 0, 60)], [listing]),
    ])
    return Node("Chooser", [fill()], [
        Node("Sheet", [fill()], [
            Node("Scrim", [fill(), image(SCRIM, raycast=True)]),
            sheet,
        ], active=False, tag="PictureChooser.m_ChooserPanel"),
    ], carries="PictureChooser")


def story_screen():
    form = view("View", "STORY_TITLE", "StoryPanel.m_CancelStoryButton", [story_form()])
    return screen("StoryPanel.m_StoryPanel", [form, chooser()])


# Settings ----------------------------------------------------------------------

LANGUAGES = [
    # object, badge letters, the language's own name, culture, mark's field
    ("English", "EN", "English", "en-GB", "SettingsPanel.m_SelectedEnGB"),
    ("Greek", "\u0395\u039b", "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", "el-GR",
     "SettingsPanel.m_SelectedElGR"),
]


def language_option(name, letters, words, culture, mark_tag):
    """A language's row: its letters on a badge, its name in itself (never
    translated), and the mark the panel shows beside the current one."""
    mark = Node("Selected", [pinned((1, 0.5), -40 - 36, 0, 72, 72), ("Image", {"color": [1, 1, 1, 0], "raycastTarget": False})], [
        Node("Disc", [fill(), rounded(PRIMARY, 999)]),
        Node("Glyph", [fill(), text("\u2714", "label", ON_PRIMARY, "MiddleCenter", wrap=False)]),
    ], active=False, tag=mark_tag)
    return Node(name, [
        free(),
        rounded(SURFACE, 36, raycast=True, shadow=CARD_SHADOW),
        button(SURFACE_TINT),
        layout(min_height=184, preferred_height=184),
    ], [
        Node("Badge", [pinned((0, 0.5), 40 + 56, 0, 112, 112), rounded(TONAL, 999)], [
            Node("Letters", [fill(), text(letters, "label", PRIMARY, "MiddleCenter", wrap=False)]),
        ]),
        label("Label", words, "label", TEXT, "MiddleLeft", inset(40 + 112 + 32, 0, 140, 0), translate=False),
        mark,
    ], behaviours=[("Sarnic.UI.LocalisationButton", {
        "m_SettingsPanel": Tag("MainMenu.m_SettingsPanel"), "m_LocalisationCode": culture})])


def settings_screen():
    art = Node("Art", [free(), layout(min_height=260, preferred_height=260)], [
        badge("Badge", "globe", 220, TONAL, PRIMARY, placement=pinned((0.5, 0.5), 0, 0, 220, 220)),
    ])
    content = view("View", "SETTINGS_TITLE", "SettingsPanel.m_CancelButton", [
        art,
        heading("LANGUAGE"),
        *[language_option(*entry) for entry in LANGUAGES],
        label("Hint", "LANGUAGE_HINT", "caption", TEXT_MUTED, "UpperLeft"),
    ], spacing=28)
    return screen("SettingsPanel.m_SettingsPanel", [content])
