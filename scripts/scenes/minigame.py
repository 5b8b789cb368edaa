#!/usr/bin/env python3
"""Writes scenes/Minigame-Stackblocks-New.scene.json and the assets it names:
the colour palette, the skins list and the materials under resources/minigame.

    scripts/scenes/minigame.py            write them
    scripts/scenes/minigame.py --check    exit 1 when a written file is stale

The scene's roots, in the order the scene creates them (callbacks of one
event run in that order): the game manager, the AR rig, the gameplay object
with its pool, the stack with the start block, the main camera, the
background, the colour controller, the light, the AR mask plane, the sound
manager, the screens' canvas, and the inactive pool templates. The values
that tune the game are the constants below; docs/minigame.md says why.
The pictures and sounds come from scripts/minigame/make-media.sh.
"""

import json
import math
import os
import sys

sys.dont_write_bytecode = True  # no cache folder beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from minigame_screens import (  # noqa: E402
    buy_popup, continue_screen, game_over_screen, help_screen, home_screen, hud_screen, skins_screen)
from scene_kit import Node, Ref, Tag, fill, generate, tag_paths, write_scene  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.join(HERE, "..", "..")
SCENE = os.path.join(TOP, "scenes", "Minigame-Stackblocks-New.scene.json")
RESOURCES = os.path.join(TOP, "resources")

KIT = "ZellerCasualGameKit."

# Asset paths (under resources/).
PALETTE = "minigame/ColorPalette.json"
SKINS = "minigame/SkinList.json"
BACKGROUND_MAT = "minigame/materials/Background.material.json"
EFFECT_MAT = "minigame/materials/PerfectRing.material.json"
BLOCK_MAT = "minigame/materials/Block.material.json"
PEDESTAL_MAT = "minigame/materials/Pedestal.material.json"
MASK_MAT = "minigame/materials/MaskPlane.material.json"

# Tuning ------------------------------------------------------------------------

BLOCK = (3.0, 0.5, 3.0)            # start block, so every block: width, height, depth
STACK_POSITION = (5.0, -0.5, 0.0)  # where the game mode puts the stack node
GAMEPLAY = {
    "perfectDist": 0.12,
    "defaultBlockSpeed": 5.0,
    "maxBlockSpeed": 9.0,
    "blockSpeedDelta": 0.5,
    "blockSpeedIncreaseScore": 5,
    "blockSpeedResetScore": 50,
    "heightCutOffInBlockCount": 10,
    "moveDownSpeed": 8.0,
    "moveUpSpeed": 2.5,
}
SCORE = {"scoreUnit": 1, "cashUpdateFrequency": 2}
AR_SCALE = 0.09                    # the stack's sinking step assumes this scale
LEFTOVER = {"makeKinematicTime": 4, "disableTime": 3}
EFFECT_LIFE = 1                    # seconds a perfect-placement ring stays
POOLS = [("Block", "Block", 40, True), ("leftoverBlock", "LeftoverBlock", 8, True),
         ("Perfectfx", "PerfectFx", 6, True)]
CAMERA_SIZE = 7.5
CAMERA_PITCH, CAMERA_YAW = 30.0, 45.0
CAMERA_DISTANCE = 30.0
CAMERA_LOOK_AT = (STACK_POSITION[0], 1.0, STACK_POSITION[2])
CAMERA = {"speed": 2.0, "zoomOutFactor": 0.45, "minZoomValue": 8.5, "maxZoomValue": 40.0}
COLOURS = {"delta": 0.1, "bgTransitionSpeed": 1.5}
PLAY_STORE = "https://play.google.com/store/apps/details?id=com.brindle.app"
APP_STORE = "https://apps.apple.com/app/brindle/id1000000000"

