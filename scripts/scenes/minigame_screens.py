"""The block-stacking minigame's screens, for minigame.py.

One canvas at 1080 x 1920 holds the screens the screen manager switches by
name (HomeScreen, HUD, SkinsShop, GameOver, ContinueGame, Help) and the buy
pop-up it lays over the shop (BuyPopUp). Every screen root starts hidden: the
game's first initialisation opens the home screen. Widgets that a component
field names carry a tag "<Component>.<field>" (a list field's entries
"<Component>.<field>.<n>"); controls call the game's operations through the
button's scene calls (call()).

The 3-D tower shows through: screens have no backdrop except the shop, the
help screen and the pop-ups, which sit on cards over a scrim.
"""

from scene_kit import (
    ACCENT, BAR_SHADOW, BRAND_DARK, CARD_SHADOW, MARGIN, ON_PRIMARY, PRIMARY, PRIMARY_TINT, SURFACE,
    SURFACE_ALT, SURFACE_TINT, TEXT, TEXT_MUTED, TONAL, CLEAR, Node, Ref, Tag, centred, column, faded,
    fill, fit_height, free, image, inset, label, layout, pinned, rect, rounded, row, text, top_band)
from icons import badge

SCRIM = [0.043, 0.055, 0.102, 0.6]
POPUP_SHADOW = {"shadowColor": [0.043, 0.055, 0.102, 0.3], "shadowOffset": [0, 16], "shadowBlur": 48}
# Ink over the pastel sky: the theme's dark brand colour, a little see-through
# so it takes the sky's hue.
INK = faded(BRAND_DARK, 0.88)

ROUND_BUTTON = 192   # the round buttons' pictures are 192 across, their disc 160
DISC = 160
BAR_BOTTOM = 120     # the home screen's button bar above the bottom edge


def call(target, method, argument=None, component=None):
    """A scene call: target is a Tag or Ref of the object, component the
    type to call when the object carries several."""
    entry = {"target": {"object": target, "component": component} if component else target,
             "method": method}
    if argument is not None:
        entry["argument"] = argument
    return entry


def clicks(*calls):
    return ("Button", {"interactable": True, "transition": "ColorTint", "targetGraphic": Ref(),
                       "colors": PRIMARY_TINT, "onClick": {"calls": list(calls)}})


# Building blocks ----------------------------------------------------------------


def round_button(name, glyph, placement, calls, tag=None, ink=PRIMARY, extra=()):
    """A white disc with the card shadow and a glyph in the primary colour,
    the look of the pictures of the sound and AR toggles."""
    return Node(name, [placement, rounded(CLEAR, 999, raycast=True), clicks(*calls)] + list(extra), [
        Node("Disc", [centred(0, 4, DISC, DISC), rounded(SURFACE, 999, shadow=CARD_SHADOW)], [
            Node("Glyph", [fill(), ("Text", dict(text(glyph, "title", ink, "MiddleCenter", wrap=False)[1],
                                                 fontSize=84))]),
        ]),
    ], tag=tag)


def picture_button(name, placement, calls, tag, extra=()):
    """A round button whose whole face is a picture the code sets (the sound
    and AR toggles): the Image is the button's own graphic."""
    return Node(name, [placement, ("Image", {"color": [1, 1, 1, 1], "raycastTarget": True,
                                             "preserveAspect": True}), clicks(*calls)] + list(extra), tag=tag)


def pill(name, tag, placement, coin=True, value="0"):
    """A coin and a number on a white capsule."""
    children = []
    if coin:
        children.append(coin_mark("Coin", pinned((0, 0.5), 58, 0, 72, 72)))
    children.append(label("Value", value, "label", TEXT, "MiddleLeft",
                          inset(108 if coin else 32, 0, 32, 0), translate=False, tag=tag))
    return Node(name, [placement, rounded(SURFACE, 999, shadow=CARD_SHADOW)], children)


