#!/usr/bin/env python3
"""Writes resources/audio/project.json: every sound of the game as synthesiser layers and sequenced scores.

The durations of the events are the game's timing (end-of-event callbacks come at them) and stay as they are; a
sound may ring past its duration with "tail". Run from the repository root: python3 tools/audio_project/make_project.py
"""

import json
import sys


def layer(source, **k):
    k["source"] = source
    return k


def layers(duration, *ls, tail=0, crossfade=0, gain=None):
    s = {"type": "layers", "duration": duration, "layers": list(ls)}
    if tail:
        s["tail"] = tail
    if crossfade:
        s["crossfade"] = crossfade
    if gain is not None:
        s["gain"] = gain
    return s


def score(**k):
    return {"type": "score", "score": k}


def part(role, **k):
    k["role"] = role
    return k


MOTION = [
    # Sneaking steps are quiet and dull, walking ones plain, running ones loud and bright.
    {"parameter": "PlayerMotionState", "target": "volume", "points": [[0, 0.7], [1, 0.38], [2, 0.75], [3, 1.0]]},
    {"parameter": "PlayerMotionState", "target": "lowpass", "points": [[0, 9000], [1, 2200], [2, 9000], [3, 20000]]},
]

THUD = layer("sine", frequency=95, endFrequency=55, glide=0.04, decay=0.025, gain=0.5)

# Each surface's level, so that a walk over any of them sits at about the same loudness.
FOOTSTEPS = {
    "Grass": layers(0.18,
                    dict(THUD, gain=0.35),
                    layer("white", filter="highpass", cutoff=2500, density=500, grainLength=0.005, decay=0.06,
                          attack=0.01, gain=0.6),
                    layer("pink", filter="bandpass", cutoff=1400, resonance=1.2, attack=0.01, decay=0.05, gain=0.4),
                    tail=0.05),
    "Peat": layers(0.16,
                   dict(THUD, frequency=70, endFrequency=45, gain=0.45),
                   layer("brown", filter="lowpass", cutoff=500, endCutoff=250, attack=0.01, decay=0.07, gain=0.8),
                   layer("bubbles", frequency=250, endFrequency=600, density=90, delay=0.02, length=0.12, gain=0.2),
                   tail=0.06, gain=0.6),
    "Stone": layers(0.1,
                    dict(THUD, frequency=140, endFrequency=80, decay=0.015, gain=0.5),
                    layer("white", filter="highpass", cutoff=3500, attack=0.0005, decay=0.008, gain=1.0),
                    layer("white", filter="bandpass", cutoff=4200, resonance=1.5, density=1800, grainLength=0.0015,
                          decay=0.035, gain=1.0),
                    layer("modal", frequency=950, partials=[[1, 1, 0.02], [2.31, 0.5, 0.012], [3.9, 0.3, 0.008]],
                          gain=0.3),
                    tail=0.04),
    "Wood": layers(0.12,
                   layer("modal", frequency=190,
                         partials=[[1, 1, 0.09], [2.05, 0.6, 0.05], [3.2, 0.35, 0.03], [4.6, 0.2, 0.02]], gain=0.45),
                   layer("white", filter="bandpass", cutoff=1600, resonance=1.2, attack=0.0005, decay=0.01,
                         gain=0.45),
                   dict(THUD, frequency=120, endFrequency=70, gain=0.3),
                   tail=0.12, gain=0.5),
    "Water": layers(0.18,
                    layer("white", filter="bandpass", cutoff=2200, endCutoff=700, resonance=1.4, attack=0.005,
                          decay=0.07, gain=0.7),
                    layer("bubbles", frequency=450, endFrequency=1500, density=320, delay=0.02, length=0.22,
                          gain=0.3),
                    layer("brown", filter="lowpass", cutoff=600, decay=0.06, gain=0.5),
                    tail=0.1, gain=0.32),
}


