#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/,
from the frames and files that the tests use. Run it again after changing it."""
import pathlib
import struct

corpus = pathlib.Path(__file__).resolve().parent / "corpus"


def default_patch():
    name = b"NEW" + bytes(13)
    slots = b"".join(bytes([k + 1, k + 1, 0, k + 1, 0, 0, 127]) + bytes(10) for k in range(16))
    return name + slots


def pattern(count):
    return bytes(0x80 + (i * 7 + i // 251) % 0x7F for i in range(count))


def patch_dump(channel_byte, bank, patch, payload):
    return bytes([0xF0, 0x62, 0x02, 0x01, channel_byte, bank, patch]) + payload + b"\xF7"


def here_reply(channel_byte, bank, sensing, aftertouch, clock):
    return bytes([0xF0, 0x62, 0x02, 0x04, channel_byte, bank, 0x07, sensing, aftertouch, clock, 0xF7])


def text(value):
    raw = value.encode("utf-8")
    return struct.pack("<i", len(raw)) + raw


def settings(input_name, output_name, channel, folder, version=1):
    return struct.pack("<i", version) + text(input_name) + text(output_name) + struct.pack("<i", channel) + text(folder)


# The first byte of a parser input picks the command channel (bits 0-6 modulo
# 17) and, with bit 7, a stop before the hand-over is applied.
tricky_payload = bytearray(pattern(288))
tricky_payload[3 * 17 + 16 + 4:3 * 17 + 16 + 6] = b"\xF0\x62"
seeds = {
    "process_sysex": {
        "here-reply": b"\x03" + here_reply(2, 5, 1, 0, 1),
        "here-reply-high-bytes": b"\x03" + bytes([0xF0, 0x62, 0x02, 0x04, 0x8F, 0xFF, 0x00, 0x80, 0x90, 0xA0, 0xF7]),
        "here-reply-no-channel": b"\x00" + here_reply(2, 5, 1, 0, 1),
        "patch-dump": b"\x03" + patch_dump(2, 0, 5, pattern(288)),
        "patch-dump-last-channel": b"\x10" + patch_dump(15, 3, 127, default_patch()),
        "patch-dump-then-stop": b"\x83" + patch_dump(2, 0, 5, pattern(288)),
        "dump-with-frame-bytes-inside-then-reply": b"\x03" + patch_dump(2, 0, 9, bytes(tricky_payload)) + here_reply(2, 1, 0, 1, 1),
        "dump-then-wrong-header": b"\x03" + patch_dump(2, 0, 127, bytes(288)) + b"\xF0\x62\x03",
        "dump-cut-short": b"\x03" + patch_dump(2, 0, 5, pattern(288))[:200],
        "frame-before-channel-byte": b"\x03" + bytes([0xF0, 0x62, 0x02, 0x04]),
        "other-operations": b"\x03" + bytes([0x01, 0x62, 0x02, 0xF0, 0x62, 0x02, 0x06, 0x02, 0xF7,
                                             0xF0, 0x62, 0x02, 0x00, 0x02, 0x05, 0xF7]) + here_reply(2, 5, 7, 1, 0),
        "no-frame": b"\x03\x01\x02\x03",
        "whole-bank-download": b"\x01" + b"".join(patch_dump(0, 0, p, default_patch()) for p in range(128)),
    },
    "read_settings": {
        "example-27-bytes": settings("IN", "OUT", 0, "/L"),
        "nothing-selected": settings("", "", -1, "/L"),
        "version-2": settings("IN", "OUT", 0, "/L", version=2),
        "non-ascii-name": settings("Ünïcode Pört ☃", "OUT", 16, "/home/user/Banks"),
        "negative-channel-empty-folder": settings("IN", "OUT", -5, ""),
        "zero-byte-inside-name": struct.pack("<ii", 1, 4) + b"I\x00N\x00" + text("OUT") + struct.pack("<i", 2) + text("/L"),
        "negative-length": struct.pack("<ii", 1, -7) + text("OUT") + struct.pack("<i", 2) + text("/L"),
        "length-beyond-the-end": struct.pack("<ii", 1, 0x7FFFFFFF) + b"IN",
        "cut-short": settings("IN", "OUT", 0, "/L")[:13],
        "three-bytes": b"\x01\x00\x00",
        "trailing-bytes": settings("IN", "OUT", 3, "/L") + b"more",
    },
    "load_library_bank": {
        "empty": b"",
        "one-byte": b"\x7F",
        "one-patch": default_patch(),
        "one-byte-short-of-a-bank": pattern(36863),
        "default-bank": default_patch() * 128,
        "longer-than-a-bank": pattern(40000),
    },
    "sysex_update": {
        "bytes-between-messages": bytes([0xF0, 0x01, 0xF7, 0x33, 0xF0, 0x02, 0x03, 0xF7]),
        "start-inside-message": bytes([0xF0, 0x05, 0xF0, 0x06, 0xF7]),
        "bytes-after-last-end": bytes([0x10, 0xF0, 0x01, 0xF7, 0x20, 0x30]),
        "unterminated-message": bytes([0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03]),
        "shortest-message": bytes([0xF0, 0xF7]),
        "store-defaults-command": bytes([0xF0, 0x62, 0x02, 0x06, 0x00, 0xF7]),
        "patch-dump": patch_dump(0, 1, 2, pattern(288)),
        "empty": b"",
    },
}

for target, files in seeds.items():
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)
