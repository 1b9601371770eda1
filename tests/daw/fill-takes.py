#!/usr/bin/env python3
"""Makes the DAW test's track input: a stereo clip after some silence, written to INPUT and into
the two mono takes Ardour recorded (cut or padded with silence to their length).

usage: fill-takes.py CLIP LEAD_SAMPLES INPUT LEFT_TAKE RIGHT_TAKE
Headless Ardour has no way to import a file; a recorded region whose files then hold the clip
plays it like an imported one.
"""
import sys

from wavfile import read_wav, write_float

clip, lead = read_wav(sys.argv[1]), int(sys.argv[2])
track = [[0.0] * lead + channel for channel in clip]
write_float(sys.argv[3], track)
for channel, take in enumerate(sys.argv[4:6]):
    length = len(read_wav(take)[0])
    samples = track[channel][:length]
    write_float(take, [samples + [0.0] * (length - len(samples))])