def footstep_event():
    return {
        "bus": "SFX", "switchGroup": "Surface", "range": 25, "minDistance": 3,
        "variants": 4, "pitchVariation": 1.2, "volumeVariation": 2, "curves": MOTION,
        "sound": dict(FOOTSTEPS["Grass"], duration=0.12),
        "cases": FOOTSTEPS,
    }


def sfx(sound, range_=0, **k):
    e = {"bus": "SFX", "sound": sound}
    if range_:
        e["range"] = range_
    e.update(k)
    return e


CLOTH = layer("white", filter="bandpass", cutoff=900, endCutoff=3200, resonance=0.9, attack=0.03, decay=0.07,
              gain=0.35)

PLAYER = {
    # A small "hup": a breath with a voice-like band, cloth, and the push off the ground.
    "Play_Jump": sfx(layers(0.2,
                            layer("pink", filter="bandpass", cutoff=850, resonance=3, attack=0.015, decay=0.07,
                                  gain=0.5),
                            layer("triangle", frequency=420, endFrequency=520, filter="lowpass", cutoff=1500,
                                  attack=0.01, decay=0.06, gain=0.12),
                            CLOTH,
                            dict(THUD, gain=0.3),
                            tail=0.1), 25, volumeVariation=1.5, pitchVariation=0.6, variants=2),
    "Play_MiniJump": sfx(layers(0.15,
                                dict(CLOTH, cutoff=1200, endCutoff=2600, decay=0.05),
                                layer("pink", filter="bandpass", cutoff=700, resonance=2.5, attack=0.01, decay=0.04,
                                      gain=0.3),
                                tail=0.05), 25),
    "Play_Land": sfx(layers(0.15,
                            layer("sine", frequency=110, endFrequency=45, glide=0.06, decay=0.05, gain=0.6),
                            layer("brown", filter="lowpass", cutoff=700, decay=0.05, gain=0.7),
                            layer("white", filter="bandpass", cutoff=3500, density=900, grainLength=0.002,
                                  decay=0.04, gain=0.35),
                            tail=0.1), 25, variants=2, volumeVariation=1.5,
                     # A hop lands soft and dull, a long drop hard, bright and deep.
                     curves=[{"parameter": "FallHeight", "target": "volume",
                              "points": [[0.2, 0.5], [1.2, 0.75], [4, 1]]},
                             {"parameter": "FallHeight", "target": "lowpass",
                              "points": [[0.2, 1400], [1.2, 4500], [4, 20000]]},
                             {"parameter": "FallHeight", "target": "pitch", "points": [[0.2, 2], [4, -3]]}]),
    # The effort of a shove and, at the contact marker (0.1 s), the hands meeting something.
    "Play_Push": dict(sfx(layers(0.3,
                                 layer("pink", filter="bandpass", cutoff=650, resonance=2.5, attack=0.04, decay=0.1,
                                       gain=0.55),
                                 dict(CLOTH, decay=0.1),
                                 layer("sine", frequency=150, endFrequency=70, glide=0.05, decay=0.05, delay=0.1,
                                       gain=0.45),
                                 layer("brown", filter="lowpass", cutoff=900, decay=0.04, delay=0.1, gain=0.5),
                                 tail=0.1), 25),
                      markers=[{"time": 0.1, "label": "Contact"}]),
    # A crate scraped over peat and stones: a rough low grind with a wobble and grit.
    "Play_Push_Object": sfx(layers(0.8,
                                   layer("brown", filter="bandpass", cutoff=320, resonance=1.5, cutoffLfoRate=7,
                                         cutoffLfoDepth=0.6, attack=0.05, release=0.25, gain=1.2),
                                   layer("white", filter="bandpass", cutoff=1300, resonance=1.2, density=140,
                                         grainLength=0.006, attack=0.05, release=0.2, gain=0.4),
                                   layer("saw", frequency=62, filter="lowpass", cutoff=240, tremoloRate=9,
                                         tremoloDepth=0.6, attack=0.08, release=0.25, gain=0.18),
                                   tail=0.15), 30),
    # A lever: ratchet clicks, then the wooden clunk of its stop.
    "Play_Interact": sfx(layers(0.3,
                                layer("white", filter="highpass", cutoff=2500, density=45, grainLength=0.003,
                                      length=0.2, gain=0.8),
                                layer("modal", frequency=230, delay=0.19,
                                      partials=[[1, 1, 0.12], [2.4, 0.5, 0.06], [3.7, 0.3, 0.03]], gain=0.5),
                                layer("brown", filter="lowpass", cutoff=500, delay=0.19, decay=0.05, gain=0.5),
                                tail=0.2), 30),
    # A gasp and the rush of air down a drop.
    "Play_Player_Fall": sfx(layers(1.2,
                                   layer("triangle", frequency=620, endFrequency=300, filter="lowpass", cutoff=1800,
                                         vibratoRate=6, vibratoDepth=0.4, attack=0.03, decay=0.35, gain=0.22),
                                   layer("pink", filter="bandpass", cutoff=1400, endCutoff=350, resonance=1.5,
                                         tremoloRate=5, tremoloDepth=0.4, attack=0.2, release=0.3, gain=0.6),
                                   tail=0.3), 30),
}

