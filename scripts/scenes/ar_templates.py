"""The five presentation templates of the scan scene, for augmented_image.py.

Each template is a root object (inactive until the scanner picks it) with the
presentation player on it and, below it:

- Packaging: the layer lying on the package, a world-space canvas of 1000 x
  1000 units at scale 0.001, turned to lie in the player's XZ plane (y is the
  package's normal), so it fills the unit square the player is scaled to the
  package's smaller side; the template's animated art round a round start
  button, in a canvas group the player fades;
- Aura: a glowing ring under the package on the template's effect layer;
- Particles: the template's sparks, on the same layer, flying with the player.

Elsewhere in the scene, tagged for the player: its effect camera (under the
AR camera, seeing only the template's layer) and its screen panel (under the
screen canvas). Colours: each template's scheme (SCHEMES) tints the white art,
the aura, the particles and the panel's accents.
"""

from minigame import mesh, place, quat
from scene_kit import (
    CARD_SHADOW, CLEAR, SURFACE, SURFACE_ALT, TEXT, TEXT_MUTED, Node, Ref, Tag, centred, column,
    faded, fill, free, inset, label, layout, pinned, rect, rounded, text)

# (object name, field of the scanner, template number, main colour, light colour)
SCHEMES = [
    ("Circles", "m_ArPresentationManagerCircles", 1, [0.063, 0.702, 0.678, 1], [0.62, 0.96, 0.93, 1]),
    ("Stars", "m_ArPresentationManagerStars", 2, [0.957, 0.706, 0.133, 1], [1.0, 0.925, 0.62, 1]),
    ("Heart", "m_ArPresentationManagerHeart", 3, [0.902, 0.224, 0.404, 1], [1.0, 0.74, 0.82, 1]),
    ("ForkSpoon", "m_ArPresentationManagerForkSpoon", 4, [0.259, 0.671, 0.341, 1], [0.78, 0.95, 0.72, 1]),
    ("Snowflake", "m_ArPresentationManagerSnowflake", 5, [0.337, 0.706, 0.949, 1], [0.86, 0.95, 1.0, 1]),
]

FX_LAYER_BASE = 8          # template n draws its effects on layer 7 + n
FX_LAYERS_MASK = 0x1F << FX_LAYER_BASE
LAYER_SIZE = 1000          # canvas units across the package's unit square
LAYER_SCALE = 0.001
START_BUTTON = 260
SCREEN_PANEL_WIDTH = 936
MEDIA = 840

SNOWFLAKE_FRAMES = [f"ar/snowflake_{i:02d}.png" for i in range(10)]
CUTLERY_FRAMES = [f"ar/cutlery_{i:02d}.png" for i in range(9)]
ART = ["ar/ring.png", "ar/glow.png", "ar/aura.png", "ar/star.png", "ar/sparkle.png", "ar/heart.png",
       "ar/play.png"] + SNOWFLAKE_FRAMES + CUTLERY_FRAMES


def material_path(name):
    return f"ar/materials/Aura{name}.material.json"


def materials():
    """Each template's aura material: its colour over the aura picture, drawn
    after the opaque world, blended."""
    return {material_path(name): {"shader": "Unlit", "colors": {"_Color": faded(main, 0.9)},
                                  "mainTexture": "ar/aura.png", "renderQueue": 3000}
            for name, _, _, main, _ in SCHEMES}


# Art ----------------------------------------------------------------------------------


def picture(name, frames, colour, placement, fps=0, ping_pong=False, extra=(), children=()):
    """A white picture file tinted colour; several frames make a flipbook."""
    fields = {"frames": list(frames)}
    if fps:
        fields.update(framesPerSecond=fps, pingPong=ping_pong)
    return Node(name, [placement, ("Image", {"color": colour, "raycastTarget": False, "preserveAspect": True}),
                       ("ARArtPicture", fields)] + list(extra), list(children))


def motion(kind, period, phase=0.0, amplitude=0.1, minimum=0.4, radius=0.0):
    return ("ARArtMotion", {"motion": kind, "period": period, "phase": phase, "amplitude": amplitude,
                            "minimum": minimum, "radius": radius})


def circles_art(main, light):
    """Concentric rings rippling out from the button, a phase apart."""
    rings = [picture(f"Ripple{i + 1}", ["ar/ring.png"], faded(main if i % 2 else light, 0.9),
                     centred(0, 0, 980, 980), extra=[motion("Ripple", 3.2, i / 4, minimum=0.3)])
             for i in range(4)]
    core = picture("Halo", ["ar/ring.png"], faded(light, 0.6), centred(0, 0, 420, 420),
                   extra=[motion("Pulse", 1.6, amplitude=0.05, minimum=0.5)])
    return rings + [core]


