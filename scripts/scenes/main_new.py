#!/usr/bin/env python3
"""Writes scenes/Main-New.scene.json: the main menu's view and its nine panels.

    scripts/scenes/main_new.py            write the scene
    scripts/scenes/main_new.py --check    exit 1 when the written scene is stale
    scripts/scenes/main_new.py --widgets-only [--out FILE]
                                          the look alone, without the menu's
                                          components (for trying layouts)

Every panel component sits on an always-active full-screen object under the
canvas (/MainMenu/<Panel>) whose child "Screen" is the root the code shows
and hides. Widgets that a component field names carry a tag
"<Component>.<field>"; the node that carries a component (a panel's holder, a
list's template card, the picture chooser's holder) gets its entry filled
from those tags, and the writer stops when a field has no widget or a widget
no field. The beacon scanner is a root object of its own beside the canvas.

The screens are built in menu_layout.py (shared pieces), list_panels.py
(products, shops, coupons) and form_panels.py (story, settings); this file
holds the main menu's view, the account forms and the assembly.
"""

import argparse
import json
import os
import sys

sys.dont_write_bytecode = True  # no cache folder beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from form_panels import settings_screen, story_screen  # noqa: E402
from icons import badge  # noqa: E402
from list_panels import coupons_screen, products_screen, shops_screen  # noqa: E402
from menu_layout import brand_mark, heading, intro, panel, screen_background, view  # noqa: E402
from scene_kit import (  # noqa: E402
    ACCENT, BACKGROUND, BRAND_DARK, CARD_SHADOW, ERROR, MARGIN, ON_PRIMARY, PRIMARY, PRIMARY_TINT, SURFACE,
    SURFACE_TINT, TEXT, TEXT_MUTED, TEXT_ON_DARK, TONAL, Node, Tag, bottom_band, button, card,
    centred, column, faded, field, fill, fit_height, free, image, input_box, inset, label, layout,
    link_button, mix, pinned, primary_button, rect, rounded, row, secondary_button, tag_paths, text,
    top_band, write_scene)

ROOT = "MainMenu"
SCENE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scenes",
                     "Main-New.scene.json")
AUTOMATED_LOGIN = "settings/AutomatedLogin.json"

# The scene's type name of each component that the writer fills from tags.
TYPES = {
    "MainMenu": "Brindle.Framework.UI.MainMenu",
    "LoginPanel": "LoginPanel",
    "RegisterPanel": "RegisterPanel",
    "CredentialsPanel": "CredentialsPanel",
    "AccountPanel": "AccountPanel",
    "ProductsPanel": "ProductsPanel",
    "ShopsPanel": "ShopsPanel",
    "CouponsPanel": "CouponsPanel",
    "StoryPanel": "StoryPanel",
    "SettingsPanel": "SettingsPanel",
    "Product": "Brindle.Framework.UI.Product",
    "Shop": "Brindle.Framework.UI.Shop",
    "Coupon": "Brindle.Framework.UI.Coupon",
    "PictureChooser": "Brindle.Framework.UI.PictureChooser",
}
BEACON_SCANNER = "Brindle.Framework.Beacons.BluetoothManager"

