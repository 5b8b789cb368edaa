"""The list screens of the main scene: products, shops and coupons.

Each list is the scrolling body of its screen; the card that the panel copies
for every record is an inactive template inside the list's column, so it takes
no room, and the card component sits on it with its fields tagged
"<Card>.<field>". Cards have a fixed height and place their widgets by anchors;
texts set by code carry no translator.
"""

from icons import badge
from menu_layout import (
    action_button, actions, empty_state, icon_primary_button, picture_frame, screen,
    scroll_text, sub_panel, view)
from scene_kit import (
    ACCENT, BACKGROUND, BRAND_DARK, CARD_SHADOW, MARGIN, OUTLINE, PRIMARY, SURFACE, SURFACE_ALT, TEXT,
    TEXT_MUTED, TEXT_ON_DARK, TONAL, Node, column, fill, free, inset, label, layout, mix, pill, pinned,
    primary_button, rect, rounded, text)

PAD = 40
CARD_WIDTH = 1080 - 2 * MARGIN
COUPON_BACK = mix(ACCENT, SURFACE, 0.22)
COUPON_INK = mix(ACCENT, BRAND_DARK, 0.72)


def list_card(tag, carries, height, children):
    """A card of a list, hidden as authored: the panel shows it while it copies it.
    All it draws sits under one child, its face, which the list's culling turns
    off while the card is far out of view; the card keeps its place."""
    face = Node("Face", [fill(), rounded(SURFACE, 36, raycast=True, shadow=CARD_SHADOW)], children)
    return Node("Template", [
        free(),
        layout(min_height=height, preferred_height=height),
    ], [face], active=False, tag=tag, carries=carries)


def beside(left, top, height, right=PAD):
    """A band from `left` to the card's right padding, `top` below the card's top."""
    return rect((0, 1), (1, 1), (0, 1), (left, -top), (-(left + right), height))


def from_bottom(bottom, height):
    return rect((0, 0), (1, 0), (0.5, 0), (0, bottom), (-2 * PAD, height))


# Products ------------------------------------------------------------------------

COVER = 336
ACTION_HEIGHT = 148
PRODUCT_HEIGHT = PAD + COVER + 28 + ACTION_HEIGHT + PAD
NAME_LEFT = PAD + COVER + 32


def product_card():
    # The discount sits on the cover's corner as a sticker; the name has the
    # room above the primary button for three lines.
    name_height = 183
    button_height = 132
    return list_card("ProductsPanel.m_ProductTemplate", "Product", PRODUCT_HEIGHT, [
        picture_frame("Cover", COVER, "products", "Product.m_ProductImage", "Product.m_Fitter",
                      pinned((0, 1), PAD, -PAD, COVER, COVER, (0, 1))),
        pill("Discount", "", "label", BRAND_DARK, ACCENT, (0, 1), PAD + 20, -(PAD + 20),
             tag="Product.m_ProductDiscount"),
        label("Name", "\u2014", "heading", TEXT, "UpperLeft", beside(NAME_LEFT, PAD, name_height),
              translate=False, tag="Product.m_ProductNameLabel"),
        icon_primary_button("GetCode", "DISCOUNT_BUTTON", "coupons", "Product.m_DiscountButton",
                            beside(NAME_LEFT, PAD + COVER - button_height, button_height),
                            height=button_height),
        actions("Actions", [
            action_button("Info", "PRODUCT_ACTION_INFO", "info", "Product.m_ProductInfoButton"),
            action_button("Shops", "PRODUCT_ACTION_SHOPS", "shops", "Product.m_ShopsButton"),
            action_button("Story", "PRODUCT_ACTION_STORY", "story", "Product.m_StoryButton"),
            action_button("Play", "PLAY_GAME", "play", "Product.m_MinigameButton"),
        ], from_bottom(PAD, ACTION_HEIGHT)),
    ])


def product_info():
    return sub_panel("Info", "ProductsPanel.m_ProductInfoPanel", [
        picture_frame("Frame", 520, "products", "ProductsPanel.m_ProductInfoImage",
                      "ProductsPanel.m_ProductInfoImageFitter"),
        scroll_text("Details", "\u2014", "body", TEXT, "UpperLeft", "ProductsPanel.m_ProductInfoText"),
        primary_button("Close", "CLOSE", "ProductsPanel.m_CloseProductInfoButton"),
    ])


# The discount code is read out at a till: bold, light on dark, centred, and
# as large as keeps the back end's codes (13 characters, "BRD-7KQ2-M9XD") on
# one line in the widest window the screen margins allow; display size (96)
# would break such a code in the middle.
CODE_SIZE = 80