def coin_mark(name, placement):
    """The game's coin: an accent disc with a lighter face and a star."""
    return Node(name, [placement, rounded([0.788, 0.51, 0.086, 1], 999)], [
        Node("Face", [inset(6, 4, 6, 8), rounded(ACCENT, 999)], [
            Node("Star", [fill(), text("\u2605", "caption", [1, 0.886, 0.627, 1], "MiddleCenter", wrap=False)]),
        ]),
    ])


def action_button(name, key, calls, primary=True, tag=None, glyph=None):
    face = PRIMARY if primary else SURFACE
    ink = ON_PRIMARY if primary else PRIMARY
    fields = {"color": face, "cornerRadius": 28, "raycastTarget": True}
    if not primary:
        fields.update(borderWidth=4, borderColor=PRIMARY)
    children = [label("Label", key, "label", ink, "MiddleCenter", inset(24, 0, 24, 0))]
    if glyph:
        children = [Node("Glyph", [pinned((0, 0.5), 72, 0, 80, 80),
                                   text(glyph, "heading", ink, "MiddleCenter", wrap=False)]),
                    label("Label", key, "label", ink, "MiddleCenter", inset(112, 0, 112, 0))]
    return Node(name, [
        free(), ("RoundedImage", fields),
        ("Button", {"interactable": True, "transition": "ColorTint", "targetGraphic": Ref(),
                    "colors": PRIMARY_TINT if primary else SURFACE_TINT, "onClick": {"calls": list(calls)}}),
        layout(min_height=140, preferred_height=140),
    ], children, tag=tag)


def scrim(name="Scrim", raycast=True):
    return Node(name, [fill(), image(SCRIM, raycast=raycast)])


def popup_card(name, children, width=920, y=0):
    return Node(name, [
        rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, y), (width, 0)),
        rounded(SURFACE, 48, raycast=True, shadow=POPUP_SHADOW),
        column(spacing=32, padding=(64, 72, 64, 64)),
        fit_height(),
    ], children)


def screen(name, children, tag, components=()):
    return Node(name, [fill()] + list(components), children, active=False, tag=tag)


# Screens -----------------------------------------------------------------------------


def home_screen(ui, game, shop, sound, minifunctions):
    """The tower on its own, the title, the tap hint and a bar of round
    buttons; a tap anywhere else starts the game."""
    tap_area = Node("TapArea", [fill(), image(CLEAR, raycast=True),
                                clicks(call(game, "StartGame", component="GameMode"))])
    title = Node("Title", [top_band(420, top=170), column(spacing=8, align="UpperCenter")], [
        label("Name", "GAME_TITLE", "display", INK, "MiddleCenter", extra=[layout(preferred_height=130)]),
        label("Subtitle", "GAME_SUBTITLE", "body", faded(BRAND_DARK, 0.66), "MiddleCenter",
              extra=[layout(preferred_height=60)]),
    ])
    hint = Node("TapHint", [rect((0.5, 0), (0.5, 0), (0.5, 0.5), (0, 520), (760, 110)),
                            rounded(faded(SURFACE, 0.86), 999, shadow=CARD_SHADOW),
                            ("shrinkGrowAnim", {"min": 0, "max": 24, "speed": 1})], [
        label("Label", "TAP_TO_PLAY", "label", TEXT, "MiddleCenter", inset(56, 0, 56, 0)),
    ], tag="GameMode.startGameGraphic")
    surface = Node("SurfaceHint", [rect((0.5, 0), (0.5, 0), (0.5, 0.5), (0, 520), (880, 150)),
                                   rounded(faded(BRAND_DARK, 0.82), 48)], [
        label("Label", "AR_FIND_SURFACE", "body", [0.961, 0.965, 0.98, 1], "MiddleCenter", inset(48, 0, 48, 0)),
    ], active=False, tag="GameMode.SurfaceNotFoundGraphic")

    # Five buttons across the bottom: leave, shop, sound, AR, help. A row, so
    # the AR button, hidden where the device has no AR, leaves no gap.
    def slot():
        return ("LayoutElement", {"minWidth": ROUND_BUTTON, "preferredWidth": ROUND_BUTTON,
                                  "minHeight": ROUND_BUTTON, "preferredHeight": ROUND_BUTTON})
    bar = Node("Buttons", [rect((0, 0), (1, 0), (0.5, 0), (0, BAR_BOTTOM), (0, ROUND_BUTTON)),
                           row(spacing=0, align="MiddleCenter")], [
        round_button("Home", "\u2302", free(), [call(minifunctions, "ReturnToApp", component="MiniFunctionManager")],
                     extra=[slot()]),
        round_button("Shop", "\u2605", free(), [call(shop, "OpenSkinsScreen", component="SkinsShopManager")],
                     extra=[slot()]),
        picture_button("Sound", free(), [call(sound, "toggleSoundOnOff", component="SoundManager")],
                       "UIManager.soundImage", extra=[slot()]),
        picture_button("AR", free(), [call(game, "SwitchGameMode", component="GameMode")], "UIManager.ARBtn",
                       extra=[slot()]),
        round_button("Help", "?", free(), [call(ui, "OpenScreen", "Help", component="UIManager")], extra=[slot()]),
    ])
    return screen("HomeScreen", [tap_area, title, surface, hint, bar], "Screens.HomeScreen")