GROWL = layer("saw", frequency=95, endFrequency=80, filter="lowpass", cutoff=700, resonance=1.2, vibratoRate=23,
              vibratoDepth=0.5, attack=0.05, decay=0.25, gain=0.3)

GUARDS = {
    # Spotted: a low brass stab of a minor chord over a drum hit; music ducks under it.
    "Play_Enemy_Spot": sfx(layers(0.4,
                                  layer("saw", frequency=146.8, filter="lowpass", cutoff=3200, endCutoff=500,
                                        attack=0.01, decay=0.35, gain=0.3),
                                  layer("saw", frequency=174.6, filter="lowpass", cutoff=3000, endCutoff=500,
                                        attack=0.01, decay=0.35, gain=0.22),
                                  layer("saw", frequency=220.0, filter="lowpass", cutoff=2800, endCutoff=500,
                                        attack=0.01, decay=0.3, gain=0.2),
                                  layer("sine", frequency=90, endFrequency=48, glide=0.15, decay=0.3, gain=0.6),
                                  layer("white", filter="highpass", cutoff=4000, decay=0.15, gain=0.15),
                                  tail=0.9), 45, duck=0.6, reverb=0.35),
    # Heard something: a wary "hm?", voiced through a nasal formant and rising at its end; music dips a little.
    "Play_Enemy_Heard": sfx(layers(0.45,
                                   layer("saw", frequency=105, endFrequency=138, glide=0.4, filter="bandpass",
                                         cutoff=520, resonance=2.5, vibratoRate=5, vibratoDepth=0.15, attack=0.04,
                                         length=0.42, release=0.1, gain=0.55),
                                   layer("sine", frequency=210, endFrequency=276, glide=0.4, attack=0.04,
                                         length=0.42, release=0.1, gain=0.12),
                                   layer("pink", filter="bandpass", cutoff=900, resonance=3, attack=0.02,
                                         decay=0.08, gain=0.25),
                                   tail=0.3), 40, duck=0.35),
    # Giving up: a long, low grumbling exhale.
    "Play_Enemy_Hold": sfx(layers(0.5,
                                  layer("pink", filter="bandpass", cutoff=500, endCutoff=300, resonance=2,
                                        attack=0.08, decay=0.3, gain=0.6),
                                  dict(GROWL, frequency=85, endFrequency=70, gain=0.2),
                                  tail=0.5), 40),
    # The chase starts: a sharp inhale, then hard breaths, fading as the guard runs on.
    "Play_Enemy_Onset": sfx(layers(0.5,
                                   layer("pink", filter="bandpass", cutoff=1800, endCutoff=2600, resonance=2,
                                         attack=0.12, length=0.3, release=0.05, gain=0.45),
                                   *[layer("pink", filter="bandpass", cutoff=950 - 40 * i, resonance=2.5,
                                           attack=0.05, decay=0.14, delay=0.35 + 0.38 * i, length=0.36,
                                           gain=0.5 * (0.85 ** i)) for i in range(7)],
                                   *[dict(GROWL, delay=0.35 + 0.38 * i, length=0.3, decay=0.1,
                                          gain=0.08 * (0.85 ** i)) for i in range(7)],
                                   tail=2.6), 40),
    # The embrace: a deep swell that closes in, with a heartbeat under it; everything else ducks.
    "Play_Enemy_Attack": sfx(layers(1.5,
                                    layer("saw", frequency=55, filter="lowpass", cutoff=200, endCutoff=1400,
                                          attack=0.6, release=0.4, gain=0.35),
                                    layer("saw", frequency=55.6, filter="lowpass", cutoff=200, endCutoff=1200,
                                          attack=0.6, release=0.4, gain=0.3),
                                    layer("brown", filter="lowpass", cutoff=300, endCutoff=1500, attack=0.8,
                                          release=0.3, gain=0.6),
                                    layer("sine", frequency=70, endFrequency=45, glide=0.08, decay=0.12, gain=0.6),
                                    layer("sine", frequency=70, endFrequency=45, glide=0.08, decay=0.12, delay=0.3,
                                          gain=0.45),
                                    layer("sine", frequency=70, endFrequency=45, glide=0.08, decay=0.12, delay=0.8,
                                          gain=0.6),
                                    layer("sine", frequency=70, endFrequency=45, glide=0.08, decay=0.12, delay=1.1,
                                          gain=0.45),
                                    tail=0.8), 40, duck=0.8, reverb=0.4),
    # Pushed down: a grunt and a heavy body on the ground.
    "Play_Enemy_PushedDown": sfx(layers(0.6,
                                        dict(GROWL, frequency=130, endFrequency=85, decay=0.12, gain=0.3),
                                        layer("pink", filter="bandpass", cutoff=600, resonance=2, attack=0.01,
                                              decay=0.1, gain=0.5),
                                        layer("sine", frequency=80, endFrequency=38, glide=0.1, decay=0.12,
                                              delay=0.22, gain=0.7),
                                        layer("brown", filter="lowpass", cutoff=800, decay=0.1, delay=0.22, gain=0.9),
                                        tail=0.3), 40, duck=0.3),
    # Getting up: cloth and gear shifting, a groan that rises.
    "Play_Enemy_GetUp": sfx(layers(0.7,
                                   dict(GROWL, frequency=70, endFrequency=110, attack=0.2, decay=0.4, gain=0.25),
                                   layer("white", filter="bandpass", cutoff=1100, endCutoff=2500, resonance=1,
                                         density=60, grainLength=0.02, attack=0.1, release=0.2, gain=0.4),
                                   tail=0.3), 40),
    # The big one shows itself: a sub swell, a dissonant choir-like cluster and a rising wind.
    "Play_Big_Appear": sfx(layers(3,
                                  layer("sine", frequency=36, endFrequency=44, attack=1.2, release=1, gain=0.6),
                                  layer("saw", frequency=110, filter="lowpass", cutoff=300, endCutoff=1200,
                                        vibratoRate=4.5, vibratoDepth=0.15, attack=1.0, release=1, gain=0.14),
                                  layer("saw", frequency=116.5, filter="lowpass", cutoff=300, endCutoff=1100,
                                        vibratoRate=4.1, vibratoDepth=0.15, attack=1.2, release=1, gain=0.12),
                                  layer("saw", frequency=164.8, filter="lowpass", cutoff=300, endCutoff=1300,
                                        vibratoRate=3.7, vibratoDepth=0.15, attack=1.4, release=1, gain=0.1),
                                  layer("pink", filter="bandpass", cutoff=400, endCutoff=1600, resonance=1.5,
                                        attack=1.5, release=0.8, gain=0.5),
                                  tail=1.5), 60, duck=0.7, reverb=0.5),
    # ... and sinks away: the cluster falls and the wind drains.
    "Play_Big_Vanish": sfx(layers(2.5,
                                  layer("sine", frequency=44, endFrequency=30, attack=0.1, decay=1.2, gain=0.6),
                                  layer("saw", frequency=116.5, endFrequency=70, filter="lowpass", cutoff=1200,
                                        endCutoff=200, attack=0.05, decay=0.9, gain=0.16),
                                  layer("pink", filter="bandpass", cutoff=1600, endCutoff=250, resonance=1.5,
                                        attack=0.05, decay=1.0, gain=0.5),
                                  tail=1.5), 60, reverb=0.5),
}

