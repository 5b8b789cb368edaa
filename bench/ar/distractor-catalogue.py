#!/usr/bin/env python3
"""Writes a catalogue of made-up products, shaped as the demo catalogue, whose
markers the recognition benchmark uses as distractors.

    distractor-catalogue.py COUNT [SEED] > catalogue.json

Only the fields the media script reads for a marker carry meaning; the names
are seeded, so the same COUNT and SEED give the same file.
"""
import json
import random
import sys

BRANDS = ["Agros", "Kalliste", "Melissa", "Thalassa", "Orino", "Elaia", "Gaia", "Iris",
          "Lefka", "Nefeli", "Petra", "Rodon", "Selini", "Vouno", "Zefyros", "Anemos"]
BRANDS_EL = ["Αγρός", "Καλλίστη", "Μέλισσα", "Θάλασσα", "Ορεινό", "Ελαία", "Γαία", "Ίρις",
             "Λευκά", "Νεφέλη", "Πέτρα", "Ρόδον", "Σελήνη", "Βουνό", "Ζέφυρος", "Άνεμος"]
QUALITIES = ["Classic", "Organic", "Village", "Mountain", "Island", "Golden", "Smoked",
             "Spiced", "Wild", "Traditional", "Light", "Extra"]
QUALITIES_EL = ["Κλασικό", "Βιολογικό", "Χωριάτικο", "Ορεινό", "Νησιώτικο", "Χρυσό",
                "Καπνιστό", "Πικάντικο", "Άγριο", "Παραδοσιακό", "Ελαφρύ", "Έξτρα"]
GOODS = [("Thyme Honey", "μέλι θυμαρίσιο", "450 g jar"), ("Feta Cheese", "φέτα", "400 g tin"),
         ("Olive Paste", "πάστα ελιάς", "200 g jar"), ("Oregano", "ρίγανη", "50 g bag"),
         ("Tomato Sauce", "σάλτσα ντομάτας", "500 g bottle"), ("Fig Jam", "μαρμελάδα σύκο", "300 g jar"),
         ("Chickpeas", "ρεβίθια", "500 g pack"), ("Sesame Bars", "παστέλι", "6 x 30 g"),
         ("Mountain Tea", "τσάι του βουνού", "30 g box"), ("Rusks", "παξιμάδια", "400 g bag"),
         ("Halva", "χαλβάς", "250 g block"), ("Capers", "κάπαρη", "180 g jar"),
         ("Pasta", "ζυμαρικά", "500 g pack"), ("Grape Syrup", "πετιμέζι", "250 ml bottle"),
         ("Saffron", "κρόκος", "1 g tin"), ("Lentils", "φακές", "500 g pack")]
PLACES = ["Crete", "Naxos", "Epirus", "Lesvos", "Kozani", "Chios", "Arcadia", "Thessaly"]


def product(index, rng):
    brand = rng.randrange(len(BRANDS))
    quality = rng.randrange(len(QUALITIES))
    good = rng.randrange(len(GOODS))
    place = rng.choice(PLACES)
    name_en = f"{BRANDS[brand]} {QUALITIES[quality]} {GOODS[good][0]}"
    name_el = f"{BRANDS_EL[brand]} {GOODS[good][1]} {QUALITIES_EL[quality].lower()}"
    info = f"{QUALITIES[quality]} {GOODS[good][0].lower()} from {place}. {GOODS[good][2]}."
    stem = f"distractor-{index:05d}"
    return {
        "productId": 100 + index,
        "name": {"en-GB": name_en, "el-GR": name_el},
        "info": {"en-GB": info, "el-GR": info},
        "image": f"markers/{stem}.jpg",
        "cover": f"covers/{stem}.jpg",
        "markerWidth": rng.randrange(6, 20),
        "presentationTemplate": rng.randrange(1, 6),
        "productAssets": [],
    }


def main(argv):
    if len(argv) not in (2, 3) or not argv[1].isdigit() or (len(argv) == 3 and not argv[2].isdigit()):
        sys.stderr.write("usage: distractor-catalogue.py COUNT [SEED]\n")
        return 2
    count = int(argv[1])
    rng = random.Random(int(argv[2]) if len(argv) == 3 else 1)
    catalogue = {"formatVersion": 1, "products": [product(i, rng) for i in range(1, count + 1)], "shops": []}
    json.dump(catalogue, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