# The widget fields of each component, in the components' own order.
FIELDS = {
    "MainMenu": [
        "m_CouponsPanel", "m_ProductsPanel", "m_StoryPanel", "m_LoginPanel", "m_AccountPanel",
        "m_SettingsPanel", "m_ShopsPanel", "m_RegisterPanel", "m_CredentialsPanel",
        "m_OpenCouponsButton", "m_OpenProductsButton", "m_AccountButton", "m_ExitButton",
        "m_PlayGameButton", "m_SettingsButton", "m_ScanButton", "m_ShopsButton",
        "m_MainMenuPanel"],
    "LoginPanel": [
        "m_LoginPanel", "m_LoginButton", "m_RegisterButton", "m_ForgotPasswordButton",
        "m_UsernameField", "m_PasswordField"],
    "RegisterPanel": [
        "m_RegisterPanel", "m_RegistrationForm", "m_RegisterButton", "m_CancelButton",
        "m_ActivateButton", "m_UsernameField", "m_PasswordField", "m_PasswordConfirmField",
        "m_EmailField", "m_NameField", "m_RegistrationPasswordValid",
        "m_RegistrationPasswordInvalid", "m_RegistrationConfirmValid",
        "m_RegistrationConfirmInvalid", "m_RegistrationEmailValid", "m_RegistrationEmailInvalid",
        "m_ConfirmationForm", "m_ConfirmUsernameField", "m_ConfirmPasswordField",
        "m_ConfirmTokenField", "m_ConfirmButton", "m_ConfirmCancelButton"],
    "CredentialsPanel": [
        "m_CredentialsPanel", "m_ChoicePanel", "m_ChoiceRemindUsername", "m_ChoiceResetPassword",
        "m_ChoiceCancel", "m_RemindUsernameForm", "m_RemindSubmitButton", "m_RemindCancelButton",
        "m_EmailField", "m_ResetPasswordForm", "m_ResetUsernameField", "m_ResetSubmitButton",
        "m_ResetCancelButton", "m_NewPasswordForm", "m_NewUsernameField", "m_NewPasswordField",
        "m_NewConfirmPasswordField", "m_NewTokenField", "m_NewSubmitButton", "m_NewCancelButton",
        "m_NewPasswordValid", "m_NewPasswordInvalid", "m_NewConfirmValid", "m_NewConfirmInvalid"],
    "AccountPanel": [
        "m_CancelButton", "m_AccountPanel", "m_Username", "m_Points", "m_Level",
        "m_CurrentPassword", "m_NewPassword", "m_ConfirmPassword", "m_ChangePassword",
        "m_PasswordValid", "m_PasswordInvalid", "m_ConfirmPasswordValid",
        "m_ConfirmPasswordInvalid"],
    "ProductsPanel": [
        "m_ProductsCancelButton", "m_ProductsPanel", "m_ProductsContainer", "m_ProductTemplate",
        "m_ProductInfoPanel", "m_CloseProductInfoButton", "m_ProductInfoImage",
        "m_ProductInfoImageFitter", "m_ProductInfoText", "m_ProductDiscountPanel",
        "m_CloseProductDiscountButton", "m_ProductDiscountImage", "m_ProductDiscountImageFitter",
        "m_ProductDiscountText", "m_ProductsScroll", "m_NoProductsLabel"],
    "Product": [
        "m_ProductImage", "m_Fitter", "m_ProductNameLabel", "m_ProductDiscount", "m_MinigameButton",
        "m_StoryButton", "m_ProductInfoButton", "m_DiscountButton", "m_ShopsButton"],
    "ShopsPanel": [
        "m_ShopsCancelButton", "m_ShopsPanel", "m_ShopsContainer", "m_ShopTemplate",
        "m_ShopInfoPanel", "m_ShopInfoCancelButton", "m_ShopImage", "m_ShopImageFitter",
        "m_ShopName", "m_ShopInfo", "m_ShopsScroll", "m_FilterNote"],
    "Shop": [
        "m_ShopNameLabel", "m_ShopAddressLabel", "m_ShopCategory", "m_ShopMap", "m_ShopPhone",
        "m_ShopInfoButton"],
    "CouponsPanel": [
        "m_CouponsCancelButton", "m_CouponsPanel", "m_CouponsContainer", "m_NoCouponsLabel",
        "m_CouponTemplate", "m_CouponsScroll"],
    "Coupon": [
        "m_ProductImage", "m_ProductNameLabel", "m_Discount", "m_CouponCode", "m_MinigameButton",
        "m_StoryButton"],
    "StoryPanel": [
        "m_StoryPanel", "m_SaveStoryButton", "m_PickImageFromGalleryButton", "m_CancelStoryButton",
        "m_StoryText", "m_GalleryImage", "m_Fitter", "m_StoryProductLabel"],
    "PictureChooser": [
        "m_ChooserPanel", "m_ChooserContainer", "m_ChooserTemplate", "m_ChooserCancelButton",
        "m_NoPicturesLabel", "m_ChooserScroll"],
    "SettingsPanel": ["m_CancelButton", "m_SettingsPanel", "m_SelectedEnGB", "m_SelectedElGR"],
}