# (block, top of the sky, bottom of the sky): each block a step of the walk
# from one entry to the next, the sky following.
PALETTE_ENTRIES = [
    ((0.976, 0.525, 0.439), (0.996, 0.878, 0.776), (0.961, 0.58, 0.561)),    # coral
    ((0.353, 0.808, 0.659), (0.839, 0.965, 0.91), (0.341, 0.722, 0.714)),    # mint
    ((0.612, 0.522, 0.925), (0.91, 0.875, 1.0), (0.549, 0.478, 0.851)),      # lavender
    ((0.353, 0.655, 0.953), (0.816, 0.918, 1.0), (0.325, 0.541, 0.898)),     # sky
    ((0.988, 0.769, 0.31), (1.0, 0.949, 0.8), (0.976, 0.647, 0.369)),        # sunflower
    ((0.945, 0.431, 0.616), (1.0, 0.855, 0.91), (0.839, 0.373, 0.588)),      # rose
    ((0.231, 0.737, 0.8), (0.741, 0.933, 0.953), (0.251, 0.431, 0.722)),     # lagoon
]

# (id, picture name, cost); the first is owned from the start.
SKIN_ENTRIES = [(0, "wood", 0), (1, "marble", 50), (2, "candy", 100), (3, "brick", 150),
                (4, "neon", 250), (5, "gold", 400)]

# Behind the sky, where its colours are see-through.
SKY_FALLBACK = [0.816, 0.918, 1.0, 1]

CLIPS = ["perfect", "split", "UI"]
SCREENS = ["HomeScreen", "HUD", "SkinsShop", "GameOver", "ContinueGame", "BuyPopUp", "Help"]


# Assets ---------------------------------------------------------------------------


def colour(rgb, alpha=1.0):
    return [round(c, 3) for c in rgb] + [alpha]


def assets():
    """Each asset file's path under resources/ and its JSON value."""
    palette = {"colors": [{"blockColor": colour(b), "TopColor": colour(t), "BottomColor": colour(u)}
                          for b, t, u in PALETTE_ENTRIES]}
    skins = {"skins": [{"ID": i, "isLocked": cost > 0, "cost": cost,
                        "thumbnail": f"minigame/thumbnails/{name}.png",
                        "texture": f"minigame/skins/{name}.png"} for i, name, cost in SKIN_ENTRIES]}
    first = PALETTE_ENTRIES[0]
    return {
        PALETTE: palette,
        SKINS: skins,
        # The sky: the colour controller writes both colours every frame.
        BACKGROUND_MAT: {"shader": "Gradient",
                         "colors": {"_TopColor": colour(first[1]), "_BottomColor": colour(first[2])}},
        EFFECT_MAT: {"shader": "Unlit", "colors": {"_Color": [1, 1, 1, 0.85]},
                     "mainTexture": "minigame/fx/ring.png", "renderQueue": 3000},
        # What the templates draw with until the game gives each block its own.
        BLOCK_MAT: {"shader": "Standard", "colors": {"_Color": colour(first[0])}},
        PEDESTAL_MAT: {"shader": "Standard", "colors": {"_Color": [0.82, 0.84, 0.9, 1]}},
        MASK_MAT: {"shader": "Unlit", "colors": {"_Color": [0.043, 0.055, 0.102, 0.25]}, "renderQueue": 3000},
    }


def asset_text(value):
    return json.dumps(value, indent=2, ensure_ascii=False) + "\n"


# 3-D objects ----------------------------------------------------------------------


def quat(pitch=0.0, yaw=0.0, roll=0.0):
    """Degrees about x, y and z, applied z first, then x, then y, as [x, y, z, w]."""
    def axis(angle, ax):
        h = math.radians(angle) / 2
        v = [0.0, 0.0, 0.0]
        v[ax] = math.sin(h)
        return (math.cos(h), *v)

    def mul(a, b):
        aw, ax, ay, az = a
        bw, bx, by, bz = b
        return (aw * bw - ax * bx - ay * by - az * bz, aw * bx + ax * bw + ay * bz - az * by,
                aw * by - ax * bz + ay * bw + az * bx, aw * bz + ax * by - ay * bx + az * bw)

    w, x, y, z = mul(mul(axis(yaw, 1), axis(pitch, 0)), axis(roll, 2))
    return [round(v, 6) for v in (x, y, z, w)]


def place(position=(0, 0, 0), rotation=None, scale=(1, 1, 1)):
    fields = {"localPosition": list(position)}
    if rotation:
        fields["localRotation"] = rotation
    fields["localScale"] = list(scale)
    return ("Transform", fields)


