#!/usr/bin/env python3
"""Writes scenes/AugmentedImage-New.scene.json, the scan scene, and the aura
materials under resources/ar/materials.

    scripts/scenes/augmented_image.py            write them
    scripts/scenes/augmented_image.py --check    exit 1 when a written file is stale

Roots, in creation order: the scanner with its tracked-image controller, the
AR camera (the camera picture behind the 3-D world; the place the players fly
to and the templates' effect cameras under it), the five presentation
templates (ar_templates.py), inactive until the scanner picks one, and the
screen canvas: the scanning hint, the templates' screen panels, the return
and info buttons and the creator info panel. docs/ar-scene.md says why the
values are what they are; the art comes from scripts/ar/make-art.sh.
"""

import os
import sys

sys.dont_write_bytecode = True  # no cache folder beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ar_templates import (  # noqa: E402
    ART, FX_LAYERS_MASK, SCHEMES, fx_cameras, materials, motion, screen_panels, templates)
from minigame import asset_text, place, quat, untranslated_keys, walk  # noqa: E402
from scene_kit import (  # noqa: E402
    BRAND_DARK, CARD_SHADOW, MARGIN, ON_PRIMARY, PRIMARY, PRIMARY_TINT, SURFACE, SURFACE_ALT,
    SURFACE_TINT, TEXT, TEXT_MUTED, TEXT_ON_DARK, Node, Ref, Tag, centred, column, faded, fill,
    fit_height, free, generate, inset, label, layout, pinned, rect, rounded, tag_paths, text, write_scene)

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.join(HERE, "..", "..")
SCENE = os.path.join(TOP, "scenes", "AugmentedImage-New.scene.json")
RESOURCES = os.path.join(TOP, "resources")

CAMERA = "/ARCamera"
# The place the player flies to: 0.35 m ahead of the camera, its face turned
# to the camera and its top up. At 0.25 m across it spans the width of a
# portrait view there (60 degrees high: 0.40 m by 0.23 m), so its sparks and
# the rim of its layer show round the screen panel.
SCREEN_TARGET_DISTANCE = 0.35
SCREEN_TARGET_SIZE = 0.25
RETICLE = 720
CORNER, CORNER_BAR = 150, 18
SCRIM = [0.043, 0.055, 0.102, 0.6]
POPUP_SHADOW = {"shadowColor": [0.043, 0.055, 0.102, 0.3], "shadowOffset": [0, 16], "shadowBlur": 48}

SCANNER_WIDGETS = ["m_ReturnButton", "m_ScanUI", "m_InfoButton", "m_CloseInfoButton", "m_InfoPanel",
                   "m_InfoName", "m_InfoDescription", "m_InfoImage", "m_InfoImageAspectRatio"]


# The scanner ------------------------------------------------------------------------------


def scanner():
    players = {field: {"object": Tag(f"Players.{name}"), "component": "ARPresentationManagerNew"}
               for name, field, _, _, _ in SCHEMES}
    fields = dict(players)
    fields.update(GotProduct=False, GettingProduct=False, DownloadedAssets=0)
    fields.update({name: Tag(f"ARImagesManager.{name}") for name in SCANNER_WIDGETS})
    controller = {"m_ARImagesManager": Ref()}
    controller.update(players)
    return Node("ARManager", [place(), ("ARImagesManager", fields), ("ImageTrackingController", controller)])


def ar_camera():
    """The device's camera: at the session's origin looking along +z, the
    camera picture drawn behind what it sees; it leaves the effect layers to
    the templates' effect cameras."""
    target = Node("ScreenTarget", [place((0, 0, SCREEN_TARGET_DISTANCE), quat(-90), (SCREEN_TARGET_SIZE,) * 3)],
                  tag="Scene.ScreenTarget")
    return Node("ARCamera", [
        place(),
        ("Camera", {"orthographic": False, "fieldOfView": 60, "nearClipPlane": 0.01, "farClipPlane": 100,
                    "clearFlags": "SolidColor", "backgroundColor": BRAND_DARK, "depth": 0,
                    "cullingMask": -1 & ~FX_LAYERS_MASK}),
        ("ARCameraBackground", {}),
    ], [target] + fx_cameras())


# The screen -------------------------------------------------------------------------------


def corner(name, anchor):
    """One corner of the reticle: two rounded bars meeting at the anchor."""
    bar = faded(SURFACE, 0.95)
    return Node(name, [rect(anchor, anchor, anchor, (0, 0), (CORNER, CORNER))], [
        Node("Across", [rect(anchor, anchor, anchor, (0, 0), (CORNER, CORNER_BAR)),
                        rounded(bar, CORNER_BAR / 2, shadow=CARD_SHADOW)]),
        Node("Down", [rect(anchor, anchor, anchor, (0, 0), (CORNER_BAR, CORNER)),
                      rounded(bar, CORNER_BAR / 2, shadow=CARD_SHADOW)]),
    ])