def product_discount():
    words = dict(text("\u2014", "display", TEXT_ON_DARK, "MiddleCenter")[1], fontSize=CODE_SIZE)
    code = Node("Code", [free(), rounded(BRAND_DARK, 28), column(spacing=0, padding=(24, 44, 24, 44))], [
        Node("Text", [free(), ("Text", words)], tag="ProductsPanel.m_ProductDiscountText"),
    ])
    return sub_panel("Discount", "ProductsPanel.m_ProductDiscountPanel", [
        picture_frame("Frame", 300, "products", "ProductsPanel.m_ProductDiscountImage",
                      "ProductsPanel.m_ProductDiscountImageFitter"),
        label("Caption", "DISCOUNT_CAPTION", "heading", TEXT, "MiddleCenter"),
        code,
        label("Hint", "DISCOUNT_HINT", "body", TEXT_MUTED, "MiddleCenter"),
        primary_button("Close", "CLOSE", "ProductsPanel.m_CloseProductDiscountButton"),
    ], spacing=32, width=CARD_WIDTH, padding=(48, 56, 48, 48))


def products_screen():
    products = view("View", "PRODUCTS_TITLE", "ProductsPanel.m_ProductsCancelButton", [
        empty_state("Empty", "products", "NO_PRODUCTS", "ProductsPanel.m_NoProductsLabel"),
        product_card(),
    ], content_tag="ProductsPanel.m_ProductsContainer", scroll_tag="ProductsPanel.m_ProductsScroll", cull=True)
    return screen("ProductsPanel.m_ProductsPanel", [products, product_info(), product_discount()])


# Shops -----------------------------------------------------------------------------

SHOP_BADGE = 120
SHOP_TEXT_LEFT = PAD + SHOP_BADGE + 32
ADDRESS_TOP = PAD + SHOP_BADGE + 20
ADDRESS_HEIGHT = 100  # two lines of body text
SHOP_HEIGHT = ADDRESS_TOP + ADDRESS_HEIGHT + 24 + ACTION_HEIGHT + PAD


def shop_card():
    return list_card("ShopsPanel.m_ShopTemplate", "Shop", SHOP_HEIGHT, [
        badge("Badge", "shops", SHOP_BADGE, TONAL, PRIMARY,
              placement=pinned((0, 1), PAD, -PAD, SHOP_BADGE, SHOP_BADGE, (0, 1))),
        label("Name", "\u2014", "heading", TEXT, "UpperLeft", beside(SHOP_TEXT_LEFT, PAD, 62),
              translate=False, tag="Shop.m_ShopNameLabel"),
        pill("Category", "", "small", PRIMARY, TONAL, (0, 1), SHOP_TEXT_LEFT, -(PAD + 62 + 12),
             tag="Shop.m_ShopCategory"),
        label("Address", "\u2014", "body", TEXT_MUTED, "UpperLeft", beside(PAD, ADDRESS_TOP, ADDRESS_HEIGHT),
              translate=False, tag="Shop.m_ShopAddressLabel"),
        actions("Actions", [
            action_button("Map", "SHOP_MAP", "map", "Shop.m_ShopMap"),
            action_button("Call", "SHOP_CALL", "phone", "Shop.m_ShopPhone"),
            action_button("Info", "SHOP_INFO", "info", "Shop.m_ShopInfoButton"),
        ], from_bottom(PAD, ACTION_HEIGHT)),
    ])


def filter_note():
    """The banner over a list narrowed to the shops of one product."""
    # Tall enough for the text on two lines, as it runs in Greek.
    return Node("FilterNote", [free(), rounded(TONAL, 28), layout(min_height=148, preferred_height=148)], [
        badge("Icon", "shops", 80, SURFACE, PRIMARY, placement=pinned((0, 0.5), 28 + 40, 0, 80, 80)),
        label("Text", "SHOPS_FILTERED", "label", PRIMARY, "MiddleLeft", inset(136, 0, 32, 0)),
    ], active=False, tag="ShopsPanel.m_FilterNote")


def shop_info():
    return sub_panel("Info", "ShopsPanel.m_ShopInfoPanel", [
        picture_frame("Frame", 440, "shops", "ShopsPanel.m_ShopImage", "ShopsPanel.m_ShopImageFitter"),
        label("Name", "\u2014", "heading", TEXT, "UpperLeft", translate=False, tag="ShopsPanel.m_ShopName"),
        scroll_text("Details", "\u2014", "body", TEXT_MUTED, "UpperLeft", "ShopsPanel.m_ShopInfo"),
        primary_button("Close", "CLOSE", "ShopsPanel.m_ShopInfoCancelButton"),
    ], spacing=32)


