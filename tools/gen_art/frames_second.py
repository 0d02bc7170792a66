"""Frames of the second sprite sheet (graph/tmap2*.png) for the four worlds.

`second_frames(world)` returns the frames in atlas order for the world suffix
"" (Classic), "_s" (Steampunk), "_z" (Winter) or "_c" (Cemetery).  Each frame
is a dict with name, w, h, draw(ctx) and, where the game relies on the exact
rectangle, pin=(x, y).

Sizes follow how the game places each frame:
  * menu buttons are drawn 1.1 times wide, 100 units apart, so they stay
    under 80 high;
  * "Sound" / "Music" carry their word on the left half and leave the right
    half as a track for the eight feather slots the options screen lays over
    it (x = +15 ... +120 from the label's centre);
  * "board" serves the high-score rows (0.9 x 0.7, rows 65 apart), the
    achievement rows (1.25 x 1.35, rows 130 apart) and the banner, and texts
    in the world's font colour sit on it, so it is light where that colour is
    black and dark in the Cemetery, whose font colour is white;
  * "scoreBoard" has the score on its left part (text from +75) and the lives
    on the right (box centred 105 right of the middle);
  * the Steampunk "bear1" and "scoreBoard", and "resume" in every world, are
    stored turned a quarter clockwise because the game turns them back by -90
    degrees.
"""
try:
    from . import second_ui as ui
    from . import second_beasts as bz
except ImportError:  # run as a plain script folder (tools/gen_art on sys.path)
    import second_ui as ui
    import second_beasts as bz


CLASSIC_ORDER = [
    "New game", "High scores", "Options", "Quit game", "Score1", "Score2", "Sound", "Music",
    "Sub", "Add", "GameOver1", "GameOver2", "Connect to game center", "Connect to facebook",
    "Rank", "clock", "foxhead", "skunk1", "skunk2", "skunk3", "toxic", "skull1", "skull2",
    "skunkh1", "skunkh2", "grass", "skip", "bear1", "bear2", "bear3", "goose1", "goose2",
    "ConfusedBear", "Bearhead1", "Bearhead2", "board", "restart", "shadow1", "shadow2",
    "shadow3", "achievementButton", "resetAchievement", "hiddenAchievement", "checkOff",
    "checkOn", "resume", "stone", "BulletTimeIcon", "heartIcon", "FrenzyIcon", "NukeIcon",
    "scoreBoard", "chicken1", "chicken2", "GooseSquadronIcon", "Connect to twitter",
    "HenGuardIcon", "cash", "cdd",
]


def _order(world):
    head = CLASSIC_ORDER[:CLASSIC_ORDER.index("chicken2") + 1]
    if world == "":
        return list(CLASSIC_ORDER)
    if world == "_z":
        return head + ["cash", "GooseSquadronIcon", "cdd", "HenGuardIcon", "Connect to twitter"]
    if world == "_c":
        return head + ["chicken3", "GooseSquadronIcon", "cdd", "HenGuardIcon", "cash",
                       "Connect to twitter"]
    if world == "_s":
        upto = CLASSIC_ORDER[:CLASSIC_ORDER.index("resume") + 1]
        upto = list(upto)
        i, j = upto.index("Sub"), upto.index("Add")
        upto[i], upto[j] = upto[j], upto[i]
        upto.insert(upto.index("GameOver2") + 1, "GameOver3")
        return upto + ["stone", "clockIcon", "heartIcon", "aimIcon", "nuclearIcon", "chicken1",
                       "chicken2", "scoreBoard"] + ["C_s%d" % n for n in range(1, 9)] + [
            "balon", "NukeIcon", "FrenzyIcon", "BulletTimeIcon", "HenGuardIcon", "cdd", "cash",
            "Connect to twitter", "GooseSquadronIcon"]
    raise ValueError("unknown world suffix %r" % (world,))


ICON = (80, 80)


def _sizes(world):
    """name -> (w, h) for one world."""
    s = {
        # main menu buttons, and titles elsewhere ("Options" x1.5, "High scores" x1.2)
        "New game": (262, 74), "High scores": (262, 74), "Options": (262, 74), "Quit game": (262, 74),
        # game-over row: word on the left, the number in the light inset on the right
        "Score1": (280, 76), "Rank": (210, 76), "Score2": (170, 58),
        "Sound": (262, 56), "Music": (262, 56),
        "Sub": (62, 62), "Add": (62, 62),
        # the title the game-over screen shows (GameOver2 in Classic, GameOver1 elsewhere)
        "GameOver1": (380, 112), "GameOver2": (380, 112),
        "Connect to game center": (226, 82), "achievementButton": (226, 82),
        "resetAchievement": (200, 70),
        # free-grains card pictures, drawn at 93 x 87 and 95 x 87
        "Connect to facebook": (93, 87), "Connect to twitter": (95, 87),
        "clock": (66, 66), "foxhead": (66, 60),
        # the skunk faces down, shown at 1.0 while blinking and 0.6 while walking
        "skunk1": (96, 128), "skunk2": (96, 128), "skunk3": (96, 128),
        "skunkh1": (96, 128), "skunkh2": (96, 128),
        "toxic": (150, 150), "skull1": (80, 90), "skull2": (80, 90),
        "grass": (100, 48), "skip": (130, 54),
        # the bear faces down, shown at 0.5
        "bear1": (185, 233), "bear2": (185, 233), "bear3": (185, 233), "ConfusedBear": (185, 233),
        "Bearhead1": (80, 72), "Bearhead2": (80, 72),
        "goose1": (74, 62), "goose2": (74, 62),
        "board": (420, 84),
        "restart": (240, 66), "resume": (66, 240),
        "shadow1": (74, 74), "shadow2": (74, 74), "shadow3": (74, 74), "hiddenAchievement": (74, 74),
        "checkOff": (44, 44), "checkOn": (44, 44),
        # the power slot: shown at 1.2 with its icon over it
        "stone": (108, 106),
        "BulletTimeIcon": ICON, "heartIcon": (60, 56), "FrenzyIcon": ICON, "NukeIcon": ICON,
        "GooseSquadronIcon": ICON, "HenGuardIcon": ICON, "cash": ICON, "cdd": ICON,
        "scoreBoard": (358, 66),
        # the guard hen, shown at 0.7 and turned while it circles the hen house
        "chicken1": (60, 69), "chicken2": (60, 69), "chicken3": (60, 69),
    }
    # the title a world does not show is kept as a smaller variant
    if world == "":
        s["GameOver1"] = (300, 88)
    else:
        s["GameOver2"] = (300, 88)
    if world == "_s":
        s["bear1"] = (307, 154)
        s["bear2"] = s["bear3"] = s["ConfusedBear"] = (154, 194)
        s["scoreBoard"] = (78, 366)
        s["GameOver3"] = (300, 88)
        for n in range(1, 9):
            s["C_s%d" % n] = (80, 80)
        for k in ("clockIcon", "aimIcon", "nuclearIcon"):
            s[k] = (64, 64)
        s["balon"] = (70, 96)
    return s