def hud_screen():
    """The score, large, over the tower and the coins of the running game in
    a corner; nothing here takes a tap, so every tap drops the block."""
    big = dict(text("0", "display", INK, "MiddleCenter", wrap=False)[1], fontSize=180)
    score = Node("Score", [top_band(260, top=200), ("Text", big)], tag="UIManager.scoretext_HUD.0")
    cash = pill("Cash", "UIManager.cashtext_HUD", pinned((1, 1), -MARGIN, -96, 250, 104, (1, 0.5)))
    return screen("HUD", [score, cash], "Screens.HUD")


def shop_item_template(item_tag):
    """One skin of the shop: its thumbnail, cost, lock and selection frame.
    The grid places and sizes the copies; the template waits out of sight."""
    return Node("ShopItemTemplate", [
        rect((0, 1), (0, 1), (0, 1), (0, 0), (274, 274)),
        rounded(SURFACE, 36, raycast=True, shadow=CARD_SHADOW),
        ("Button", {"interactable": True, "transition": "ColorTint", "targetGraphic": Ref(),
                    "colors": SURFACE_TINT}),
    ], [
        Node("Thumbnail", [inset(18, 18, 18, 18), ("Image", {"color": [1, 1, 1, 1], "preserveAspect": True})],
             tag="ShopItem.thumbNailImage"),
        Node("Cost", [rect((0.5, 0), (0.5, 0), (0.5, 0), (0, 26), (170, 64)),
                      rounded(faded(BRAND_DARK, 0.82), 999)], [
            coin_mark("Coin", pinned((0, 0.5), 34, 0, 44, 44)),
            label("Value", "0", "caption", [0.961, 0.965, 0.98, 1], "MiddleCenter", inset(56, 0, 14, 0),
                  translate=False, tag="ShopItem.costText"),
        ]),
        Node("Lock", [fill(), rounded(faded(BRAND_DARK, 0.35), 36)], [
            badge("Badge", "lock", 110, faded(BRAND_DARK, 0.85), ON_PRIMARY, 0, 26),
        ], tag="ShopItem.lockImg"),
        Node("Selected", [fill(), rounded(CLEAR, 36, border=10, border_colour=PRIMARY)], [
            Node("Check", [pinned((1, 1), -30, -30, 72, 72), rounded(PRIMARY, 999, border=6, border_colour=SURFACE)], [
                Node("Glyph", [fill(), text("\u2714", "caption", ON_PRIMARY, "MiddleCenter", wrap=False)]),
            ]),
        ], active=False, tag="ShopItem.selectedOverlayImg"),
    ], tag=item_tag, carries="ShopItem")


