"""WAV files for the DAW test, with Python's standard library only."""
import pathlib
import struct

RATE = 48000


def read_wav(path):
    """Channels of a 16/24-bit integer or 32-bit float WAV file, as lists of floats."""
    data = pathlib.Path(path).read_bytes()
    if data[:4] not in (b'RIFF', b'RF64') or data[8:12] != b'WAVE':
        raise ValueError(f'{path}: not a WAV file')
    pos, fmt = 12, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b'fmt ':
            tag, channels, rate, _, _, bits = struct.unpack('<HHIIHH', body[:16])
            if tag == 0xFFFE:
                tag = struct.unpack('<H', body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b'data' and fmt:
            tag, channels, rate, bits = fmt
            if tag == 3 and bits == 32:
                samples = struct.unpack(f'<{len(body) // 4}f', body[:len(body) // 4 * 4])
            elif tag == 1 and bits == 16:
                samples = [v / 32768.0 for v in struct.unpack(f'<{len(body) // 2}h', body[:len(body) // 2 * 2])]
            elif tag == 1 and bits == 24:
                samples = [int.from_bytes(body[i:i + 3], 'little', signed=True) / 8388608.0
                           for i in range(0, len(body) - 2, 3)]
            else:
                raise ValueError(f'{path}: unsupported format {fmt}')
            if rate != RATE:
                raise ValueError(f'{path}: {rate} Hz')
            return [list(samples[c::channels]) for c in range(channels)]
        pos += 8 + size + (size & 1)
    raise ValueError(f'{path}: no audio')


def write_float(path, channels):
    """A 32-bit float WAV file at 48 kHz from a list of channels, the format Ardour records in."""
    frames = len(channels[0])
    interleaved = [channels[c][i] for i in range(frames) for c in range(len(channels))]
    body = struct.pack(f'<{len(interleaved)}f', *interleaved)
    n = len(channels)
    fmt = struct.pack('<HHIIHH', 3, n, RATE, RATE * 4 * n, 4 * n, 32)
    pathlib.Path(path).write_bytes(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(body)) + b'WAVE'
                                   + b'fmt ' + struct.pack('<I', len(fmt)) + fmt
                                   + b'data' + struct.pack('<I', len(body)) + body)