def mesh(kind, material, shadows=True):
    return [("MeshFilter", {"mesh": kind}),
            ("MeshRenderer", {"material": material, "castShadows": shadows, "receiveShadows": shadows})]


def camera_position():
    pitch, yaw = math.radians(CAMERA_PITCH), math.radians(CAMERA_YAW)
    forward = (math.sin(yaw) * math.cos(pitch), -math.sin(pitch), math.cos(yaw) * math.cos(pitch))
    return tuple(round(c - CAMERA_DISTANCE * f, 4) for c, f in zip(CAMERA_LOOK_AT, forward))


def game_manager():
    return Node("GameManager", [
        place(),
        ("GameManager", {"playStoreURL": PLAY_STORE, "appStoreURL": APP_STORE,
                         "OnGameIntialized": {"calls": []}, "OnGameStarted": {"calls": []},
                         "OnGameOver": {"calls": []}}),
        ("GameMode", {
            "ARScaleFactor": AR_SCALE,
            "m_ARGameManager": Tag("Objects.AR"),
            "m_CameraController": Tag("Objects.MainCamera"),
            "SurfaceNotFoundGraphic": Tag("GameMode.SurfaceNotFoundGraphic"),
            "startGameGraphic": Tag("GameMode.startGameGraphic"),
            "stack": Tag("Objects.Stack"),
            "startBlock": Tag("Objects.StartBlock"),
            "nonARAssets": [Tag("Objects.MainCamera"), Tag("Objects.Background"), Tag("Objects.Pedestal")],
            "maskPlane": Tag("Objects.MaskPlane"),
        }),
        ("ScoreAndCashManager", dict(SCORE)),
        ("MiniFunctionManager", {"m_RandomTextures": []}),
        ("AdsManager", {}),
    ], tag="Objects.GameManager")


def ar_rig():
    """The AR session's objects: shown only in AR mode, when the AR camera
    draws the tower at its real-world scale instead of the main camera."""
    ar_camera = Node("ARCamera", [
        place((0, 0.5, 0), quat(35)),
        ("Camera", {"orthographic": False, "fieldOfView": 60, "nearClipPlane": 0.05, "farClipPlane": 30,
                    "clearFlags": "SolidColor", "backgroundColor": [0.109, 0.133, 0.2, 1], "depth": 1}),
    ], tag="Objects.ARCamera")
    root = Node("ARRoot", [place()], [ar_camera], active=False, tag="Objects.ARRoot")
    return Node("AR", [
        place(),
        ("ARGameManager", {"m_ARRoot": Tag("Objects.ARRoot"), "m_ARCamera": Tag("Objects.ARCamera")}),
    ], [root], tag="Objects.AR")


def gameplay():
    rows = [{"itemName": name, "objectToPool": Tag(f"Templates.{node}"), "amountToPool": count,
             "shouldExpand": grows} for name, node, count, grows in POOLS]
    fields = {"stack": Tag("Objects.Stack"), "startBaseBlock": Tag("Objects.StartBlock"),
              "colorController": Tag("Objects.ColorController"), "cameraController": Tag("Objects.MainCamera")}
    fields.update(GAMEPLAY)
    return Node("Gameplay", [
        place(),
        ("GameplayController", fields),
        (KIT + "ObjectPooler", {"itemsToPool": rows}),
    ], tag="Objects.Gameplay")


def stack():
    """The stack node and the start block on a tall plinth that runs out of
    the bottom of the view (the plinth is hidden in AR mode)."""
    width, height, depth = BLOCK
    plinth_height = 14
    start = Node("StartBlock", [place((0, 0, 0), scale=BLOCK)] + mesh("Cube", BLOCK_MAT) + [("BoxCollider", {})],
                 tag="Objects.StartBlock")
    plinth = Node("Pedestal", [place((0, -(height + plinth_height) / 2, 0), scale=(width, plinth_height, depth))]
                  + mesh("Cube", PEDESTAL_MAT) + [("BoxCollider", {})], tag="Objects.Pedestal")
    return Node("Stack", [place(STACK_POSITION)], [start, plinth], tag="Objects.Stack")