def scan_hint():
    """A framing reticle whose corners breathe in and out, a soft glow in it,
    and the instruction on a dark capsule under it."""
    reticle = Node("Reticle", [centred(0, 80, RETICLE, RETICLE), motion("Pulse", 1.8, amplitude=0.045, minimum=1)], [
        Node("Glow", [centred(0, 0, 560, 560), ("Image", {"color": faded(SURFACE, 0.16), "raycastTarget": False}),
                      ("ARArtPicture", {"frames": ["ar/glow.png"]}), motion("Pulse", 1.8, amplitude=0.1, minimum=0.4)]),
        corner("TopLeft", (0, 1)), corner("TopRight", (1, 1)),
        corner("BottomLeft", (0, 0)), corner("BottomRight", (1, 0)),
    ])
    line = Node("Hint", [rect((0.5, 0), (0.5, 0), (0.5, 0), (0, 300), (880, 170)),
                         rounded(faded(BRAND_DARK, 0.82), 999, shadow=CARD_SHADOW)], [
        label("Label", "AR_SCAN_HINT", "label", TEXT_ON_DARK, "MiddleCenter", inset(64, 0, 64, 0)),
    ])
    return Node("ScanHint", [fill()], [reticle, line], tag="ARImagesManager.m_ScanUI")


def round_button(name, glyph, anchor, x, tag, size=64):
    """A white disc with the card shadow and a glyph in the primary colour."""
    return Node(name, [
        pinned(anchor, x, -150, 140, 140),
        rounded(SURFACE, 999, raycast=True, shadow=CARD_SHADOW),
        ("Button", {"interactable": True, "transition": "ColorTint", "targetGraphic": Ref(), "colors": SURFACE_TINT}),
    ], [Node("Glyph", [fill(), ("Text", dict(text(glyph, "title", PRIMARY, "MiddleCenter", wrap=False)[1],
                                             fontSize=size))])], tag=tag)


def top_buttons():
    return Node("TopBar", [fill()], [
        round_button("Return", "\u276e", (0, 1), MARGIN + 70, "ARImagesManager.m_ReturnButton"),
        round_button("Info", "i", (1, 1), -(MARGIN + 70), "ARImagesManager.m_InfoButton", size=72),
    ])


def info_panel():
    """The creator's card over a scrim: picture, name, description and
    contact, and the close button."""
    frame = Node("PictureFrame", [free(), rounded(SURFACE_ALT, 28), layout(min_height=520, preferred_height=520)], [
        Node("Badge", [centred(0, 0, 200, 200), rounded(faded(PRIMARY, 0.12), 999)], [
            Node("Glyph", [fill(), ("Text", dict(text("\u263a", "display", PRIMARY, "MiddleCenter", wrap=False)[1],
                                                 fontSize=120))])]),
        Node("Picture", [fill(), ("Image", {"color": [1, 1, 1, 1], "raycastTarget": False, "preserveAspect": True}),
                         ("AspectRatioFitter", {"aspectMode": "FitInParent", "aspectRatio": 1})],
             tag=("ARImagesManager.m_InfoImage", "ARImagesManager.m_InfoImageAspectRatio")),
    ])
    close = Node("Close", [
        free(), rounded(PRIMARY, 28, raycast=True),
        ("Button", {"interactable": True, "transition": "ColorTint", "targetGraphic": Ref(), "colors": PRIMARY_TINT}),
        layout(min_height=140, preferred_height=140),
    ], [label("Label", "CLOSE", "label", ON_PRIMARY, "MiddleCenter", inset(24, 0, 24, 0))],
        tag="ARImagesManager.m_CloseInfoButton")
    card = Node("Card", [
        rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 0), (920, 0)),
        rounded(SURFACE, 48, raycast=True, shadow=POPUP_SHADOW),
        column(spacing=28, padding=(64, 64, 64, 56)),
        fit_height(),
    ], [
        label("Caption", "AR_INFO_TITLE", "caption", TEXT_MUTED, "MiddleCenter", extra=[layout(preferred_height=48)]),
        frame,
        Node("Name", [free(), text("", "heading", TEXT, "MiddleCenter")], tag="ARImagesManager.m_InfoName"),
        Node("Description", [free(), text("", "body", TEXT_MUTED, "UpperCenter")],
             tag="ARImagesManager.m_InfoDescription"),
        close,
    ])
    return Node("InfoPanel", [fill()], [Node("Scrim", [fill(), ("Image", {"color": SCRIM, "raycastTarget": True})]),
                                        card], active=False, tag="ARImagesManager.m_InfoPanel")


def canvas():
    return Node("UI", [
        fill(),
        ("Canvas", {"referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5, "sortingOrder": 0}),
    ], [scan_hint(), screen_panels(), top_buttons(), info_panel()])


def scene_roots():
    return [scanner(), ar_camera()] + templates(CAMERA, Tag("Scene.ScreenTarget")) + [canvas()]


# Checks and writing --------------------------------------------------------------------------


def unwired_fields(roots):
    """Scanner widgets without a tagged widget, and widgets tagged for the
    scanner that no field names."""
    tags = {t for t in tag_paths(roots) if t.startswith("ARImagesManager.")}
    wanted = {f"ARImagesManager.{name}" for name in SCANNER_WIDGETS}
    return sorted(wanted ^ tags)


def missing_art():
    return [name for name in ART if not os.path.isfile(os.path.join(RESOURCES, name))]


def outputs():
    roots = scene_roots()
    if missing := untranslated_keys(roots):
        raise SystemExit("labels without a translation: " + ", ".join(missing))
    if missing := missing_art():
        raise SystemExit("art missing (run scripts/ar/make-art.sh): " + ", ".join(missing))
    if unwired := unwired_fields(roots):
        raise SystemExit("scanner fields and widgets that do not meet: " + ", ".join(unwired))
    files = {SCENE: write_scene(roots)}
    for path, value in materials().items():
        files[os.path.join(RESOURCES, path)] = asset_text(value)
    return files


def main():
    return generate(outputs, __doc__, __file__)


if __name__ == "__main__":
    sys.exit(main())
