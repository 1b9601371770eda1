#!/usr/bin/env python3
"""Judges the exports of the DAW test (daw-test.sh), with Python's standard library only.

usage: check.py WORK LEAD SWITCH SESSION FORMAT

WORK holds drums.wav (the track's input: LEAD samples of silence, then the drum clip), ref-0.wav
and ref-100.wav (that input rendered by knurl-render with the test's settings and "kickAttack"
at 0 and at +100) and Ardour's exports first.wav, second.wav and bypassed.wav. SWITCH is the
sample where the automation reaches +100. SESSION is the saved session folder, whose stored
plug-in state is read back too.
"""
import base64
import math
import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ET

from wavfile import RATE, read_wav


def rms(values):
    return math.sqrt(sum(v * v for v in values) / max(1, len(values)))


def difference(a, b, start, end, lag=0):
    """RMS of a[i + lag] - b[i] over both channels, i in [start, end)."""
    return rms([a[c][i + lag] - b[c][i] for c in range(2) for i in range(start, end)])


def level(a, start, end):
    return rms([a[c][i] for c in range(2) for i in range(start, end)])


def juce_base64(text):
    """Decodes JUCE's MemoryBlock::toBase64Encoding: "<size>.<6-bit groups, least significant first>"."""
    size, _, chars = text.partition('.')
    table = '.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+'
    value = 0
    for i, ch in enumerate(chars):
        value |= table.index(ch) << (6 * i)
    return value.to_bytes(int(size), 'little')


def knurl_parameters(blob):
    """The "PARAMS" values of a KNURL state blob (magic, length, XML) found anywhere in blob."""
    at = blob.find(struct.pack('<I', 0x21324356))
    if at < 0:
        raise ValueError('no KNURL state in the saved plug-in state')
    length = struct.unpack('<I', blob[at + 4:at + 8])[0]
    root = ET.fromstring(blob[at + 8:at + 8 + length].rstrip(b'\0'))
    return {p.get('id'): float(p.get('value')) for p in root.find('PARAMS')}


def saved_parameters(session, fmt):
    """KNURL's parameters as Ardour saved them with the session."""
    if fmt == 'lv2':
        # The LV2 state goes to plugins/<id>/state<n>/state.ttl as JUCE's "StateString".
        states = sorted(pathlib.Path(session).glob('plugins/*/state*/state.ttl'))
        if not states:
            raise ValueError('no LV2 state saved')
        match = re.search(r':StateString>\s+"([^"]+)"', states[-1].read_text())
        return knurl_parameters(juce_base64(match.group(1)))
    # The VST3 component state is a base64 <chunk> in the session file.
    sessions = list(pathlib.Path(session).glob('*.ardour'))
    match = re.search(r'<chunk>([^<]+)</chunk>', sessions[0].read_text())
    return knurl_parameters(base64.b64decode(match.group(1)))


def main():
    work, lead, switch = pathlib.Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    session, fmt = sys.argv[4], sys.argv[5]
    drums = read_wav(work / 'drums.wav')
    ref0, ref100 = read_wav(work / 'ref-0.wav'), read_wav(work / 'ref-100.wav')
    first, bypassed, second = (read_wav(work / f'{n}.wav') for n in ('first', 'bypassed', 'second'))
    n = len(drums[0])
    failures = []

    def expect(ok, message):
        print(('ok   ' if ok else 'FAIL ') + message)
        if not ok:
            failures.append(message)

    for name, export in (('first', first), ('bypassed', bypassed), ('second', second)):
        expect(len(export) == 2 and len(export[0]) >= n, f'{name}.wav is stereo and holds the whole clip')
    if failures:
        return 1

    signal = level(first, 0, n)
    expect(signal > 0.01 and max(abs(v) for v in first[0]) > 0.05, f'the export is not silent (rms {signal:.4f})')

    # From the first hit to shortly before the switch. (Ardour's exporter starts with a short
    # fade-in, which the lead-in keeps off the clip.)
    before = (lead, switch - RATE // 20)

    # Aligned: Ardour compensates the plug-in's 1 ms, so the export lines up with the offline
    # render, which compensates it too. The best of the lags within 64 samples, over half a second.
    window = range(before[0], before[0] + RATE // 2)
    lags = {lag: sum((first[0][i + lag] - ref0[0][i]) ** 2 for i in window) for lag in range(-64, 65)}
    best = min(lags, key=lags.get)
    expect(best == 0, f'the export is aligned with the input (best lag {best} samples)')

    # Deactivated in the host, KNURL passes the clip through, still aligned.
    dry = difference(bypassed, drums, before[0], n)
    expect(dry < 1e-6, f'deactivated, KNURL passes the clip unchanged and aligned (rms difference {dry:.2e})')

    # The automation: KNURL's sound at kickAttack 0 before the switch, at +100 after it (once the
    # engine's envelopes have moved over), and these two differ plainly there.
    after = (switch + RATE // 5, n)
    at0 = difference(first, ref0, *before) / level(ref0, *before)
    at100 = difference(first, ref100, *after) / level(ref100, *after)
    apart = difference(ref0, ref100, *after) / level(ref100, *after)
    changed = difference(first, drums, *after) / level(drums, *after)
    expect(at0 < 1e-3, f'before the switch it sounds as kickAttack 0 (relative difference {at0:.2e})')
    expect(at100 < 1e-3, f'after the switch it sounds as kickAttack +100 (relative difference {at100:.2e})')
    expect(apart > 0.05 and changed > 0.05,
           f'after the switch it differs from kickAttack 0 ({apart:.3f}) and from the input ({changed:.3f})')

    # The session reopened in a new process sounds the same: nearly always to the bit, but in
    # about one export in a hundred on a busy machine the export differs from the others by a few
    # float steps (7e-7 at most, the same stretch each time; the cause is not pinned down, and
    # traced exports, whose blocks, parameter values and input were identical, never showed it).
    # A lost or misread setting changes far more than the allowance.
    same_length = all(len(a) == len(b) for a, b in zip(first, second))
    worst = max((abs(a - b) for c in range(2) for a, b in zip(first[c], second[c])), default=0.0)
    expect(same_length and worst <= 1e-6,
           f'the reopened session exports the same file (largest difference {worst:.2e}, at most 1e-6)')

    # What Ardour saved as the plug-in's state holds the two values it set.
    saved = saved_parameters(session, fmt)
    expect(saved.get('mode') == 0.0 and saved.get('autoGain') == 0.0,
           f'the saved plug-in state holds mode Kick and auto gain off (mode {saved.get("mode")}, autoGain {saved.get("autoGain")})')

    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