BELL = [[1, 1, 1.6], [2.76, 0.45, 0.8], [5.4, 0.25, 0.4], [8.93, 0.12, 0.2]]

OTHER = {
    "Play_Menu_Button": {"bus": "SFX", "realTime": True,
                         "sound": layers(0.1,
                                         layer("modal", frequency=1320, partials=[[1, 1, 0.05], [2.0, 0.3, 0.02]],
                                               gain=0.25),
                                         layer("white", filter="bandpass", cutoff=3000, decay=0.004, gain=0.2),
                                         tail=0.1)},
    # A save point: two soft bells a fifth apart.
    "Play_Save": sfx(layers(0.6,
                            layer("modal", frequency=587.3, partials=BELL, gain=0.2),
                            layer("modal", frequency=880, partials=BELL, delay=0.18, gain=0.16),
                            tail=1.5), 0, reverb=0.4),
    # The orb: a rising glass arpeggio that blooms at the marker (2 s) into a chord.
    "Play_Memory_Orb": dict(sfx(layers(2.5,
                                       *[layer("modal", frequency=f, partials=BELL, delay=0.3 * i, gain=0.12)
                                         for i, f in enumerate([329.6, 392.0, 493.9, 587.3, 659.3, 784.0])],
                                       layer("sine", frequency=659.3, attack=1.2, release=0.5, tremoloRate=5,
                                             tremoloDepth=0.3, gain=0.08),
                                       *[layer("modal", frequency=f, partials=BELL, delay=2.0, gain=0.1)
                                         for f in [329.6, 493.9, 659.3, 987.8]],
                                       tail=2.5), 0, reverb=0.6),
                            markers=[{"time": 2, "label": "Bloom"}]),
    # The mist puts the child back: a breathy swell that rises.
    "Play_Memory_Reset": sfx(layers(0.6,
                                    layer("pink", filter="bandpass", cutoff=500, endCutoff=2500, resonance=3,
                                          attack=0.3, release=0.25, gain=0.7),
                                    layer("sine", frequency=440, endFrequency=660, attack=0.3, release=0.3,
                                          vibratoRate=5, vibratoDepth=0.2, gain=0.1),
                                    tail=0.8), 40, reverb=0.6),
}