def main_camera():
    fields = {"startBaseBlock": Tag("Objects.StartBlock")}
    fields.update(CAMERA)
    return Node("MainCamera", [
        place(camera_position(), quat(CAMERA_PITCH, CAMERA_YAW)),
        ("Camera", {"orthographic": True, "orthographicSize": CAMERA_SIZE, "nearClipPlane": 0.3,
                    "farClipPlane": 100, "clearFlags": "SolidColor",
                    "backgroundColor": SKY_FALLBACK, "depth": 0}),
        ("CameraController", fields),
    ], tag="Objects.MainCamera")


def background():
    """The sky: the gradient shader fills the view behind everything, so the
    quad's place does not matter."""
    return Node("Background", [place()] + mesh("Quad", BACKGROUND_MAT, shadows=False),
                tag="Objects.Background")


def colour_controller():
    fields = {"colorPalette": PALETTE, "backgroundMat": BACKGROUND_MAT}
    fields.update(COLOURS)
    return Node("ColorController", [place(), ("ColorController", fields)], tag="Objects.ColorController")


def light():
    """Sun from behind the camera's left shoulder: the top brightest, the two
    sides the camera sees in two different shades."""
    return Node("DirectionalLight", [
        place((0, 10, 0), quat(53, 31)),
        ("Light", {"color": [1, 0.97, 0.92, 1], "intensity": 1.0, "shadows": "None", "shadowStrength": 0.55}),
    ])


def mask_plane():
    """A soft shadow disc under the tower on a real surface (AR mode)."""
    return Node("MaskPlane", [place((0, 0, 0), quat(90), (0.45, 0.45, 1))] + mesh("Quad", MASK_MAT, shadows=False),
                active=False, tag="Objects.MaskPlane")


def sound():
    audios = [{"audioName": name, "clip": f"minigame/sounds/{name}.mp3"} for name in CLIPS]
    return Node("Sound", [
        place(),
        ("AudioSource", {"volume": 1, "loop": False, "playOnAwake": False}),
        ("SoundManager", {"audios": audios}),
    ], tag="Objects.Sound")


def templates():
    """The pool's originals, under an inactive root so they never show."""
    block = Node("Block", [place(scale=BLOCK)] + mesh("Cube", BLOCK_MAT) + [("BoxCollider", {}), ("BlockScript", {})],
                 tag="Templates.Block")
    leftover = Node("LeftoverBlock", [place(scale=BLOCK)] + mesh("Cube", BLOCK_MAT) + [
        ("Rigidbody", {"mass": 1, "useGravity": True, "isKinematic": True, "drag": 0.05, "angularDrag": 0.1}),
        ("BoxCollider", {}),
        ("SelfDisable", dict(LEFTOVER)),
    ], tag="Templates.LeftoverBlock")
    # The code lays the effect flat and scales it by 3 (a block's width); the
    # ring inside is half as large again, so it shows round the block's edges.
    ring = Node("Ring", [place(scale=(1.5, 1.5, 1))] + mesh("Quad", EFFECT_MAT, shadows=False) +
                [("GrowAndFade", {"duration": EFFECT_LIFE * 0.8, "endScale": 1.7})])
    life = {"makeKinematicTime": EFFECT_LIFE, "disableTime": EFFECT_LIFE}
    effect = Node("PerfectFx", [place(), ("SelfDisable", life)],
                  [ring], tag="Templates.PerfectFx")
    return Node("Templates", [place()], [block, leftover, effect], active=False)