BADGE_TINT = TONAL
EXIT_TINT = mix(ERROR, SURFACE, 0.12)


def password_box(tag, indicators=None):
    return input_box("Input", tag, "Password", 64, indicators=indicators)


# Main menu's view ---------------------------------------------------------------

TILES = [
    ("Products", "MENU_PRODUCTS", "products", "m_OpenProductsButton"),
    ("Shops", "MENU_SHOPS", "shops", "m_ShopsButton"),
    ("Coupons", "MENU_COUPONS", "coupons", "m_OpenCouponsButton"),
    ("Scan", "MENU_SCAN", "scan", "m_ScanButton"),
    ("Play", "MENU_PLAY", "play", "m_PlayGameButton"),
    ("Account", "MENU_ACCOUNT", "account", "m_AccountButton"),
    ("Settings", "MENU_SETTINGS", "settings", "m_SettingsButton"),
    ("Exit", "MENU_EXIT", "exit", "m_ExitButton"),
]
TILE_TOP = 440
TILE_HEIGHT = 320
TILE_GAP = 24


def tile(index, name, key, kind, tag):
    column_index, row_index = index % 2, index // 2
    top = TILE_TOP + row_index * (TILE_HEIGHT + TILE_GAP)
    if column_index == 0:
        placement = rect((0, 1), (0.5, 1), (0.5, 1), ((MARGIN - 12) / 2, -top), (-(MARGIN + 12), TILE_HEIGHT))
    else:
        placement = rect((0.5, 1), (1, 1), (0.5, 1), (-(MARGIN - 12) / 2, -top), (-(MARGIN + 12), TILE_HEIGHT))
    featured = kind == "scan"
    face = PRIMARY if featured else SURFACE
    ink = ON_PRIMARY if featured else (ERROR if kind == "exit" else PRIMARY)
    back = mix(ON_PRIMARY, PRIMARY, 0.18) if featured else (EXIT_TINT if kind == "exit" else BADGE_TINT)
    words = ON_PRIMARY if featured else TEXT
    return Node(name, [
        placement,
        rounded(face, 36, raycast=True, shadow=CARD_SHADOW),
        button(PRIMARY_TINT if featured else SURFACE_TINT),
    ], [
        badge("Badge", kind, 128, back, ink, placement=pinned((0.5, 1), 0, -40, 128, 128, (0.5, 1))),
        label("Label", key, "label", words, "MiddleCenter", rect((0, 0), (1, 0), (0.5, 0), (0, 28), (-48, 112))),
    ], tag=f"MainMenu.{tag}")


def main_menu_view():
    hero = Node("Header", [top_band(560, top=-80), rounded(BRAND_DARK, 72, raycast=True)], [
        brand_mark("Mark", 96, pinned((0, 1), MARGIN, -210, 96, 96, (0, 0.5))),
        Node("Title", [pinned((0, 1), MARGIN + 96 + 28, -210, 600, 110, (0, 0.5)),
                       text("brindle", "display", ACCENT, "MiddleLeft", wrap=False)]),
        label("Welcome", "MENU_WELCOME", "title", TEXT_ON_DARK, "MiddleLeft",
              rect((0, 1), (1, 1), (0.5, 1), (0, -310), (-2 * MARGIN, 90))),
        label("Subtitle", "SPLASH_SUBTITLE", "caption", faded(TEXT_ON_DARK, 0.72), "MiddleLeft",
              rect((0, 1), (1, 1), (0.5, 1), (0, -410), (-2 * MARGIN, 60))),
    ])
    tiles = Node("Tiles", [fill()], [tile(i, *entry) for i, entry in enumerate(TILES)])
    return Node("MainMenuPanel", [fill()], [screen_background(), hero, tiles],
                active=False, tag="MainMenu.m_MainMenuPanel")