def _drawer(name, world, w, h):
    """The draw callable for one frame."""
    def d(fn, *args):
        return lambda ctx: fn(ctx, w, h, world, *args)

    labels = {
        "New game": "New game", "High scores": "High scores", "Options": "Options",
        "Quit game": "Quit game", "restart": "Restart", "skip": "Skip",
    }
    if name in labels:
        return d(ui.label_frame, labels[name], CLASSIC_ORDER.index(name) if name in CLASSIC_ORDER else 0)
    table = {
        "Score1": (ui.value_sign, "Score", 0.44), "Rank": (ui.value_sign, "Rank", 0.5),
        "Score2": (ui.score_plaque,),
        "Sound": (ui.volume_label, "Sound"), "Music": (ui.volume_label, "Music"),
        "Sub": (ui.round_button, "-"), "Add": (ui.round_button, "+"),
        "GameOver1": (ui.game_over, 1), "GameOver2": (ui.game_over, 2), "GameOver3": (ui.game_over, 3),
        "Connect to game center": (ui.network_button,),
        "achievementButton": (ui.achievement_button,),
        "resetAchievement": (ui.reset_button,),
        "Connect to facebook": (ui.social_tile, "facebook"),
        "Connect to twitter": (ui.social_tile, "twitter"),
        "clock": (ui.clock,), "foxhead": (bz.fox_head,),
        "skunk1": (bz.skunk, 0, False), "skunk2": (bz.skunk, 1, False), "skunk3": (bz.skunk, 2, False),
        "skunkh1": (bz.skunk, 1, 1), "skunkh2": (bz.skunk, 1, 2),
        "toxic": (bz.toxic_cloud,), "skull1": (bz.skull, False), "skull2": (bz.skull, True),
        "grass": (bz.grass,),
        "bear1": (bz.bear, 0), "bear2": (bz.bear, 1), "bear3": (bz.bear, 2),
        "ConfusedBear": (bz.bear, 3),
        "Bearhead1": (bz.bear_head, False), "Bearhead2": (bz.bear_head, True),
        "goose1": (bz.goose, 0), "goose2": (bz.goose, 1),
        "board": (ui.board,),
        "resume": (ui.resume_upright,),
        "shadow1": (ui.medal, 2), "shadow2": (ui.medal, 3), "shadow3": (ui.medal, 1),
        "hiddenAchievement": (ui.hidden_medal,),
        "checkOff": (ui.checkbox, False), "checkOn": (ui.checkbox, True),
        "stone": (ui.stone,),
        "BulletTimeIcon": (ui.icon, "time"), "heartIcon": (ui.heart_icon,),
        "FrenzyIcon": (ui.icon, "frenzy"), "NukeIcon": (ui.icon, "nuke"),
        "GooseSquadronIcon": (ui.icon, "geese"), "HenGuardIcon": (ui.icon, "hen"),
        "cash": (ui.icon, "points"), "cdd": (ui.icon, "cooldown"),
        "scoreBoard": (ui.score_board,),
        "chicken1": (bz.hen, 0), "chicken2": (bz.hen, 1), "chicken3": (bz.hen, 2),
        "clockIcon": (ui.small_icon, "clock"), "aimIcon": (ui.small_icon, "aim"),
        "nuclearIcon": (ui.small_icon, "nuclear"), "balon": (ui.balloon,),
    }
    if name.startswith("C_s"):
        return d(ui.colour_symbol, int(name[3:]))
    fn, *args = table[name]
    return d(fn, *args)


def second_frames(world):
    sizes = _sizes(world)
    out = []
    for name in _order(world):
        w, h = sizes[name]
        f = {"name": name, "w": w, "h": h, "draw": _drawer(name, world, w, h)}
        if name == "bear1" and world == "":
            f["pin"] = (447, 781)
        if name == "stone" and world == "":
            # the Classic stone sits flush on the sheet's right edge and one
            # pixel past it, as the game's atlas expects
            f["pin"] = (1025 - w, 781 - h - 4)
        out.append(f)
    return out