def skins_screen(ui, grid):
    header = Node("Header", [top_band(200), rounded(SURFACE, 0, shadow=BAR_SHADOW)], [
        Node("Back", [pinned((0, 0.5), MARGIN + 60, -10, 120, 120), rounded(CLEAR, 999, raycast=True),
                      clicks(call(ui, "Back", component="UIManager"))], [
            Node("Glyph", [fill(), text("\u276e", "title", PRIMARY, "MiddleCenter", wrap=False)]),
        ]),
        label("Title", "SKINS_SHOP", "title", TEXT, "MiddleCenter",
              rect((0, 0.5), (1, 0.5), (0.5, 0.5), (0, -10), (-560, 100))),
        pill("Cash", "UIManager.cashText", pinned((1, 0.5), -MARGIN, -10, 250, 104, (1, 0.5))),
    ])
    content = Node("Content", [top_band(0), (grid, {"coloumns": 3, "padding": 40, "spacing": 32})],
                   tag="SkinsShopManager.container")
    scroll = Node("Scroll", [
        inset(MARGIN - 40, 200 + 24, MARGIN - 40, 0),
        image(CLEAR, raycast=True),
        ("RectMask2D", {}),
        ("ScrollRect", {"content": Ref("Content"), "viewport": Ref(), "horizontal": False, "vertical": True,
                        "movementType": "Clamped", "inertia": True}),
    ], [content])
    hint = label("Hint", "SKINS_HINT", "caption", TEXT_MUTED, "MiddleCenter",
                 rect((0, 0), (1, 0), (0.5, 0), (0, 56), (-2 * MARGIN, 100)))
    templates = Node("Templates", [fill()], [shop_item_template("SkinsShopManager.shopItemTemplate")], active=False)
    return screen("SkinsShop", [Node("Backdrop", [fill(), image([0.957, 0.961, 0.976, 1], raycast=True)]),
                                scroll, header, hint, templates], "Screens.SkinsShop")


def game_over_screen(game, ui, shop, minifunctions):
    """The score of the game just played on a card, and the ways on."""
    card = popup_card("Card", [
        label("Title", "GAME_OVER", "title", TEXT, "MiddleCenter", tag="UIManager.highScoreText_GameOver",
              extra=[layout(preferred_height=90)]),
        label("Caption", "SCORE", "caption", TEXT_MUTED, "MiddleCenter", tag="UIManager.scoreText_Gameover",
              extra=[layout(preferred_height=44)]),
        Node("Score", [free(), text("0", "display", PRIMARY, "MiddleCenter", wrap=False), layout(preferred_height=170)],
             tag="UIManager.scoretext_HUD.1"),
        label("Hint", "GAME_OVER_HINT", "caption", TEXT_MUTED, "MiddleCenter", tag="UIManager.cashText_GameOver"),
        action_button("PlayAgain", "PLAY_AGAIN", [call(game, "InitGame", component="GameManager")], glyph="\u21bb"),
        Node("More", [free(), row(spacing=24, align="MiddleCenter"), layout(preferred_height=140)], [
            small_button("Home", "HOME", [call(minifunctions, "ReturnToApp", component="MiniFunctionManager")]),
            small_button("Shop", "SKINS_SHOP", [call(shop, "OpenSkinsScreen", component="SkinsShopManager")]),
            small_button("Rate", "RATE_GAME", [call(game, "RateGame", component="GameManager")]),
        ]),
    ], y=-80)
    return screen("GameOver", [card], "Screens.GameOver")


def small_button(name, key, calls):
    return Node(name, [
        free(), rounded(SURFACE, 28, raycast=True, border=4, border_colour=PRIMARY),
        ("Button", {"interactable": True, "transition": "ColorTint", "targetGraphic": Ref(),
                    "colors": SURFACE_TINT, "onClick": {"calls": list(calls)}}),
        layout(min_height=140, preferred_height=140, preferred_width=248, flexible_width=1),
    ], [label("Label", key, "caption", PRIMARY, "MiddleCenter", inset(12, 0, 12, 0))])


