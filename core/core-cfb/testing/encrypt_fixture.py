#!/usr/bin/env python3
"""Writes test fixtures: compound files, and password-encrypted Word packages.

    encrypt_fixture.py plain OUT
    encrypt_fixture.py agile|standard PACKAGE PASSWORD OUT

"plain" writes a compound file with one small stream (in the mini stream) and
one large one. "agile" and "standard" encrypt a package the way the Office
document cryptography format describes (Agile: AES-256-CBC with SHA-512 and an
HMAC; Standard: AES-128-ECB with the SHA-1 key derivation) and store it with
the data-space streams in a compound file. The compound-file writer here is
deliberately small and separate from the engine's own.
"""
import base64
import hashlib
import hmac
import os
import struct
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

SECTOR = 512
END, FREE, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF


def write_cfb(streams):
    """streams: list of (path, bytes); paths name storages on the way, separated by "/"."""
    entries = [{"name": "Root Entry", "type": 5, "kids": [], "data": b""}]
    index = {(): 0}
    for path, data in streams:
        parts = path.split("/")
        parent = 0
        for depth, name in enumerate(parts):
            key = tuple(parts[: depth + 1])
            if key not in index:
                last = depth == len(parts) - 1
                entries.append({"name": name, "type": 2 if last else 1, "kids": [], "data": data if last else b""})
                index[key] = len(entries) - 1
                entries[parent]["kids"].append(index[key])
            parent = index[key]
    sectors = []  # bytes of each regular sector
    fat = []

    def place(data):
        if not data:
            return END
        first = len(sectors)
        n = (len(data) + SECTOR - 1) // SECTOR
        for i in range(n):
            sectors.append(data[i * SECTOR:(i + 1) * SECTOR].ljust(SECTOR, b"\0"))
            fat.append(first + i + 1 if i + 1 < n else END)
        return first

    mini, minifat = b"", []
    for e in entries[1:]:
        if e["type"] != 2:
            e["start"], e["size"] = 0, 0
            continue
        d = e["data"]
        e["size"] = len(d)
        if not d:
            e["start"] = END
        elif len(d) >= 4096:
            e["start"] = place(d)
        else:
            first, n = len(minifat), (len(d) + 63) // 64
            minifat += [first + i + 1 if i + 1 < n else END for i in range(n)]
            mini += d.ljust(n * 64, b"\0")
            e["start"] = first
    entries[0]["start"], entries[0]["size"] = place(mini), len(mini)
    mf = b"".join(struct.pack("<I", v) for v in minifat)
    mf = mf.ljust((len(mf) + SECTOR - 1) // SECTOR * SECTOR, b"\xff") if mf else b""
    minifat_start = place(mf)

    def key(i):
        n = entries[i]["name"]
        return (len(n), n.upper())

    # Siblings as a chain of right links in sorted order: a valid search tree.
    for e in entries:
        kids = sorted(e["kids"], key=key)
        e["child"] = kids[0] if kids else NOSTREAM
        for a, b in zip(kids, kids[1:] + [None]):
            entries[a]["right"] = b if b is not None else NOSTREAM
    d = b""
    for e in entries:
        name = e["name"].encode("utf-16-le")
        d += name.ljust(64, b"\0") + struct.pack("<HBB", len(name) + 2, e["type"], 1)
        d += struct.pack("<III", NOSTREAM, e.get("right", NOSTREAM), e["child"])
        d += b"\0" * 36 + struct.pack("<IQ", e["start"], e["size"])
    while len(d) % SECTOR:
        d += b"\0" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<III", NOSTREAM, NOSTREAM, NOSTREAM) + b"\0" * 48
    dir_start = place(d)
    nfat = 1
    while (len(sectors) + nfat + 127) // 128 > nfat:
        nfat += 1
    assert nfat <= 109
    fat_first = len(sectors)
    fat += [FATSECT] * nfat
    fat += [FREE] * (nfat * 128 - len(fat))
    header = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, nfat, dir_start, 0, 4096, minifat_start if minifat else END,
                          len(mf) // SECTOR, END, 0)
    header += b"".join(struct.pack("<I", fat_first + i if i < nfat else FREE) for i in range(109))
    assert len(header) == 512
    body = b"".join(sectors) + b"".join(struct.pack("<I", v) for v in fat)
    return header + body


def lp_p4(text):
    raw = text.encode("utf-16-le")
    return struct.pack("<I", len(raw)) + raw + (b"\0\0" if len(raw) % 4 else b"")


def data_spaces():
    version = lp_p4("Microsoft.Container.DataSpaces") + struct.pack("<III", 1, 1, 1)
    entry = struct.pack("<II", 1, 0) + lp_p4("EncryptedPackage") + lp_p4("StrongEncryptionDataSpace")
    space_map = struct.pack("<II", 8, 1) + struct.pack("<I", len(entry) + 4) + entry
    definition = struct.pack("<II", 8, 1) + lp_p4("StrongEncryptionTransform")
    ident = lp_p4("{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}")
    primary = struct.pack("<II", 8 + len(ident), 1) + ident + lp_p4("Microsoft.Container.EncryptionTransform")
    primary += struct.pack("<III", 1, 1, 1) + struct.pack("<IIII", 0, 16, 0, 4)
    return [("\x06DataSpaces/Version", version), ("\x06DataSpaces/DataSpaceMap", space_map),
            ("\x06DataSpaces/DataSpaceInfo", None),
            ("\x06DataSpaces/TransformInfo", None)], definition, primary


def aes(key, data, iv=None, decrypt=False):
    c = Cipher(algorithms.AES(key), modes.CBC(iv) if iv else modes.ECB())
    op = c.decryptor() if decrypt else c.encryptor()
    return op.update(data) + op.finalize()


def pad16(b):
    return b + b"\0" * (-len(b) % 16)


def fit(b, n):
    return b[:n] if len(b) >= n else b + b"\x36" * (n - len(b))


def iterated(hash_name, salt, password, spin):
    h = hashlib.new(hash_name, salt + password.encode("utf-16-le")).digest()
    for i in range(spin):
        h = hashlib.new(hash_name, struct.pack("<I", i) + h).digest()
    return h


def agile(package, password, spin=100000):
    sha = lambda *parts: hashlib.sha512(b"".join(parts)).digest()
    key_salt, enc_salt = os.urandom(16), os.urandom(16)
    pkg_key, verifier, hmac_key = os.urandom(32), os.urandom(16), os.urandom(64)
    out = struct.pack("<Q", len(package))
    for i in range(0, len(package), 4096):
        iv = fit(sha(key_salt, struct.pack("<I", i // 4096)), 16)
        out += aes(pkg_key, pad16(package[i:i + 4096]), iv)
    h = iterated("sha512", enc_salt, password, spin)
    blk = lambda b: fit(sha(h, b), 32)
    ev_in = aes(blk(bytes.fromhex("fea7d2763b4b9e79")), pad16(verifier), enc_salt)
    ev_val = aes(blk(bytes.fromhex("d7aa0f6d3061344e")), pad16(sha(verifier)), enc_salt)
    ek = aes(blk(bytes.fromhex("146e0be7abacd0d6")), pkg_key, enc_salt)
    ehk = aes(pkg_key, pad16(hmac_key), fit(sha(key_salt, bytes.fromhex("5fb2ad010cb9e1f6")), 16))
    hv = hmac.new(hmac_key, out, hashlib.sha512).digest()
    ehv = aes(pkg_key, pad16(hv), fit(sha(key_salt, bytes.fromhex("a0677f02b22c8433")), 16))
    b64 = lambda b: base64.b64encode(b).decode()
    common = ('saltSize="16" blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" '
              'cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512"')
    xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
           '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" '
           'xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           f'<keyData {common} saltValue="{b64(key_salt)}"/>'
           f'<dataIntegrity encryptedHmacKey="{b64(ehk)}" encryptedHmacValue="{b64(ehv)}"/>'
           '<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           f'<p:encryptedKey spinCount="{spin}" {common} saltValue="{b64(enc_salt)}" '
           f'encryptedVerifierHashInput="{b64(ev_in)}" encryptedVerifierHashValue="{b64(ev_val)}" '
           f'encryptedKeyValue="{b64(ek)}"/></keyEncryptor></keyEncryptors></encryption>')
    return struct.pack("<HHI", 4, 4, 0x40) + xml.encode(), out


def standard(package, password):
    salt, verifier = os.urandom(16), os.urandom(16)
    h = iterated("sha1", salt, password, 50000)
    hf = hashlib.sha1(h + struct.pack("<I", 0)).digest()
    x1 = hashlib.sha1(bytes(b ^ 0x36 for b in hf) + b"\x36" * 44).digest()
    x2 = hashlib.sha1(bytes(b ^ 0x5C for b in hf) + b"\x5c" * 44).digest()
    key = (x1 + x2)[:16]
    csp = "AES provider".encode("utf-16-le") + b"\0\0"
    header = struct.pack("<IIIIIIII", 0x24, 0, 0x660E, 0x8004, 128, 0x18, 0, 0) + csp
    info = struct.pack("<HHI", 4, 2, 0x24) + struct.pack("<I", len(header)) + header
    info += struct.pack("<I", 16) + salt + aes(key, verifier)
    info += struct.pack("<I", 20) + aes(key, pad16(hashlib.sha1(verifier).digest()))
    return info, struct.pack("<Q", len(package)) + aes(key, pad16(package))


def main():
    mode = sys.argv[1]
    if mode == "plain":
        data = write_cfb([("EncryptionInfo", b"small stream of the fixture"),
                          ("Storage/Big", bytes(range(256)) * 40), ("Storage/Tiny", b"x")])
        open(sys.argv[2], "wb").write(data)
        return
    package = open(sys.argv[2], "rb").read()
    info, enc = (agile if mode == "agile" else standard)(package, sys.argv[3])
    spaces, definition, primary = data_spaces()
    streams = [s for s in spaces if s[1] is not None]
    streams += [("\x06DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace", definition),
                ("\x06DataSpaces/TransformInfo/StrongEncryptionTransform/\x06Primary", primary)]
    streams += [("EncryptionInfo", info), ("EncryptedPackage", enc)]
    open(sys.argv[4], "wb").write(write_cfb(streams))


if __name__ == "__main__":
    main()