# The stream under the forest bridge: a bed of water noise with bubbles and a gurgle, positioned at the water.
STREAM = {"bus": "Ambience", "loop": True, "range": 18, "minDistance": 2,
          "sound": layers(8,
                          layer("pink", filter="bandpass", cutoff=1600, resonance=0.8, cutoffLfoRate=0.3,
                                cutoffLfoDepth=0.4, gain=0.35),
                          layer("bubbles", frequency=350, endFrequency=1400, density=60, gain=0.18),
                          layer("brown", filter="lowpass", cutoff=400, tremoloRate=0.6, tremoloDepth=0.5, gain=0.6),
                          crossfade=1)}

# The memory's drone: a low fifth that breathes, with an air band over it.
MEMORY_HUM = layers(4,
                    layer("sine", frequency=82.4, tremoloRate=0.25, tremoloDepth=0.3, attack=0.8, gain=0.35),
                    layer("triangle", frequency=123.6, filter="lowpass", cutoff=400, tremoloRate=0.5,
                          tremoloDepth=0.4, attack=0.8, gain=0.18),
                    layer("pink", filter="bandpass", cutoff=900, resonance=2, cutoffLfoRate=0.25,
                          cutoffLfoDepth=0.8, attack=0.8, gain=0.25),
                    crossfade=1)