def continue_screen(ui):
    """The continue offer, counting down round its ring; no operation of the
    game raises it, but it is ready for an advert provider."""
    ring = Node("Countdown", [free(), layout(preferred_height=260)], [
        Node("Track", [centred(0, 0, 240, 240), rounded(SURFACE_ALT, 999)]),
        Node("Fill", [centred(0, 0, 240, 240),
                      ("Image", {"color": PRIMARY, "type": "Filled", "fillMethod": "Radial360", "fillOrigin": 2,
                                 "fillClockwise": False, "fillAmount": 1})], tag="ContinueGameScreen.loadingImg"),
        Node("Hole", [centred(0, 0, 196, 196), rounded(SURFACE, 999)], [
            Node("Glyph", [fill(), text("\u25b6", "title", PRIMARY, "MiddleCenter", wrap=False)]),
        ]),
    ])
    this = Tag("Screens.ContinueGame")
    card = popup_card("Card", [
        label("Title", "CONTINUE_QUESTION", "heading", TEXT, "MiddleCenter", extra=[layout(preferred_height=80)]),
        ring,
        action_button("Watch", "CONTINUE_WATCH", [call(this, "ShowAd", component="ContinueGameScreen")]),
        action_button("NoThanks", "NO_THANKS", [
            call(this, "CloseScreen", component="ContinueGameScreen"),
            call(ui, "OpenScreen", "GameOver", component="UIManager"),
        ], primary=False),
    ])
    fields = {"timeInSeconds": 5, "loadingImg": Tag("ContinueGameScreen.loadingImg"),
              "successCallback": {"calls": []},
              "failureCallback": {"calls": [call(ui, "OpenScreen", "GameOver", component="UIManager")]}}
    return screen("ContinueGame", [scrim(), card], "Screens.ContinueGame",
                  components=[("ContinueGameScreen", fields)])


def buy_popup(ui, shop):
    card = popup_card("Card", [
        Node("Badge", [free(), layout(preferred_height=140)], [coin_mark("Coin", centred(0, 0, 140, 140))]),
        Node("Question", [free(), text("", "heading", TEXT, "MiddleCenter"), layout(min_height=80)],
             tag="UIManager.buyPopUpText"),
        action_button("Buy", "BUY", [call(shop, "BuyItem", component="SkinsShopManager")]),
        action_button("Cancel", "CANCEL", [call(ui, "CloseModal", component="UIManager")], primary=False),
    ])
    return screen("BuyPopUp", [scrim(), card], "Screens.BuyPopUp")


HELP_RULES = [
    ("\u25bc", "HELP_RULE_TAP"),
    ("\u2702", "HELP_RULE_CUT"),
    ("\u2605", "HELP_RULE_PERFECT"),
    ("\u00bb", "HELP_RULE_SPEED"),
]


def help_screen(ui):
    rules = []
    for i, (glyph, key) in enumerate(HELP_RULES):
        # The text takes the column's width less the badge's; the badge sits
        # in that margin, outside the layout.
        rules.append(Node(f"Rule{i + 1}", [free(), column(spacing=0, padding=(132, 14, 0, 14)),
                                           layout(min_height=100)], [
            Node("Badge", [pinned((0, 1), 50, -50, 100, 100), rounded(TONAL, 999), layout(ignore=True)], [
                Node("Glyph", [fill(), text(glyph, "heading", PRIMARY, "MiddleCenter", wrap=False)]),
            ]),
            label("Text", key, "body", TEXT, "UpperLeft"),
        ]))
    card = popup_card("Card", [
        label("Title", "HELP_TITLE", "heading", TEXT, "MiddleCenter", extra=[layout(preferred_height=80)]),
        label("Intro", "HELP_TEXT", "body", TEXT_MUTED, "UpperCenter"),
    ] + rules + [
        action_button("Close", "BACK", [call(ui, "Back", component="UIManager")]),
    ], width=968)
    return screen("Help", [scrim(), card], "Screens.Help")