def canvas():
    ui, game, shop = Tag("Objects.UI"), Tag("Objects.GameManager"), Tag("Objects.UI")
    sound_obj = Tag("Objects.Sound")
    screens = [
        home_screen(ui, game, shop, sound_obj, game),
        hud_screen(),
        skins_screen(ui, KIT + "CustomGridLayout"),
        game_over_screen(game, ui, shop, game),
        continue_screen(ui),
        buy_popup(ui, shop),
        help_screen(ui),
    ]
    root = Node("UI", [
        fill(),
        ("Canvas", {"referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5, "sortingOrder": 0}),
    ], screens, tag="Objects.UI")
    return root


UI_FIELDS = ["soundImage", "ARBtn", "cashtext_HUD", "cashText", "buyPopUpText", "scoreText_Gameover",
             "highScoreText_GameOver", "cashText_GameOver"]


def fill_components(ui, tags):
    """The screen manager's, the shop's and each shop item's entries from the
    tagged widgets."""
    manager = {
        "UIScreens": [{"screenName": name, "screenGameObj": Tag(f"Screens.{name}")} for name in SCREENS],
        "soundOnSprite": "minigame/ui/sound_on_button.png",
        "soundOffSprite": "minigame/ui/sound_off_button.png",
        "AROnSprite": "minigame/ui/ar_on_button.png",
        "AROffSprite": "minigame/ui/ar_off_button.png",
        "scoretext_HUD": [Tag("UIManager.scoretext_HUD.0"), Tag("UIManager.scoretext_HUD.1")],
    }
    for name in UI_FIELDS:
        manager[name] = Tag(f"UIManager.{name}")
    shop = {"container": Tag("SkinsShopManager.container"),
            "shopItemTemplate": Tag("SkinsShopManager.shopItemTemplate"),
            "skinList": SKINS, "adRewardCash": 50}
    ui.components.append(("UIManager", manager))
    ui.components.append(("SkinsShopManager", shop))
    item = next(node for node in walk(ui) if node.carries == "ShopItem")
    item.components.append((KIT + "ShopItem", {
        "button": Ref(), "thumbNailImage": Tag("ShopItem.thumbNailImage"), "costText": Tag("ShopItem.costText"),
        "selectedOverlayImg": Tag("ShopItem.selectedOverlayImg"), "lockImg": Tag("ShopItem.lockImg")}))
    used = {f"UIManager.{n}" for n in UI_FIELDS} | {"UIManager.scoretext_HUD.0", "UIManager.scoretext_HUD.1"}
    missing = sorted(t for t in used if t not in tags)
    if missing:
        raise SystemExit(f"fields without a widget: {missing}")


def scene_roots():
    roots = [game_manager(), ar_rig(), gameplay(), stack(), main_camera(), background(), colour_controller(),
             light(), mask_plane(), sound(), canvas(), templates()]
    ui = roots[10]
    fill_components(ui, tag_paths(roots))
    return roots


# Checks and writing ------------------------------------------------------------------


def walk(node):
    yield node
    for child in node.children:
        yield from walk(child)


def untranslated_keys(roots):
    dictionaries = {}
    for culture in ("en-GB", "el-GR"):
        with open(os.path.join(RESOURCES, "localisation", f"{culture}.json"), encoding="utf-8") as source:
            dictionaries[culture] = json.load(source)
    missing = []
    for root in roots:
        for node in walk(root):
            if "UITranslate" not in [kind for kind, _ in node.components]:
                continue
            key = next(fields["text"] for kind, fields in node.components if kind == "Text")
            missing += [f"{culture}: {key}" for culture, words in dictionaries.items() if key not in words]
    return missing


def missing_media():
    """Files the scene and assets name that are not in resources/."""
    names = [f"minigame/sounds/{c}.mp3" for c in CLIPS]
    names += [f"minigame/ui/{n}_button.png" for n in ("sound_on", "sound_off", "ar_on", "ar_off")]
    names += ["minigame/fx/ring.png"]
    for _, name, _ in SKIN_ENTRIES:
        names += [f"minigame/skins/{name}.png", f"minigame/thumbnails/{name}.png"]
    return [n for n in names if not os.path.isfile(os.path.join(RESOURCES, n))]


def outputs():
    roots = scene_roots()
    if missing := untranslated_keys(roots):
        raise SystemExit("labels without a translation: " + ", ".join(missing))
    if missing := missing_media():
        raise SystemExit("media missing (run scripts/minigame/make-media.sh): " + ", ".join(missing))
    files = {SCENE: write_scene(roots)}
    for path, value in assets().items():
        files[os.path.join(RESOURCES, path)] = asset_text(value)
    return files


def main():
    return generate(outputs, __doc__, __file__)


if __name__ == "__main__":
    sys.exit(main())