# Login ------------------------------------------------------------------------


def login_screen():
    hero = Node("Hero", [top_band(800, top=-80), rounded(BRAND_DARK, 72, raycast=True)], [
        brand_mark("Mark", 168, pinned((0.5, 1), 0, -250, 168, 168)),
        Node("Brand", [rect((0, 1), (1, 1), (0.5, 1), (0, -360), (-2 * MARGIN, 150)),
                       text("brindle", "display", ACCENT, "MiddleCenter", wrap=False)]),
        label("Subtitle", "SPLASH_SUBTITLE", "body", faded(TEXT_ON_DARK, 0.8), "MiddleCenter",
              rect((0, 1), (1, 1), (0.5, 1), (0, -510), (-2 * MARGIN, 64))),
    ])
    form = card("Form", [
        heading("LOGIN_TITLE", "Title"),
        field("Username", "USERNAME", input_box("Input", "LoginPanel.m_UsernameField")),
        field("Password", "PASSWORD", password_box("LoginPanel.m_PasswordField")),
        primary_button("SignIn", "LOGIN_BUTTON", "LoginPanel.m_LoginButton"),
        link_button("ForgotPassword", "FORGOT_PASSWORD", "LoginPanel.m_ForgotPasswordButton"),
    ], top_band(0, top=640, left=MARGIN, right=MARGIN), fit=True)
    footer = Node("Footer", [bottom_band(0, bottom=72, left=MARGIN, right=MARGIN), column(spacing=16), fit_height()], [
        label("Question", "NEW_HERE", "body", TEXT_MUTED, "MiddleCenter"),
        secondary_button("Register", "REGISTER_BUTTON", "LoginPanel.m_RegisterButton"),
    ])
    return Node("Screen", [fill()], [screen_background(), hero, form, footer],
                tag="LoginPanel.m_LoginPanel")


# Registration --------------------------------------------------------------------


def registration_form():
    form = card("Form", [
        field("Name", "NAME", input_box("Input", "RegisterPanel.m_NameField", limit=128)),
        field("Username", "USERNAME", input_box("Input", "RegisterPanel.m_UsernameField")),
        field("Email", "EMAIL", input_box("Input", "RegisterPanel.m_EmailField", "EmailAddress", 254,
                                          placeholder="name@example.com",
                                          indicators=("RegisterPanel.m_RegistrationEmailValid",
                                                      "RegisterPanel.m_RegistrationEmailInvalid"))),
        field("Password", "PASSWORD", password_box("RegisterPanel.m_PasswordField",
                                                   ("RegisterPanel.m_RegistrationPasswordValid",
                                                    "RegisterPanel.m_RegistrationPasswordInvalid")),
              hint="PASSWORD_HINT"),
        field("Confirm", "CONFIRM_PASSWORD", password_box("RegisterPanel.m_PasswordConfirmField",
                                                          ("RegisterPanel.m_RegistrationConfirmValid",
                                                           "RegisterPanel.m_RegistrationConfirmInvalid"))),
        primary_button("Submit", "REGISTER_SUBMIT", "RegisterPanel.m_RegisterButton"),
    ], spacing=24)
    return view("Registration", "REGISTER_TITLE", "RegisterPanel.m_CancelButton", [
        form,
        link_button("Activate", "ACTIVATE_BUTTON", "RegisterPanel.m_ActivateButton"),
    ], tag="RegisterPanel.m_RegistrationForm", spacing=16)