WIND = layer("brown", filter="bandpass", cutoff=380, resonance=1.2, cutoffLfoRate=0.09, cutoffLfoDepth=1.0,
             gain=1.4)
GUST = layer("pink", filter="bandpass", cutoff=900, resonance=2.5, cutoffLfoRate=0.13, cutoffLfoDepth=0.9,
             tremoloRate=0.07, tremoloDepth=0.8, gain=0.4)


def owl(at):
    # A tawny hoot: a short one, a pause, then a long wavering one.
    hoot = dict(frequency=410, endFrequency=380, filter="lowpass", cutoff=900, attack=0.04, release=0.12, gain=0.12)
    return [layer("sine", delay=at, length=0.35, **hoot),
            layer("sine", delay=at + 1.1, length=0.9, vibratoRate=11, vibratoDepth=0.6, **hoot)]


def crickets(at, f):
    return layer("fm", frequency=f, fmRatio=0.5, fmIndex=2, tremoloRate=28, tremoloDepth=1, delay=at, length=1.6,
                 attack=0.2, release=0.4, gain=0.02)


# The forest's night sits in its places: insects in the undergrowth, an owl up in a tree.
INSECTS = {"bus": "Ambience", "loop": True, "range": 24, "minDistance": 3, "volumeParameter": "AmbienceIntensity",
           "variants": 2, "volume": 0.7,
           "sound": layers(12,
                           *[dict(crickets(0.8 * i + (0.37 * i) % 1.3, 4200 + 180 * (i % 3)), gain=0.05)
                             for i in range(0, 14, 2)],
                           layer("white", filter="bandpass", cutoff=6500, resonance=2, density=30, grainLength=0.004,
                                 tremoloRate=0.4, tremoloDepth=0.7, gain=0.08),
                           crossfade=1)}
OWL = {"bus": "Ambience", "loop": True, "range": 50, "minDistance": 6, "volumeParameter": "AmbienceIntensity",
       "volume": 0.9, "sound": layers(13, *owl(2.0), *owl(8.5), crossfade=0.5)}

AMBIENCE_STEMS = [
    {"scene": "Prologue", "rise": 4, "fall": 4, "volume": 0.4,
     "sound": layers(20, WIND, GUST,
                     layer("white", filter="highpass", cutoff=6000, density=8, grainLength=0.02, gain=0.03),
                     crossfade=2)},
    {"scene": "Forest", "rise": 4, "fall": 4, "volume": 0.6,
     "sound": layers(24, dict(WIND, gain=0.8), dict(GUST, gain=0.2), crossfade=2)},
    {"scene": "Credits", "rise": 4, "fall": 4, "volume": 0.4, "sound": layers(20, dict(WIND, gain=0.9), crossfade=2)},
]

# Every score of one scene shares tempo, key and length, so its chase layer stays in step with its exploration.
# Each patrolling guard writes its speed and the nearest chaser's distance every 0.7 s; the chase layer holds its
# highest level for 2 s.
PROLOGUE = dict(bpm=66, root=50, scale=[0, 2, 3, 5, 7, 9, 10], bars=8, chords=[0, 3, 4, 0])
FOREST = dict(bpm=60, root=45, scale=[0, 2, 3, 5, 7, 8, 10], bars=8, chords=[0, 5, 3, 6])

CHASE = [part("drum", gain=0.26, density=0.7), part("tick", gain=0.04, step=0.5, density=0.8),
         part("pulse", gain=0.07, step=0.5, octave=0, brightness=0.9), part("bass", gain=0.09)]