def stars_art(main, light):
    """Six stars circling the button, each twinkling on its own beat, over a
    ring of faint sparkles."""
    stars = []
    for i in range(6):
        size = 150 if i % 2 else 110
        star = picture("Star", ["ar/star.png"], main if i % 2 else light, centred(0, 0, size, size),
                       extra=[motion("Pulse", 1.3 + 0.2 * (i % 3), i / 6, amplitude=0.22, minimum=0.45)])
        stars.append(Node(f"Orbit{i + 1}", [centred(0, 0, 0, 0), motion("Orbit", 14, i / 6, radius=370)], [star]))
    sparkles = [Node(f"SparkleOrbit{i + 1}", [centred(0, 0, 0, 0), motion("Orbit", 22, i / 4 + 0.125, radius=450)], [
        picture("Sparkle", ["ar/sparkle.png"], light, centred(0, 0, 120, 120),
                extra=[motion("Pulse", 0.9, i / 4, amplitude=0.3, minimum=0.1)])]) for i in range(4)]
    return sparkles + stars


def heart_art(main, light):
    """A heart beating behind the button, a soft glow beating with it."""
    return [
        picture("Glow", ["ar/glow.png"], faded(light, 0.8), centred(0, 0, 900, 900),
                extra=[motion("Beat", 1.1, amplitude=0.1)]),
        picture("Heart", ["ar/heart.png"], main, centred(0, 10, 640, 640),
                extra=[motion("Beat", 1.1, amplitude=0.12)]),
    ]


def fork_spoon_art(main, light):
    """Fork and spoon crossed over the button, swaying open and shut."""
    return [
        picture("Halo", ["ar/ring.png"], faded(light, 0.7), centred(0, 0, 900, 900),
                extra=[motion("Pulse", 2.4, amplitude=0.04, minimum=0.45)]),
        picture("Cutlery", CUTLERY_FRAMES, main, centred(0, 40, 820, 820), fps=6, ping_pong=True),
    ]


def snowflake_art(main, light):
    """A big flake turning slowly behind the button, sparkles glinting."""
    sparkles = [picture(f"Glint{i + 1}", ["ar/sparkle.png"], SURFACE, centred(x, y, 110, 110),
                        extra=[motion("Pulse", 1.7, i / 3, amplitude=0.3, minimum=0.0)])
                for i, (x, y) in enumerate([(-360, 300), (380, 180), (-250, -390)])]
    return [
        picture("Glow", ["ar/glow.png"], faded(light, 0.7), centred(0, 0, 860, 860),
                extra=[motion("Pulse", 3, amplitude=0.04, minimum=0.6)]),
        picture("Flake", SNOWFLAKE_FRAMES, main, centred(0, 0, 860, 860), fps=2.5),
    ] + sparkles


ART_BY_TEMPLATE = {"Circles": circles_art, "Stars": stars_art, "Heart": heart_art,
                   "ForkSpoon": fork_spoon_art, "Snowflake": snowflake_art}


def start_button(name, main, light):
    """A round play button in the middle of the package, a white ring about
    it breathing, and the hint under it."""
    halo = picture("Halo", ["ar/glow.png"], faded(light, 0.9), centred(0, 0, 420, 420),
                   extra=[motion("Pulse", 1.4, amplitude=0.08, minimum=0.55)])
    disc = Node("Start", [
        centred(0, 0, START_BUTTON, START_BUTTON),
        rounded(main, 999, raycast=True, border=12, border_colour=SURFACE, shadow=CARD_SHADOW),
        ("Button", {"interactable": True, "transition": "ColorTint", "targetGraphic": Ref(),
                    "colors": {"normalColor": [1, 1, 1, 1], "highlightedColor": [0.95, 0.95, 0.95, 1],
                               "pressedColor": [0.8, 0.8, 0.8, 1], "selectedColor": [1, 1, 1, 1],
                               "disabledColor": [0.75, 0.75, 0.75, 0.6]}}),
    ], [picture("Play", ["ar/play.png"], SURFACE, centred(10, 0, 128, 128))], tag=f"{name}.m_StartButton")
    hint = Node("Hint", [centred(0, -250, 420, 84), rounded(faded(SURFACE, 0.92), 999, shadow=CARD_SHADOW)], [
        label("Label", "AR_TAP_TO_START", "label", TEXT, "MiddleCenter", inset(24, 0, 24, 0)),
    ])
    return [halo, disc, hint]