def confirmation_form():
    form = card("Form", [
        intro("CONFIRM_INFO"),
        field("Username", "USERNAME", input_box("Input", "RegisterPanel.m_ConfirmUsernameField")),
        field("Password", "PASSWORD", password_box("RegisterPanel.m_ConfirmPasswordField")),
        field("Code", "ACTIVATION_CODE", input_box("Input", "RegisterPanel.m_ConfirmTokenField", limit=128)),
        primary_button("Submit", "CONFIRM_BUTTON", "RegisterPanel.m_ConfirmButton"),
    ])
    return view("Confirmation", "CONFIRM_TITLE", "RegisterPanel.m_ConfirmCancelButton", [form],
                tag="RegisterPanel.m_ConfirmationForm", active=False)


def register_screen():
    return Node("Screen", [fill()], [screen_background(), registration_form(), confirmation_form()],
                active=False, tag="RegisterPanel.m_RegisterPanel")


# Credentials recovery --------------------------------------------------------------


def choice_option(name, key, kind, tag):
    return Node(name, [
        free(),
        rounded(SURFACE, 36, raycast=True, shadow=CARD_SHADOW),
        button(SURFACE_TINT),
        layout(min_height=184, preferred_height=184),
    ], [
        badge("Badge", kind, 112, BADGE_TINT, PRIMARY, placement=pinned((0, 0.5), 40 + 56, 0, 112, 112)),
        label("Label", key, "label", TEXT, "MiddleLeft", inset(40 + 112 + 32, 0, 112, 0)),
        Node("Chevron", [pinned((1, 0.5), -64, 0, 64, 64),
                         text("\u276f", "heading", TEXT_MUTED, "MiddleCenter", wrap=False)]),
    ], tag=tag)


def credentials_choice():
    art = Node("Art", [free(), layout(min_height=260, preferred_height=260)], [
        badge("Badge", "lock", 220, BADGE_TINT, PRIMARY, placement=centred(0, 0, 220, 220)),
    ])
    return view("Choice", "CREDENTIALS_TITLE", "CredentialsPanel.m_ChoiceCancel", [
        art,
        label("Intro", "CREDENTIALS_INFO", "body", TEXT_MUTED, "UpperCenter"),
        choice_option("RemindUsername", "REMIND_USERNAME", "account", "CredentialsPanel.m_ChoiceRemindUsername"),
        choice_option("ResetPassword", "RESET_PASSWORD", "key", "CredentialsPanel.m_ChoiceResetPassword"),
    ], tag="CredentialsPanel.m_ChoicePanel")


def remind_form():
    form = card("Form", [
        heading("REMIND_USERNAME"),
        intro("REMIND_INFO"),
        field("Email", "EMAIL", input_box("Input", "CredentialsPanel.m_EmailField", "EmailAddress", 254,
                                          placeholder="name@example.com")),
        primary_button("Submit", "SEND", "CredentialsPanel.m_RemindSubmitButton"),
    ])
    return view("RemindUsername", "CREDENTIALS_TITLE", "CredentialsPanel.m_RemindCancelButton", [form],
                tag="CredentialsPanel.m_RemindUsernameForm", active=False)


def reset_form():
    form = card("Form", [
        heading("RESET_PASSWORD"),
        intro("RESET_INFO"),
        field("Username", "USERNAME", input_box("Input", "CredentialsPanel.m_ResetUsernameField")),
        primary_button("Submit", "SEND", "CredentialsPanel.m_ResetSubmitButton"),
    ])
    return view("ResetPassword", "CREDENTIALS_TITLE", "CredentialsPanel.m_ResetCancelButton", [form],
                tag="CredentialsPanel.m_ResetPasswordForm", active=False)