# The chase layer wants a chasing guard near the child, and comes up fully once that guard runs.
CHASE_LEVEL = [{"parameter": "ChaseDistance", "points": [[5, 1], [30, 0]]},
               {"parameter": "EnemySpeed", "points": [[0, 0.3], [1.8, 0.4], [3.4, 1]]}]

MUSIC_STEMS = [
    {"scene": "Prologue", "rise": 3, "fall": 3,
     "sound": score(**PROLOGUE, seed=11,
                    parts=[part("pad", gain=0.16, brightness=0.35), part("bass", gain=0.12),
                           part("arp", gain=0.06, step=0.5, octave=1, density=0.7, brightness=0.4),
                           part("melody", gain=0.07, octave=1, density=0.55, brightness=0.3)])},
    {"scene": "Prologue", "rise": 1.5, "fall": 4, "hold": 2, "level": CHASE_LEVEL,
     "sound": score(**PROLOGUE, seed=12, parts=CHASE)},
    {"scene": "Forest", "rise": 3, "fall": 3,
     "sound": score(**FOREST, seed=21,
                    parts=[part("pad", gain=0.15, brightness=0.2), part("bass", gain=0.12),
                           part("bell", gain=0.06, step=2, octave=2, density=0.4),
                           part("melody", gain=0.06, octave=2, step=1.5, density=0.45, brightness=0.2)])},
    {"scene": "Forest", "rise": 1.5, "fall": 4, "hold": 2, "level": CHASE_LEVEL,
     "sound": score(**FOREST, seed=22, parts=CHASE + [part("arp", gain=0.05, step=0.5, brightness=0.8)])},
    {"scene": "Memory", "rise": 3, "fall": 3,
     "sound": score(bpm=54, root=52, scale=[0, 2, 4, 6, 7, 9, 11], bars=8, chords=[0, 4, 5, 3], seed=31,
                    parts=[part("pad", gain=0.15, brightness=0.6),
                           part("bell", gain=0.07, step=1, octave=2, density=0.6),
                           part("arp", gain=0.05, step=1, octave=1, density=0.5, brightness=0.3)])},
    {"scene": "Credits", "rise": 3, "fall": 3,
     "sound": score(bpm=63, root=50, scale=[0, 2, 4, 5, 7, 9, 11], bars=8, chords=[0, 4, 5, 3], seed=41,
                    parts=[part("pad", gain=0.14, brightness=0.5), part("bass", gain=0.12),
                           part("arp", gain=0.05, step=0.5, octave=1, density=0.8, brightness=0.5),
                           part("melody", gain=0.08, octave=1, density=0.7, brightness=0.4),
                           part("bell", gain=0.05, step=4, octave=2, density=0.6)])},
]

MENU_STEMS = [
    {"rise": 2, "fall": 2,
     "sound": score(bpm=60, root=50, scale=[0, 2, 3, 5, 7, 8, 10], bars=8, chords=[0, 5, 2, 6], seed=1,
                    parts=[part("pad", gain=0.16, brightness=0.3), part("bass", gain=0.1),
                           part("bell", gain=0.06, step=2, octave=2, density=0.5),
                           part("melody", gain=0.07, octave=1, density=0.6, brightness=0.3)])},
]


# The mix: each event's level, so that cues sit near -20 dBFS at the listener and the beds below them.
VOLUMES = {
    "Play_Memory_Reset": 0.45, "Play_Memory_Hum": 0.3, "Play_Stream": 0.6, "Play_Land": 0.7,
    "Play_Push_Object": 0.6, "Play_Interact": 0.6, "Play_Enemy_Spot": 0.6, "Play_Enemy_Heard": 0.55,
    "Play_Enemy_Attack": 0.4, "Play_Enemy_PushedDown": 0.6, "Play_Big_Appear": 0.35, "Play_Big_Vanish": 0.5,
    "Play_Save": 0.7,
}


def silence(duration):
    return {"type": "silence", "duration": duration}