def shops_screen():
    shops = view("View", "SHOPS_TITLE", "ShopsPanel.m_ShopsCancelButton", [filter_note(), shop_card()],
                 content_tag="ShopsPanel.m_ShopsContainer", scroll_tag="ShopsPanel.m_ShopsScroll", cull=True)
    return screen("ShopsPanel.m_ShopsPanel", [shops, shop_info()])


# Coupons ---------------------------------------------------------------------------

COUPON_BADGE = 128
COUPON_TEXT_LEFT = PAD + COUPON_BADGE + 32
NAME_TOP = PAD + 61 + 14  # under the discount pill
PERFORATION = NAME_TOP + 122 + 24  # from the card's top; the name may take two lines
CODE_TOP = PERFORATION + 24
CODE_HEIGHT = 164
COUPON_HEIGHT = CODE_TOP + CODE_HEIGHT + 24 + ACTION_HEIGHT + PAD


def perforation():
    """The tear line of a ticket: a dashed rule between two round notches of
    the screen's colour that bite into the card's edges."""
    dash, gap = 18, 14
    across = CARD_WIDTH - 2 * PAD - 24
    count = int((across + gap) // (dash + gap))
    start = -(count * (dash + gap) - gap) / 2 + dash / 2
    pieces = [Node(f"Dash{i}", [pinned((0.5, 0.5), start + i * (dash + gap), 0, dash, 4), rounded(OUTLINE, 2)])
              for i in range(count)]
    pieces += [
        Node("NotchLeft", [pinned((0, 0.5), 0, 0, 48, 48), rounded(BACKGROUND, 999)]),
        Node("NotchRight", [pinned((1, 0.5), 0, 0, 48, 48), rounded(BACKGROUND, 999)]),
    ]
    return Node("Perforation", [rect((0, 1), (1, 1), (0.5, 0.5), (0, -PERFORATION), (0, 48))], pieces)


def coupon_card():
    # The picture widget is not filled by the panel: it holds the ticket badge.
    # The discount is always there (the code appends "%" to what the coupon
    # holds), so it leads and the name wraps under it.
    picture = Node("Picture", [
        pinned((0, 1), PAD, -(PAD + (PERFORATION - 24 - PAD - COUPON_BADGE) / 2), COUPON_BADGE,
               COUPON_BADGE, (0, 1)),
        ("Image", {"color": [1, 1, 1, 0], "raycastTarget": False}),
    ], [badge("Badge", "coupons", COUPON_BADGE, COUPON_BACK, COUPON_INK)], tag="Coupon.m_ProductImage")
    code = Node("Code", [beside(PAD, CODE_TOP, CODE_HEIGHT), rounded(SURFACE_ALT, 28)], [
        label("Caption", "COUPON_CODE", "caption", TEXT_MUTED, "MiddleCenter",
              rect((0, 1), (1, 1), (0.5, 1), (0, -18), (-48, 44))),
        Node("Text", [rect((0, 0), (1, 0), (0.5, 0), (0, 16), (-48, 88)),
                      text("\u2014", "title", TEXT, "MiddleCenter")], tag="Coupon.m_CouponCode"),
    ])
    return list_card("CouponsPanel.m_CouponTemplate", "Coupon", COUPON_HEIGHT, [
        picture,
        pill("Discount", "", "label", BRAND_DARK, ACCENT, (0, 1), COUPON_TEXT_LEFT, -PAD,
             tag="Coupon.m_Discount"),
        label("Name", "\u2014", "heading", TEXT, "UpperLeft", beside(COUPON_TEXT_LEFT, NAME_TOP, 122),
              translate=False, tag="Coupon.m_ProductNameLabel"),
        perforation(),
        code,
        actions("Actions", [
            action_button("Play", "PLAY_GAME", "play", "Coupon.m_MinigameButton"),
            action_button("Story", "PRODUCT_ACTION_STORY", "story", "Coupon.m_StoryButton"),
        ], from_bottom(PAD, ACTION_HEIGHT)),
    ])


def coupons_screen():
    coupons = view("View", "COUPONS_TITLE", "CouponsPanel.m_CouponsCancelButton", [
        empty_state("Empty", "coupons", "NO_COUPONS", "CouponsPanel.m_NoCouponsLabel"),
        coupon_card(),
    ], content_tag="CouponsPanel.m_CouponsContainer", scroll_tag="CouponsPanel.m_CouponsScroll", cull=True)
    return screen("CouponsPanel.m_CouponsPanel", [coupons])