def new_password_form():
    form = card("Form", [
        heading("NEW_PASSWORD_TITLE"),
        intro("NEW_PASSWORD_INFO"),
        field("Username", "USERNAME", input_box("Input", "CredentialsPanel.m_NewUsernameField")),
        field("Code", "RESET_CODE", input_box("Input", "CredentialsPanel.m_NewTokenField", limit=128)),
        field("Password", "NEW_PASSWORD", password_box("CredentialsPanel.m_NewPasswordField",
                                                       ("CredentialsPanel.m_NewPasswordValid",
                                                        "CredentialsPanel.m_NewPasswordInvalid")),
              hint="PASSWORD_HINT"),
        field("Confirm", "CONFIRM_PASSWORD", password_box("CredentialsPanel.m_NewConfirmPasswordField",
                                                          ("CredentialsPanel.m_NewConfirmValid",
                                                           "CredentialsPanel.m_NewConfirmInvalid"))),
        primary_button("Submit", "SAVE_PASSWORD", "CredentialsPanel.m_NewSubmitButton"),
    ], spacing=24)
    return view("NewPassword", "CREDENTIALS_TITLE", "CredentialsPanel.m_NewCancelButton", [form],
                tag="CredentialsPanel.m_NewPasswordForm", active=False)


def credentials_screen():
    return Node("Screen", [fill()], [screen_background(), credentials_choice(), remind_form(),
                                     reset_form(), new_password_form()],
                active=False, tag="CredentialsPanel.m_CredentialsPanel")


# Account ----------------------------------------------------------------------


def profile_card():
    points = Node("PointsBadge", [
        pinned((0, 0), 240, 40, 0, 64, (0, 0)),
        rounded(ACCENT, 999),
        row(spacing=0, padding=(28, 8, 28, 8), align="MiddleCenter"),
        ("ContentSizeFitter", {"horizontalFit": "PreferredSize"}),
    ], [label("Points", "points: \u2014", "label", BRAND_DARK, "MiddleCenter", translate=False,
              tag="AccountPanel.m_Points")])
    level = Node("LevelLine", [rect((0, 0.5), (1, 0.5), (0.5, 0.5), (100, -4), (-280, 56)),
                               row(spacing=16)], [
        label("Caption", "LEVEL", "body", TEXT_MUTED, "MiddleLeft"),
        label("Level", "\u2014", "label", TEXT, "MiddleLeft", translate=False, tag="AccountPanel.m_Level"),
    ])
    return Node("Profile", [
        free(),
        rounded(SURFACE, 36, raycast=True, shadow=CARD_SHADOW),
        layout(min_height=300, preferred_height=300),
    ], [
        badge("Avatar", "account", 160, BADGE_TINT, PRIMARY, placement=pinned((0, 0.5), 40 + 80, 0, 160, 160)),
        label("Username", "\u2014", "heading", TEXT, "MiddleLeft",
              rect((0, 1), (1, 1), (0.5, 1), (100, -40), (-280, 76)),
              translate=False, tag="AccountPanel.m_Username"),
        level,
        points,
    ])


def account_screen():
    form = card("Password", [
        heading("CHANGE_PASSWORD"),
        field("Current", "CURRENT_PASSWORD", password_box("AccountPanel.m_CurrentPassword")),
        field("New", "NEW_PASSWORD", password_box("AccountPanel.m_NewPassword",
                                                  ("AccountPanel.m_PasswordValid",
                                                   "AccountPanel.m_PasswordInvalid")),
              hint="PASSWORD_HINT"),
        field("Confirm", "CONFIRM_PASSWORD", password_box("AccountPanel.m_ConfirmPassword",
                                                          ("AccountPanel.m_ConfirmPasswordValid",
                                                           "AccountPanel.m_ConfirmPasswordInvalid"))),
        primary_button("Submit", "SAVE", "AccountPanel.m_ChangePassword"),
    ], spacing=24)
    content = view("View", "ACCOUNT_TITLE", "AccountPanel.m_CancelButton", [profile_card(), form])
    return Node("Screen", [fill()], [screen_background(), content],
                active=False, tag="AccountPanel.m_AccountPanel")


# The scene -----------------------------------------------------------------------