def packaging_layer(name, main, light, camera):
    """The world-space canvas lying on the package."""
    turned = dict(rect(size=(LAYER_SIZE, LAYER_SIZE))[1], localRotation=quat(90),
                  localScale=[LAYER_SCALE, LAYER_SCALE, LAYER_SCALE])
    return Node("Packaging", [
        ("RectTransform", turned),
        ("Canvas", {"renderMode": "WorldSpace", "worldCamera": camera}),
        ("CanvasGroup", {"alpha": 1, "interactable": True, "blocksRaycasts": True}),
    ], [Node("Art", [fill()], ART_BY_TEMPLATE[name](main, light))] + start_button(name, main, light),
        tag=f"{name}.m_ARPresentationCanvasGroup")


def aura(name, layer):
    """A glowing ring a little wider than the package, lying flat just under
    the packaging layer, breathing."""
    return Node("Aura", [place((0, -0.002, 0), quat(90), (1.7, 1.7, 1))] +
                mesh("Quad", material_path(name), shadows=False) +
                [motion("Pulse", 2.2, amplitude=0.06, minimum=0.55)],
                tag=f"{name}.m_AuraEffect", layer=layer)


# (sprite, smallest and largest spark in metres: a spark's size is the
# world's, whatever the player's scale)
PARTICLE_SPRITES = {"Circles": ("ar/glow.png", 0.006, 0.014), "Stars": ("ar/sparkle.png", 0.01, 0.022),
                    "Heart": ("ar/glow.png", 0.006, 0.014), "ForkSpoon": ("ar/glow.png", 0.006, 0.012),
                    "Snowflake": ("ar/snowflake_00.png", 0.01, 0.02)}


def particles(name, main, light, layer):
    """Sparks drifting out from round the package in the template's colours,
    kept in the player's own space (its positions scale with the package) so
    they fly along with it."""
    sprite, smallest, largest = PARTICLE_SPRITES[name]
    return Node("Particles", [place(), ("ParticleSystem", {
        "playOnAwake": True, "looping": True, "duration": 5, "emissionRate": 14, "maxParticles": 80,
        "startLifetime": [1.4, 2.4], "startSpeed": [0.15, 0.35], "startSize": [smallest, largest],
        "startColor": light, "endColor": faded(main, 0), "sizeOverLifetime": 0.4, "gravity": 0,
        "shape": "Sphere", "shapeRadius": 0.5, "simulationSpace": "Local", "texture": sprite,
        "additive": True})],
        active=False, tag=f"{name}.m_ARFXParticle", layer=layer)


def template_root(name, number, main, light, camera, screen_target):
    layer = FX_LAYER_BASE + number - 1
    player = ("ARPresentationManagerNew", {
        "m_Image": Tag(f"{name}.m_Image"),
        "m_ImageAspectRatioFilter": Tag(f"{name}.m_ImageAspectRatioFilter"),
        "m_Video": Tag(f"{name}.m_Video"),
        "m_VideoPlayer": Tag(f"{name}.m_VideoPlayer"),
        "m_Title": Tag(f"{name}.m_Title"),
        "m_Description": Tag(f"{name}.m_Description"),
        "m_AudioSource": Ref(),
        "m_Started": False,
        "m_Index": 0,
        "m_Initialized": False,
        "m_StartButton": Tag(f"{name}.m_StartButton"),
        "m_ResetButton": Tag(f"{name}.m_ResetButton"),
        "m_ScreenTarget": screen_target,
        "m_NewUIPanel": Tag(f"{name}.m_NewUIPanel"),
        "m_ARPresentationCanvasGroup": Tag(f"{name}.m_ARPresentationCanvasGroup"),
        "m_AuraEffect": Tag(f"{name}.m_AuraEffect"),
        "m_ARFXCamera": Tag(f"{name}.m_ARFXCamera"),
        "m_ARFXParticle": Tag(f"{name}.m_ARFXParticle"),
        "m_PresentationTemplate": number,
        "m_Animating": False,
        "m_TransitionDuration": 2,
        "m_FadeDuration": 0.5,
    })
    return Node(name, [
        place(scale=(0.15, 0.15, 0.15)),
        ("AudioSource", {"volume": 1, "loop": False, "playOnAwake": False}),
        player,
    ], [packaging_layer(name, main, light, camera), aura(name, layer), particles(name, main, light, layer)],
        active=False, tag=f"Players.{name}")