def project():
    events = {
        "Play_Music_Menu": {"bus": "Music", "loop": True, "realTime": True, "release": 1.5,
                            "sound": silence(8), "stems": MENU_STEMS},
        "Play_Music_Level": {"bus": "Music", "loop": True, "release": 2, "sound": silence(12), "stems": MUSIC_STEMS},
        "Stop_Music_Menu": {"action": "Stop", "target": "Play_Music_Menu", "fade": 1.5, "curve": "SCurve",
                            "allObjects": True},
        "Stop_Music_Level": {"action": "Stop", "target": "Play_Music_Level", "fade": 2, "curve": "SCurve",
                             "allObjects": True},
        "Play_Ambience": {"bus": "Ambience", "loop": True, "volumeParameter": "AmbienceIntensity",
                          "sound": silence(6), "stems": AMBIENCE_STEMS},
        "Stop_Ambience": {"action": "Stop", "target": "Play_Ambience", "fade": 3, "curve": "Log1",
                          "allObjects": True},
        "Play_Memory_Reset": OTHER["Play_Memory_Reset"],
        # Placed out along the causeway: it swells as the child walks toward the orb.
        "Play_Memory_Hum": {"bus": "Ambience", "loop": True, "release": 1, "range": 60, "minDistance": 10,
                            "sound": MEMORY_HUM},
        "Play_Insects": INSECTS,
        "Play_Owl": OWL,
        "Play_Footstep": footstep_event(),
        "Play_Stream": STREAM,
    }
    events.update(PLAYER)
    events.update(GUARDS)
    for name in ["Play_Menu_Button", "Play_Save", "Play_Memory_Orb"]:
        events[name] = OTHER[name]
    for name, volume in VOLUMES.items():
        events[name]["volume"] = volume
    return {
        "parameters": {
            "MusicVolume": {"min": 0, "max": 10, "default": 10},
            "SFXVolume": {"min": 0, "max": 10, "default": 10},
            "PlayerMotionState": {"min": 0, "max": 3, "default": 0},
            "FootstepMaterial": {"min": 0, "max": 16, "default": 0},
            "EnemySpeed": {"min": 0, "max": 10, "default": 0},
            "ChaseDistance": {"min": 0, "max": 100, "default": 100},
            "FallHeight": {"min": 0, "max": 20, "default": 0},
            "DistanceToMemory": {"min": 0, "max": 100, "default": 100},
            "AmbienceIntensity": {"min": 0, "max": 100, "default": 50},
        },
        "buses": {
            "Music": {"volume": 0.65, "volumeParameter": "MusicVolume", "reverb": 0.2, "ducked": True},
            "SFX": {"volumeParameter": "SFXVolume", "reverb": 0.12},
            "Ambience": {"volume": 0.7, "volumeParameter": "SFXVolume", "reverb": 0.1},
        },
        "states": {
            "GameState": {"states": ["Menu", "InGame", "Paused", "Memory"], "default": "Menu"},
            "LevelState": {"states": ["Level1", "Level2", "Level3", "Hub"], "default": "None"},
        },
        "switches": {
            "Surface": {"switches": ["Grass", "Stone", "Wood", "Water", "Peat"], "default": "Grass"},
        },
        "events": events,
    }


def compact(value, indent=0):
    """JSON with small objects and lists on one line, like the hand-written files of the project."""
    flat = json.dumps(value, separators=(", ", ": "))
    if len(flat) + indent <= 116 or not isinstance(value, (dict, list)):
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = [pad + json.dumps(k) + ": " + compact(v, indent + 2) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + compact(v, indent + 2) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def rounded(value):
    if isinstance(value, float):
        return round(value, 4)
    if isinstance(value, dict):
        return {k: rounded(v) for k, v in value.items()}
    if isinstance(value, list):
        return [rounded(v) for v in value]
    return value


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/audio/project.json"
    with open(out, "w") as f:
        f.write(compact(rounded(project())) + "\n")