def components_from_tags(tags):
    """Each component's entry, its fields taken from the tagged widgets."""
    entries = {}
    for component, fields in FIELDS.items():
        values = {}
        for name in fields:
            values[name] = Tag(f"{component}.{name}")
        if component == "LoginPanel":
            values["m_AutomatedLogin"] = AUTOMATED_LOGIN
        entries[component] = (TYPES[component], values)
    expected = {f"{c}.{f}" for c, fs in FIELDS.items() for f in fs}
    unknown = sorted(set(tags) - expected)
    missing = sorted(expected - set(tags))
    if unknown or missing:
        raise SystemExit(f"widgets without a field: {unknown}; fields without a widget: {missing}")
    return entries


def add_components(root):
    """Puts each filled entry on the node that carries it, and the app
    components with fixed fields where they are asked for."""
    entries = components_from_tags(tag_paths([root]))
    carriers = {}
    for node in walk(root):
        if node.carries:
            if node.carries in carriers:
                raise SystemExit(f"{node.carries} carried twice ({carriers[node.carries]}, {node.name})")
            carriers[node.carries] = node.name
            node.components.append(entries[node.carries])
        node.components.extend(node.behaviours)
    if uncarried := sorted(set(FIELDS) - set(carriers)):
        raise SystemExit(f"no node carries {uncarried}")


def scene_roots(widgets_only=False):
    """The canvas root with the main menu's view and the panels, then the
    beacon scanner; unless widgets_only, with the app's components."""
    panels = [
        panel("LoginPanel", login_screen()),
        panel("RegisterPanel", register_screen()),
        panel("CredentialsPanel", credentials_screen()),
        panel("AccountPanel", account_screen()),
        panel("ProductsPanel", products_screen()),
        panel("ShopsPanel", shops_screen()),
        panel("CouponsPanel", coupons_screen()),
        panel("StoryPanel", story_screen()),
        panel("SettingsPanel", settings_screen()),
    ]
    root = Node(ROOT, [
        fill(),
        ("Canvas", {"referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5, "sortingOrder": 0}),
    ], [Node("Background", [fill(), image(BACKGROUND)]), main_menu_view()] + panels, carries="MainMenu")
    if widgets_only:
        return [root]
    add_components(root)
    # Outside the canvas: the scanner is no widget. Its settings are its own
    # defaults.
    return [root, Node("Beacons", [(BEACON_SCANNER, {})])]


def untranslated_keys(root):
    """Keys of translated labels that a packaged dictionary lacks."""
    resources = os.path.join(os.path.dirname(SCENE), "..", "resources", "localisation")
    dictionaries = {}
    for culture in ("en-GB", "el-GR"):
        with open(os.path.join(resources, f"{culture}.json"), encoding="utf-8") as source:
            dictionaries[culture] = json.load(source)
    missing = []
    for node in walk(root):
        kinds = [kind for kind, _ in node.components]
        if "UITranslate" not in kinds:
            continue
        key = next(fields["text"] for kind, fields in node.components if kind == "Text")
        missing += [f"{culture}: {key}" for culture, words in dictionaries.items() if key not in words]
    return missing


def walk(node):
    yield node
    for child in node.children:
        yield from walk(child)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--widgets-only", action="store_true")
    parser.add_argument("--out", default=SCENE)
    args = parser.parse_args()
    roots = scene_roots(widgets_only=args.widgets_only)
    if missing := untranslated_keys(roots[0]):
        print("labels without a translation: " + ", ".join(missing), file=sys.stderr)
        return 1
    scene = write_scene(roots)
    if args.check:
        with open(args.out, encoding="utf-8") as current:
            if current.read() != scene:
                print(f"{args.out} is not what {os.path.basename(__file__)} writes; run it", file=sys.stderr)
                return 1
        return 0
    with open(args.out, "w", encoding="utf-8") as out:
        out.write(scene)
    return 0


if __name__ == "__main__":
    sys.exit(main())
