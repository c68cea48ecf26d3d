#!/usr/bin/env python3
"""bank_switch_sources.py IMAGE OUT_DIR WRITES VARIANT: the sources bench/bank_switch.sh times.

Patches the bank-switch cartridge's two parameter words (at 0x200: the writes a frame, and
the variant, 0 alternate or 1 same bank), then writes into OUT_DIR the image in its three
layouts and each layout inside three archives:

  cart.bin  cart.smd  cart.md                       plain, interleaved copier, half-split
  cart-bin-deflated.zip ...                         ZIP, the entry deflated (zlib level 6,
                                                    as users' archivers store it)
  cart-bin-stored.zip ...                           ZIP, the entry stored
  cart-bin.rar ...                                  RAR 5, the entry stored

Only Python's standard library is used: zipfile for the ZIP files, and a RAR 5 writer of
stored entries below (no tool that writes RAR files is at hand), laid out as the tests'
RAR builder lays it: signature, main header, one file header and its data, end header, each
header with its CRC-32.
"""

import os
import struct
import sys
import zipfile
import zlib

INTERLEAVED_HEADER = 512
INTERLEAVED_BLOCK = 0x4000


def interleave(image: bytes) -> bytes:
    """The copier's layout: a 512-byte header, then each 16 KB block's odd bytes followed by
    its even ones."""
    header = bytearray(INTERLEAVED_HEADER)
    header[0] = (len(image) // INTERLEAVED_BLOCK) & 0xFF  # 16 KB blocks (low byte)
    header[1] = 3
    header[8] = 0xAA
    header[9] = 0xBB
    header[10] = 6
    out = bytearray(header)
    for base in range(0, len(image), INTERLEAVED_BLOCK):
        block = image[base : base + INTERLEAVED_BLOCK]
        out += block[1::2]
        out += block[0::2]
    return bytes(out)


def half_split(image: bytes) -> bytes:
    """The whole image's odd bytes, then its even ones."""
    return image[1::2] + image[0::2]


def vint(x: int) -> bytes:
    out = bytearray()
    while x >= 0x80:
        out.append((x & 0x7F) | 0x80)
        x >>= 7
    out.append(x)
    return bytes(out)


def rar5_stored(name: str, data: bytes) -> bytes:
    def header(fields: bytes) -> bytes:
        sized = vint(len(fields)) + fields
        return struct.pack("<I", zlib.crc32(sized)) + sized

    out = bytearray(b"Rar!\x1a\x07\x01\x00")
    out += header(bytes([1, 0, 0]))  # main header: no flags
    encoded = name.encode()
    fields = (
        vint(2)  # file header
        + vint(0x02)  # a data area follows
        + vint(len(data))
        + vint(0x04)  # the data's CRC-32 is recorded
        + vint(len(data))  # unpacked size
        + vint(0x20)  # attributes
        + struct.pack("<I", zlib.crc32(data))
        + vint(0)  # stored
        + vint(0)  # host: Windows
        + vint(len(encoded))
        + encoded
    )
    out += header(fields)
    out += data
    out += header(bytes([5, 0, 0]))  # end of archive
    return bytes(out)


def main() -> int:
    if len(sys.argv) != 5:
        print(__doc__.splitlines()[0], file=sys.stderr)
        return 2
    image_path, out_dir, writes, variant = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with open(image_path, "rb") as f:
        image = bytearray(f.read())
    if len(image) < 0x500000 or image[0x100:0x10C] != b"SEGA GENESIS":
        print(f"{image_path}: not the bank-switch cartridge", file=sys.stderr)
        return 1
    image[0x200:0x204] = struct.pack(">HH", writes, variant)
    image = bytes(image)

    os.makedirs(out_dir, exist_ok=True)
    layouts = {"bin": image, "smd": interleave(image), "md": half_split(image)}
    for ext, data in layouts.items():
        entry = f"cart.{ext}"
        with open(os.path.join(out_dir, entry), "wb") as f:
            f.write(data)
        for kind, method in (("deflated", zipfile.ZIP_DEFLATED), ("stored", zipfile.ZIP_STORED)):
            with zipfile.ZipFile(os.path.join(out_dir, f"cart-{ext}-{kind}.zip"), "w", method) as z:
                z.writestr(entry, data)
        with open(os.path.join(out_dir, f"cart-{ext}.rar"), "wb") as f:
            f.write(rar5_stored(entry, data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