def templates(camera, screen_target):
    return [template_root(name, number, main, light, camera, screen_target)
            for name, _, number, main, light in SCHEMES]


def fx_cameras():
    """One effect camera per template, where the AR camera is: it clears
    nothing but depth and draws only its template's aura and sparks, over
    the world the AR camera drew. The player switches it on."""
    return [Node(f"FX{name}", [place(), ("Camera", {
        "orthographic": False, "fieldOfView": 60, "nearClipPlane": 0.01, "farClipPlane": 100,
        "clearFlags": "Depth", "depth": 1 + number, "cullingMask": 1 << (FX_LAYER_BASE + number - 1)})],
        active=False, tag=f"{name}.m_ARFXCamera") for name, _, number, _, _ in SCHEMES]


# The screen panel -------------------------------------------------------------------------


def screen_panel(name, main, light):
    """The presentation in front of the camera: a card with the template's
    colour along its top, the title, the picture or video, the description
    and a close button; hidden until the presentation starts."""
    accent = Node("Accent", [rect((0.5, 1), (0.5, 1), (0.5, 1), (0, -28), (160, 12)), rounded(main, 6),
                             layout(ignore=True)])
    close = Node("Close", [
        pinned((1, 1), -28, -36, 120, 120, (1, 1)),
        rounded(faded(main, 0.14), 999, raycast=True),
        layout(ignore=True),
        ("Button", {"interactable": True, "transition": "ColorTint", "targetGraphic": Ref(),
                    "colors": {"normalColor": [1, 1, 1, 1], "highlightedColor": [0.95, 0.95, 0.97, 1],
                               "pressedColor": [0.8, 0.82, 0.9, 1], "selectedColor": [1, 1, 1, 1],
                               "disabledColor": [0.9, 0.9, 0.92, 0.5]}}),
    ], [Node("Glyph", [fill(), text("\u2715", "heading", main, "MiddleCenter", wrap=False)])],
        tag=f"{name}.m_ResetButton")
    # The title keeps clear of the close button at the card's corner.
    title = Node("Header", [free(), layout(min_height=120, preferred_height=120)], [
        Node("Title", [inset(0, 0, 120, 0), text("", "heading", TEXT, "MiddleLeft")], tag=f"{name}.m_Title")])
    media = Node("Media", [free(), rounded(SURFACE_ALT, 28), layout(min_height=MEDIA, preferred_height=MEDIA)], [
        Node("Glow", [centred(0, 0, 520, 520), ("Image", {"color": faded(light, 0.55), "raycastTarget": False}),
                      ("ARArtPicture", {"frames": ["ar/glow.png"]})]),
        Node("Picture", [fill(), ("Image", {"color": [1, 1, 1, 1], "raycastTarget": False, "preserveAspect": True}),
                         ("AspectRatioFitter", {"aspectMode": "FitInParent", "aspectRatio": 1})],
             active=False, tag=(f"{name}.m_Image", f"{name}.m_ImageAspectRatioFilter")),
        Node("Video", [fill(), ("RawImage", {"color": [1, 1, 1, 1], "raycastTarget": False}),
                       ("VideoPlayer", {"url": "", "source": "Url", "playOnAwake": False, "isLooping": False,
                                        "renderMode": "RenderTexture"})],
             active=False, tag=(f"{name}.m_Video", f"{name}.m_VideoPlayer")),
    ])
    description = Node("Description", [free(), text("", "body", TEXT_MUTED, "UpperLeft")],
                       tag=f"{name}.m_Description")
    card = Node("Card", [
        rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, -60), (SCREEN_PANEL_WIDTH, 1480)),
        rounded(SURFACE, 48, raycast=True,
                shadow={"shadowColor": [0.043, 0.055, 0.102, 0.3], "shadowOffset": [0, 16], "shadowBlur": 48}),
        column(spacing=28, padding=(48, 64, 48, 48)),
    ], [accent, title, media, description, close])
    return Node(name, [fill()], [
        Node("Scrim", [fill(), ("Image", {"color": [0.043, 0.055, 0.102, 0.35], "raycastTarget": True})]),
        card,
    ], active=False, tag=f"{name}.m_NewUIPanel")


def screen_panels():
    return Node("Presentations", [fill()], [screen_panel(name, main, light) for name, _, _, main, light in SCHEMES])
